#pragma once

#include "storage/records.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVector>

#include <optional>

namespace vantuo::cli {

// Exit statuses of the run commands (parking, house).
inline constexpr int kRan = 0;         // the run ran, whatever the site answered
inline constexpr int kUsageError = 2;  // the command's words were wrong

// Fills values from a run command's words, each an option of optionNames
// followed by its value. Returns an error message on an unknown option, a plain
// word, an option given twice or one without a value. The message never repeats
// a word that is not an option: it may be a misplaced secret.
std::optional<QString> ParseOptionValues(const QStringList& arguments, const QStringList& optionNames,
                                         QHash<QString, QString>& values);

// The value of option in values, nothing when it was not given.
std::optional<QString> OptionValue(const QHash<QString, QString>& values, const QString& option);

// "0,2" → ticks over count accounts (an empty text ticks none); nothing when an
// index is not one of them.
std::optional<QVector<bool>> AccountTicks(const QString& indices, qsizetype count);

// Whether the site's address is set; when it is not, says so on err ("site/root
// is not set" and where to set it): a command that needs the site then ends
// with kUsageError before it starts anything.
bool SiteRootIsSet(const QString& siteRoot, QTextStream& err);

// The password of the first stored account with this e-mail (compared as the
// account list compares them), nothing when no account has it.
std::optional<QString> StoredPassword(const AccountList& accounts, const QString& email);


}  // namespace vantuo::cli
