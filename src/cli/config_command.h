#pragma once

// The commands about the settings file:
//   config check   names every line of vantuo.ini the program would refuse or misread
//   config init    writes a commented vantuo.ini with every key, its default and meaning

#include "platform/settings.h"

#include <QStringList>
#include <QTextStream>

namespace vantuo::cli {

bool IsConfigCommand(const QString& name);

// words: the command and its arguments. Exit status: check 0 when the file is
// clean, 1 when it is not or cannot be read; init 0 written, 2 refused (the
// file exists already), 1 not written; 2 a usage error.
int RunConfigCommand(const QStringList& words, const Settings& settings, QTextStream& out, QTextStream& err);

}  // namespace vantuo::cli
