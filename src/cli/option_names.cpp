#include "cli/option_names.h"

#include <algorithm>

namespace vantuo::cli {
namespace {

bool IsDigitString(const QString& text) {
  return !text.isEmpty() &&
         std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('1'); });
}

// The position of the option a word or a whole name stands for; nothing for
// no option, and for a word two games' options share (their whole names tell).
std::optional<int> PositionOf(const QVector<NamedOption>& options, const QString& word) {
  std::optional<int> found;
  for (const NamedOption& option : options) {
    if (option.name == word) return option.position - 1;
    if (option.word == word) found = found ? std::optional<int>() : std::optional<int>(option.position - 1);
  }
  return found;
}

QString WordList(const QVector<NamedOption>& options) {
  QStringList words;
  for (const NamedOption& option : options) words << option.word;
  return words.join(QStringLiteral(", "));
}

}  // namespace

QString OptionWord(const QString& name) {
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  return dot < 0 ? name : name.mid(dot + 1);
}

// A word two options of the cycle share is no word of either: each goes by its
// whole name.
QVector<NamedOption> NamedOptions(const GameRegistry& games, RunKind kind) {
  const QVector<OptionSpec> specs = games.Options(kind);
  QStringList words;
  for (const OptionSpec& option : specs) words << OptionWord(option.name);
  QVector<NamedOption> named;
  for (qsizetype i = 0; i < specs.size(); ++i) {
    const OptionSpec& option = specs.at(i);
    const QString word = words.count(words.at(i)) == 1 ? words.at(i) : option.name;
    named.append({static_cast<int>(i + 1), word, option.name, option.caption, option.tickedByDefault});
  }
  return named;
}

std::optional<QVector<bool>> ParseOptionTicks(const QString& text, const GameRegistry& games, RunKind kind,
                                              qsizetype mostDigits, QString* error) {
  const QVector<NamedOption> options = NamedOptions(games, kind);
  QVector<bool> ticks(options.size(), false);
  if (IsDigitString(text)) {
    if (text.size() > mostDigits) {
      *error = QStringLiteral("at most %1 digits").arg(mostDigits);
      return std::nullopt;
    }
    for (qsizetype i = 0; i < text.size() && i < ticks.size(); ++i) ticks[i] = text.at(i) == QLatin1Char('1');
    return ticks;
  }
  const QStringList words = text.split(QLatin1Char(','));
  for (const QString& word : words) {
    const std::optional<int> position = PositionOf(options, word.trimmed());
    if (!position) {
      *error = (word.trimmed().isEmpty() ? QStringLiteral("an empty option name")
                                         : QStringLiteral("no option is named ") + word.trimmed()) +
               QStringLiteral(" (the ") + RunKindName(kind) + QStringLiteral(" options: ") + WordList(options) +
               QStringLiteral("; or digits 0 and 1)");
      return std::nullopt;
    }
    ticks[*position] = true;
  }
  return ticks;
}

QString TickedWords(const GameRegistry& games, RunKind kind, const QVector<bool>& ticks) {
  QStringList words;
  for (const NamedOption& option : NamedOptions(games, kind)) {
    if (RunOptions::Ticked(ticks, option.position - 1)) words << option.word;
  }
  return words.isEmpty() ? QStringLiteral("none") : words.join(QLatin1Char(','));
}

}  // namespace vantuo::cli
