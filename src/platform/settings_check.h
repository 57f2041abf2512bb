#pragma once

// What is wrong with a settings file, line by line, against the settings table;
// and the commented sample file the table gives. `vantuo-cli config check` and
// `config init` print and write these.

#include "platform/settings_file.h"

#include <QString>
#include <QVector>

namespace vantuo {

enum class SettingProblemKind {
  StrayLine,        // no section, entry or comment
  UnknownKey,       // with the nearest known key
  NotANumber,
  OutOfRange,
  CommaList,        // a ";" list written with ","
  UnframedList,     // ";a;b;" written without a ";" at an end
  QuotedPieces,     // "a","b": QSettings' list syntax, read here quotes and all
  SetTwice,         // the later line wins
  SiteRootUnset,
};

struct SettingProblem {
  SettingProblemKind kind;
  int line = 0;  // 0: the file as a whole
  QString key;
  QString detail;  // the nearest key, the range, the earlier line...
};

// The problems of a file's text, in line order, "site/root" unset last. The
// site's root counts as set when the file sets it to a non-blank value or
// siteRootGiven (--site, --set) says so.
QVector<SettingProblem> CheckSettingsText(const SettingsFileText& file, bool siteRootGiven);

// One line telling the problem, without the file's name.
QString DescribeProblem(const SettingProblem& problem);

// The known key nearest to key by edit distance (letters compared without case).
QString NearestKnownKey(const QString& key);

// A commented vantuo.ini: every key of the table in its section, with its
// meaning, range and default; every value commented out but site/root, which
// holds siteRoot (empty when it is not known).
QString SampleSettingsText(const QString& siteRoot);

}  // namespace vantuo
