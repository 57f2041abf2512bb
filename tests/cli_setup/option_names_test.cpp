// Options by name: every option of both cycles has a stable name and a word of
// its own in its cycle, and `vantuo-cli options` lists them with their digit
// positions and captions.

#include "cli/option_names.h"
#include "cli_setup/cli_setup_rig.h"
#include "games/built_in_games.h"

#include <QSet>

#include <gtest/gtest.h>

namespace vantuo::testing {
namespace {

TEST(OptionNames, EveryOptionHasAStableNameAndAWordOfItsOwn) {
  HouseCycleState cycle;
  const GameRegistry games = BuiltInGames({cycle});
  for (const RunKind kind : {RunKind::Parking, RunKind::House}) {
    // Both sets start afresh for each cycle, so a word may occur in parking and in house, but not
    // twice in one of them.
    QSet<QString> names;
    QSet<QString> words;
    for (const cli::NamedOption& option : cli::NamedOptions(games, kind)) {
      EXPECT_TRUE(option.name.contains(QLatin1Char('.'))) << option.name.toStdString();
      // section from index 1 keeps everything after the first dot: "parking.ticket" gives
      // "ticket".
      EXPECT_EQ(option.word, option.name.section(QLatin1Char('.'), 1)) << option.name.toStdString();
      EXPECT_FALSE(names.contains(option.name)) << option.name.toStdString();
      EXPECT_FALSE(words.contains(option.word)) << option.word.toStdString();
      names.insert(option.name);
      words.insert(option.word);
      // A word reads back as its own option, alone.
      QString error;
      const std::optional<QVector<bool>> ticks = cli::ParseOptionTicks(option.word, games, kind, 20, &error);
      ASSERT_TRUE(ticks.has_value()) << error.toStdString();
      QVector<bool> only(games.Options(kind).size(), false);
      // Positions count from 1 and the vector from 0, so position 12 sets index 11. Comparing
      // whole vectors also requires the parser to return exactly one tick per option of the cycle.
      only[option.position - 1] = true;
      EXPECT_EQ(*ticks, only) << option.word.toStdString();
      EXPECT_EQ(cli::TickedWords(games, kind, *ticks), option.word);
    }
    // Catches an option that NamedOptions leaves out, which the loop above could not notice.
    EXPECT_EQ(names.size(), games.Options(kind).size());
  }
}

TEST(OptionNames, TheListNamesEachOptionWithItsPositionAndCaption) {
  const CliOutcome text = RunCli({QStringLiteral("options")});
  ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
  const QStringList lines = text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // A heading and 7 parking options, then a heading and 14 house options: 23 lines. The parking
  // options take indexes 1 to 7, so the house heading is lines[8] and house option n is lines[8 +
  // n].
  ASSERT_EQ(lines.size(), 1 + 7 + 1 + 14) << text.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("parking options ")));
  EXPECT_EQ(lines[1], QStringLiteral("   1  park                   停车  (ticked by default)"));
  EXPECT_EQ(lines[2], QStringLiteral("   2  ticket                 贴条"));
  EXPECT_TRUE(lines[8].startsWith(QStringLiteral("house options ")));
  EXPECT_EQ(lines[8 + 12], QStringLiteral("  12  bite                   咬人"));

  const CliOutcome tsv = RunCli({QStringLiteral("--log-format"), QStringLiteral("tsv"), QStringLiteral("options")});
  const QStringList rows = tsv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // The table has a single header row for both cycles, 22 rows in all. Parking fills rows 1 to 7,
  // so the first house option is row 8, one less than in the text form.
  ASSERT_EQ(rows.size(), 1 + 7 + 14);
  EXPECT_EQ(rows[0], QStringLiteral("cycle\tposition\tname\tfull_name\tcaption\tdefault"));
  // The last column is the default tick as 0 or 1: ticket is off, while the house option move
  // below is on.
  EXPECT_EQ(rows[2], QStringLiteral("parking\t2\tticket\tparking.ticket\t贴条\t0"));
  EXPECT_EQ(rows[8], QStringLiteral("house\t1\tmove\thouse.move\t换住房\t1"));
  EXPECT_EQ(RunCli({QStringLiteral("options"), QStringLiteral("extra")}).exitCode, 2);
}

}  // namespace
}  // namespace vantuo::testing
