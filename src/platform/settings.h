#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

namespace vantuo {

// What a setting holds. Numbers are written in decimal or, after "0x", in
// hexadecimal; a number of a setting is only taken within its range.
enum class SettingKind { Text, Number, Unsigned32 };

// How a text setting is read: as one value, or as a list of values separated
// by ";" (";a;b;" when the list is framed by ";" too, as the exempt names are:
// each name is looked for as ";name;").
enum class SettingShape { Single, SemicolonList, FramedSemicolonList };

struct SettingEntry {
  QString key;  // "group/key"
  SettingKind kind;
  QString defaultValue;
  qint64 min = 0;  // numbers only, both ends included
  qint64 max = 0;
  QString meaning;  // one line for the sample file and `config check`
  SettingShape shape = SettingShape::Single;
};

// Every setting the program knows, with its kind, default and range: the one
// place a new setting is added.
const QVector<SettingEntry>& KnownSettings();
// The entry of a key; null when the program knows no such setting.
const SettingEntry* FindSetting(const QString& key);

// Whether a value may stand for a setting.
enum class SettingCheck { Valid, UnknownKey, NotANumber, OutOfRange };
SettingCheck CheckSetting(const QString& key, const QString& value);

// A number as settings write it: optional sign, then decimal digits or "0x"
// and hexadecimal digits; surrounding blanks are ignored. Empty when the text
// is no such number.
std::optional<qint64> SettingNumber(const QString& text);

// The program's own settings: "vantuo.ini" (QSettings INI format) in the data
// folder, with per-run overrides from the command line ("group/key=value").
// Values that name outside services are empty by default, which means "off".
class Settings {
 public:
  Settings() = default;  // no file: only defaults and overrides
  // A file that is not a regular file (a link, a FIFO, a directory) is not
  // read: FileRefused tells, and only defaults and overrides count.
  explicit Settings(const QString& iniPath);

  // Applies "group/key=value"; returns false when the text has no "=" or no key.
  bool Override(const QString& assignment);
  void Set(const QString& key, const QString& value) { overrides_.insert(key, value); }

  QString Text(const QString& key) const;
  // The value within the setting's range; the default when unset, not a
  // number or out of range.
  int Number(const QString& key) const;
  quint32 Unsigned(const QString& key) const;

  QString iniPath() const { return iniPath_; }
  bool FileRefused() const { return fileRefused_; }
  // The value vantuo.ini gives key (the last line of it); nothing when the
  // file does not set it.
  std::optional<QString> FileValue(const QString& key) const;

  static QString DefaultOf(const QString& key);

 private:
  QString iniPath_;
  bool fileRefused_ = false;
  QHash<QString, QString> fileValues_;
  QHash<QString, QString> overrides_;
};

// Keys, so that a misspelt key is a compile error rather than a silent default.
namespace keys {
inline const QString kSiteRoot = QStringLiteral("site/root");
inline const QString kConnectTimeoutMs = QStringLiteral("site/connect_timeout_ms");
inline const QString kRequestTimeoutMs = QStringLiteral("site/request_timeout_ms");
inline const QString kMaxReplyBytes = QStringLiteral("site/max_reply_bytes");
inline const QString kScriptTimeoutMs = QStringLiteral("script/timeout_ms");
inline const QString kScriptMaxMemoryMb = QStringLiteral("script/max_memory_mb");
inline const QString kMakerSite = QStringLiteral("maker/site");
inline const QString kMakerHome = QStringLiteral("maker/home");
inline const QString kMakerAccounts = QStringLiteral("maker/accounts");
inline const QString kCompanionMarker = QStringLiteral("maker/companion_marker");
inline const QString kClockServer = QStringLiteral("clock/server");
inline const QString kCounterHost = QStringLiteral("counter/host");
inline const QString kCounterI = QStringLiteral("counter/i");
inline const QString kCounterC = QStringLiteral("counter/c");
inline const QString kTicketExemptNames = QStringLiteral("parking/ticket_exempt_names");
inline const QString kStorageDelta = QStringLiteral("storage/delta");
inline const QString kNotifyWebhook = QStringLiteral("notify/webhook");
inline const QString kNotifyRetryS = QStringLiteral("notify/retry_s");
inline const QString kNotifySiteDownAfterS = QStringLiteral("notify/site_down_after_s");
inline const QString kLogKeepDays = QStringLiteral("log/keep_days");
inline const QString kNotifyFailures = QStringLiteral("notify/failures");
inline const QString kNotifyRunSummary = QStringLiteral("notify/run_summary");
inline const QString kNotifyDailyDigest = QStringLiteral("notify/daily_digest");
inline const QString kNotifyDigestTime = QStringLiteral("notify/digest_time");
// "notify/<channel>/<key>": one of NotifyChannelNames() and one of its keys.
QString NotifyChannelKey(const QString& channel, const QString& key);
}  // namespace keys

// The notice channels, in the order they are listed and sent to.
const QStringList& NotifyChannelNames();

// notify/retry_s: the waits in seconds before the second, third, ...
// delivery attempt of a notice ("60,300,1800"; the last one repeats). A list
// with anything but whole numbers of at least 1 counts as unset.
QVector<int> NoticeRetryIntervals(const Settings& settings);

// The settings file in the data folder.
inline const QString kSettingsFileName = QStringLiteral("vantuo.ini");

// The folder both the desktop program and vantuo-cli use when none is given:
// beside the executable on Windows, else "vantuo" in the user's data folder
// (~/.local/share/vantuo), whatever the application's organisation name.
QString DefaultDataFolder();

// The data folder: the given one when not empty, else DefaultDataFolder().
// Created owner-only when missing; empty when it cannot be created.
QString ResolveDataFolder(const QString& requested);

// The same folder's absolute path, without creating it.
QString DataFolderPath(const QString& requested);

// Creates a missing folder (and its parents), the folder itself owner-only;
// true when the folder exists afterwards.
bool EnsureOwnerOnlyFolder(const QString& folder);

// The outermost of folder and its parents that does not exist yet: what
// EnsureOwnerOnlyFolder(folder) makes. Empty when folder exists.
QString FirstMissingFolder(const QString& folder);

// Removes folder and its parents up to and including top, each only while it
// is empty: undoes EnsureOwnerOnlyFolder when nothing was put inside.
void RemoveEmptyFoldersUpTo(const QString& folder, const QString& top);

// Whether a data folder can be used as it is: missing (it is made by the first
// save), a folder this user may list and enter, or anything else.
enum class FolderState { Missing, Usable, Unusable };
FolderState DataFolderState(const QString& folder);

}  // namespace vantuo
