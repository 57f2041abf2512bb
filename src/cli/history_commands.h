#pragma once

// The commands that read the run history:
//   status                          one line per account of the account list
//   history [--days N] [--account E]  the account turns, newest first
// In tsv format a header line names the columns.

#include "cli/console_host.h"
#include "platform/settings.h"

#include <QStringList>
#include <QTextStream>

namespace vantuo::cli {

bool IsHistoryCommand(const QString& name);

// words: the command and its arguments. Exit status: 0 shown (also with no
// history yet); 2 a usage error, with one line on err; 1 the account list or
// the history could not be read.
int RunHistoryCommand(const QStringList& words, const QString& dataFolder, const Settings& settings,
                      LogFormat format, QTextStream& out, QTextStream& err);

// The days history shows by default, and the most it takes.
inline constexpr int kDefaultHistoryDays = 7;
inline constexpr int kMostHistoryDays = 3650;

}  // namespace vantuo::cli
