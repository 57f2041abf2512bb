#pragma once

// The options of the two cycles as a person names them on the command line:
// "ticket" for the registry's "parking.ticket" (the part after the game's
// name; the whole name is taken too), and the digit strings of before.

#include "run/game_registry.h"

#include <QString>
#include <QVector>

#include <optional>

namespace vantuo::cli {

// The word for an option of the registry: its name after the first ".".
QString OptionWord(const QString& name);

// One option of a cycle as `vantuo-cli options` lists it.
struct NamedOption {
  int position;  // from 1: the digit of the option in a digit string
  QString word;  // what --options takes: OptionWord(name), or name when another option of the cycle has that word
  QString name;  // the registry's name
  QString caption;
  bool tickedByDefault;
};
QVector<NamedOption> NamedOptions(const GameRegistry& games, RunKind kind);

// Ticks over the cycle's options from text: a digit string ("0110", "1" a
// tick, at most mostDigits digits, the options past its end unticked) or
// option words and names separated by "," ("ticket,park", only those ticked).
// Nothing, with error set to a one-line reason, for anything else; a word
// that names no option is named in it.
std::optional<QVector<bool>> ParseOptionTicks(const QString& text, const GameRegistry& games, RunKind kind,
                                              qsizetype mostDigits, QString* error);

// The cycle's ticked options as words, separated by ","; "none" when none is.
QString TickedWords(const GameRegistry& games, RunKind kind, const QVector<bool>& ticks);

}  // namespace vantuo::cli
