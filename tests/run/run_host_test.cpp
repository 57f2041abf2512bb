#include "run/run_context.h"
#include "support/recording_host.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace vantuo {
namespace {

using testing::RecordingHost;

TEST(AppendLog, DropsEmptyAndLongLinesAndUnknownChannels) {
  struct Case {
    QString text;
    int channel;
    bool shown;
  };
  // The limit lies between 99 and 100 characters: the longer line is dropped whole, not shortened.
  // Channels 0 to 2 are the panes.
  const Case cases[] = {
      {QString(99, QLatin1Char('x')), kParkingPane, true},
      {QString(100, QLatin1Char('x')), kParkingPane, false},
      {QString(99, QChar(0x8F66)), kHousePane, true},  // counted in characters, not bytes
      {QString(), kParkingPane, false},
      {QStringLiteral("收获"), kHarvestPane, true},
      {QStringLiteral("x"), 3, false},
      {QStringLiteral("x"), -1, false},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    host.AppendLog(c.text, c.channel, kRed);
    // For an unknown channel pane 0 is looked at, which shows that the line was not diverted
    // there.
    const int pane = c.channel >= 0 && c.channel < 3 ? c.channel : 0;
    EXPECT_EQ(host.Pane(pane).size(), c.shown ? 1 : 0) << c.text.size() << " on " << c.channel;
  }
}

TEST(AppendLog, HarvestPaneKeepsNoColour) {
  RecordingHost host;
  host.AppendLog(QStringLiteral("a"), kHarvestPane, kRed);
  host.AppendLog(QStringLiteral("b"), kParkingPane, kBlue);
  EXPECT_EQ(host.Pane(kHarvestPane).front().color, kBlack);
  EXPECT_EQ(host.Pane(kParkingPane).front().color, kBlue);
}

// Each line contains "car", so in the removal test only the five-line window decides what stays.
QStringList Lines(int count) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << QStringLiteral("line %1 car").arg(i);
  return lines;
}

TEST(PaneEdits, RemoveRecentLooksAtTheLastFiveLinesOnly) {
  struct Case {
    int lines;
    qsizetype left;
  };
  // With 20 lines the newest five go and 15 stay. A pane with fewer than five lines is simply
  // emptied.
  for (const Case& c : {Case{2, 0}, Case{5, 0}, Case{20, 15}}) {
    RecordingHost host;
    for (const QString& line : Lines(c.lines)) host.AppendLog(line, kParkingPane, kBlack);
    host.RemoveRecentLogLines(QStringLiteral("car"));
    EXPECT_EQ(host.Pane(kParkingPane).size(), c.left) << c.lines;
  }
}

TEST(PaneEdits, RemoveRecentKeepsLinesWithoutTheFragment) {
  RecordingHost host;
  for (const char* text : {"a X", "b", "c X", "d", "e X", "f X"}) {
    host.AppendLog(QString::fromUtf8(text), kParkingPane, kBlack);
  }
  // The window is the last five lines as they stood before the call: b, c X, d, e X and f X. Three
  // of them go, and "a X" stays because the removals do not move the window up.
  host.RemoveRecentLogLines(QStringLiteral("X"));
  EXPECT_EQ(host.Texts(kParkingPane), (QStringList{QStringLiteral("a X"), QStringLiteral("b"), QStringLiteral("d")}));
}

TEST(PaneEdits, RemoveLastOnEmptyPaneDoesNothingAndRemovesTheNewestLine) {
  RecordingHost host;
  host.RemoveLastLogLine();
  EXPECT_TRUE(host.Pane(kParkingPane).isEmpty());
  host.AppendLog(QStringLiteral("first"), kParkingPane, kBlack);
  host.AppendLog(QStringLiteral("second"), kParkingPane, kBlack);
  host.AppendLog(QStringLiteral("house"), kHousePane, kBlack);
  // The house line is the newest overall, but the removal works on the parking pane and takes
  // "second".
  host.RemoveLastLogLine();
  EXPECT_EQ(host.Texts(kParkingPane), QStringList{QStringLiteral("first")});
  EXPECT_EQ(host.Texts(kHousePane), QStringList{QStringLiteral("house")});
}

TEST(PaneEdits, AWorkersLinesAndEditsKeepTheirOrder) {
  RecordingHost host;
  std::thread worker([&host] {
    // Each removal must act after the two lines before it and before the next one. If it ran late
    // or early, a "keep" line would vanish or a "drop" line would stay.
    for (int i = 0; i < 200; ++i) {
      host.AppendLog(QStringLiteral("keep %1").arg(i), kParkingPane, kBlack);
      host.AppendLog(QStringLiteral("drop %1").arg(i), kParkingPane, kBlack);
      host.RemoveLastLogLine();
    }
  });
  worker.join();
  const QStringList texts = host.Texts(kParkingPane);
  ASSERT_EQ(texts.size(), 200);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(texts.at(i), QStringLiteral("keep %1").arg(i));
}

TEST(Options, AReadAfterAChangeSeesIt) {
  RecordingHost host;
  RunOptions options;
  options.Of(RunKind::Parking).ticked = {QStringLiteral("parking.park")};
  host.SetOptions(options);
  EXPECT_TRUE(host.Options().Ticked(RunKind::Parking, QStringLiteral("parking.park")));
  EXPECT_FALSE(host.Options().Ticked(RunKind::Parking, QStringLiteral("parking.ticket")));
  EXPECT_FALSE(host.Options().Ticked(RunKind::House, QStringLiteral("parking.park")));
  options.Of(RunKind::Parking).ticked.insert(QStringLiteral("parking.ticket"));
  host.SetOptions(options);
  EXPECT_TRUE(host.Options().Ticked(RunKind::Parking, QStringLiteral("parking.ticket")));
}

TEST(LogStampFormat, IsTwoDigitTwentyFourHourTime) {
  EXPECT_EQ(LogStamp(QDateTime(QDate(2026, 1, 2), QTime(7, 5, 9))), QStringLiteral("[07:05:09]"));
  EXPECT_EQ(LogStamp(QDateTime(QDate(2026, 1, 2), QTime(23, 59, 0))), QStringLiteral("[23:59:00]"));
}

// Notes each requested sleep and returns at once, which lets the test check pauses of seconds
// without waiting.
class CountingClock final : public Clock {
 public:
  qint64 UnixSeconds() const override { return 0; }
  QDateTime LocalTime() const override { return {}; }
  void Sleep(int ms) override { slept.push_back(ms); }
  std::vector<int> slept;
};

TEST(Pause, ScalesTheSleepButReportsTheAskedPause) {
  RecordingHost host;
  CountingClock clock;
  const Settings settings;
  RunContext context(host, clock, settings, 0.5);
  std::vector<int> asked;
  context.SetPauseObserver([&asked](int ms) { asked.push_back(ms); });
  context.Pause(5000);
  context.Pause(3);
  EXPECT_EQ(asked, (std::vector<int>{5000, 3}));
  // 5000 x 0.5 gives 2500, and 3 x 0.5 = 1.5 becomes 2, so the fraction is not cut off. The
  // observer is told the unscaled values.
  EXPECT_EQ(clock.slept, (std::vector<int>{2500, 2}));
  RunContext instant(host, clock, settings, 0.0);
  instant.Pause(5000);
  // Even at scale 0.0 the clock's Sleep is still called, with 0. This context has no observer, and
  // the pause works without one.
  EXPECT_EQ(clock.slept.back(), 0);
}

}  // namespace
}  // namespace vantuo
