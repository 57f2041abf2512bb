#include "platform/settings.h"

#include "platform/data_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

namespace vantuo {

namespace {

constexpr qint64 kLargestInt = std::numeric_limits<int>::max();
constexpr qint64 kLargestUnsigned32 = std::numeric_limits<quint32>::max();

SettingEntry TextSetting(const QString& key) { return {key, SettingKind::Text, QString()}; }

SettingEntry NumberSetting(const QString& key, const char* defaultValue, qint64 min, qint64 max) {
  return {key, SettingKind::Number, QString::fromLatin1(defaultValue), min, max};
}

// A value of the setting's kind and range, or nothing.
std::optional<qint64> ValueWithinRange(const SettingEntry& entry, const QString& text) {
  const std::optional<qint64> number = SettingNumber(text);
  if (!number || *number < entry.min || *number > entry.max) return std::nullopt;
  return number;
}

// The keys of every notice channel: the same key for the same role in each.
// Empty texts throughout: a channel's own defaults (its service's address, its
// format) live with the channel.
void AppendNotifyChannelSettings(QVector<SettingEntry>& known) {
  static const char* const httpKeys[] = {"enabled", "url", "token", "secret", "chat_id", "headers", "template",
                                         "format"};
  static const char* const emailKeys[] = {"enabled", "server", "security", "user", "password", "from", "to",
                                          "template"};
  for (const QString& channel : NotifyChannelNames()) {
    if (channel == QLatin1String("email")) {
      for (const char* key : emailKeys) known.append(TextSetting(keys::NotifyChannelKey(channel, QLatin1String(key))));
      known.append(NumberSetting(keys::NotifyChannelKey(channel, QStringLiteral("port")), "0", 0, 65535));
    } else {
      for (const char* key : httpKeys) known.append(TextSetting(keys::NotifyChannelKey(channel, QLatin1String(key))));
    }
  }
}

}  // namespace

namespace keys {
QString NotifyChannelKey(const QString& channel, const QString& key) {
  return QStringLiteral("notify/") + channel + QLatin1Char('/') + key;
}
}  // namespace keys

const QStringList& NotifyChannelNames() {
  static const QStringList names = {QStringLiteral("generic"),  QStringLiteral("wecom"),    QStringLiteral("dingtalk"),
                                    QStringLiteral("feishu"),   QStringLiteral("serverchan"), QStringLiteral("pushplus"),
                                    QStringLiteral("bark"),     QStringLiteral("telegram"), QStringLiteral("ntfy"),
                                    QStringLiteral("email")};
  return names;
}

const QVector<SettingEntry>& KnownSettings() {
  static const QVector<SettingEntry> known = {
      TextSetting(keys::kSiteRoot),
      NumberSetting(keys::kConnectTimeoutMs, "15000", 1, kLargestInt),
      NumberSetting(keys::kRequestTimeoutMs, "120000", 1, kLargestInt),
      NumberSetting(keys::kMaxReplyBytes, "16777216", 1, kLargestInt),
      NumberSetting(keys::kScriptTimeoutMs, "5000", 1, kLargestInt),
      NumberSetting(keys::kScriptMaxMemoryMb, "64", 4, 4096),  // the script engine's heap: session/page_script.h
      TextSetting(keys::kMakerSite),
      TextSetting(keys::kMakerHome),
      TextSetting(keys::kMakerAccounts),
      TextSetting(keys::kCompanionMarker),
      TextSetting(keys::kClockServer),
      TextSetting(keys::kCounterHost),
      TextSetting(keys::kCounterI),
      TextSetting(keys::kCounterC),
      TextSetting(keys::kTicketExemptNames),
      {keys::kStorageDelta, SettingKind::Unsigned32, QStringLiteral("0x9E3779B9"), 0, kLargestUnsigned32},
      TextSetting(keys::kNotifyWebhook),
      {keys::kNotifyRetryS, SettingKind::Text, QStringLiteral("60,300,1800")},
      NumberSetting(keys::kNotifySiteDownAfterS, "1800", 1, kLargestInt),
      NumberSetting(keys::kLogKeepDays, "14", 1, 36500),  // today included
      NumberSetting(keys::kNotifyFailures, "1", 0, 1),
      NumberSetting(keys::kNotifyRunSummary, "0", 0, 1),
      NumberSetting(keys::kNotifyDailyDigest, "0", 0, 1),
      {keys::kNotifyDigestTime, SettingKind::Text, QStringLiteral("21:00")},
  };
  static const QVector<SettingEntry> withChannels = [] {
    QVector<SettingEntry> all = known;
    AppendNotifyChannelSettings(all);
    return all;
  }();
  return withChannels;
}

const SettingEntry* FindSetting(const QString& key) {
  for (const SettingEntry& entry : KnownSettings()) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

std::optional<qint64> SettingNumber(const QString& text) {
  QString digits = text.trimmed();
  bool negative = false;
  if (digits.startsWith(QLatin1Char('-')) || digits.startsWith(QLatin1Char('+'))) {
    negative = digits.front() == QLatin1Char('-');
    digits.remove(0, 1);
  }
  int base = 10;
  if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    digits.remove(0, 2);
  }
  // toULongLong alone would take blanks and signs inside the digits too.
  const bool allDigits = !digits.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [base](QChar c) {
    return c.isDigit() ? c.unicode() < 0x80 : base == 16 && QStringLiteral("abcdefABCDEF").contains(c);
  });
  bool ok = false;
  const qulonglong magnitude = allDigits ? digits.toULongLong(&ok, base) : 0;
  if (!ok || magnitude > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
  const auto value = static_cast<qint64>(magnitude);
  return negative ? -value : value;
}

SettingCheck CheckSetting(const QString& key, const QString& value) {
  const SettingEntry* entry = FindSetting(key);
  if (!entry) return SettingCheck::UnknownKey;
  if (entry->kind == SettingKind::Text) return SettingCheck::Valid;
  if (!SettingNumber(value)) return SettingCheck::NotANumber;
  return ValueWithinRange(*entry, value) ? SettingCheck::Valid : SettingCheck::OutOfRange;
}

// QSettings opens the file itself: the name is looked at before and after,
// and what it read counts only when the name meant the same regular file all
// along.
Settings::Settings(const QString& iniPath) : iniPath_(iniPath) {
  const DataFileLook before = LookAtDataFile(iniPath);
  if (before.kind == DataFileKind::Missing) return;
  fileRefused_ = before.kind != DataFileKind::Regular;
  if (fileRefused_) return;
  const QSettings ini(iniPath, QSettings::IniFormat);
  const DataFileLook after = LookAtDataFile(iniPath);
  fileRefused_ = after.kind != DataFileKind::Regular || after.identity != before.identity;
  if (fileRefused_) return;
  for (const QString& key : ini.allKeys()) fileValues_.insert(key, ini.value(key).toString());
}

bool Settings::Override(const QString& assignment) {
  const qsizetype eq = assignment.indexOf(QLatin1Char('='));
  if (eq <= 0) return false;
  overrides_.insert(assignment.left(eq).trimmed(), assignment.mid(eq + 1));
  return true;
}

QString Settings::DefaultOf(const QString& key) {
  const SettingEntry* entry = FindSetting(key);
  return entry ? entry->defaultValue : QString();
}

QString Settings::Text(const QString& key) const {
  if (auto it = overrides_.constFind(key); it != overrides_.cend()) return *it;
  if (auto it = fileValues_.constFind(key); it != fileValues_.cend()) return *it;
  return DefaultOf(key);
}

int Settings::Number(const QString& key) const {
  const SettingEntry* entry = FindSetting(key);
  if (!entry) return static_cast<int>(SettingNumber(Text(key)).value_or(0));  // a key missing from the table
  if (entry->kind != SettingKind::Number) return 0;
  const std::optional<qint64> value = ValueWithinRange(*entry, Text(key));
  return static_cast<int>(value ? *value : SettingNumber(entry->defaultValue).value_or(0));
}

quint32 Settings::Unsigned(const QString& key) const {
  const SettingEntry* entry = FindSetting(key);
  if (!entry || entry->kind != SettingKind::Unsigned32) return 0;
  const std::optional<qint64> value = ValueWithinRange(*entry, Text(key));
  return static_cast<quint32>(value ? *value : SettingNumber(entry->defaultValue).value_or(0));
}

// Not Qt's AppDataLocation: that folder depends on the organisation name,
// which the desktop program sets (for its start-up options) and vantuo-cli
// does not, so the two would keep their accounts apart.
namespace {

std::optional<QVector<int>> RetryIntervalsOf(const QString& text) {
  QVector<int> intervals;
  for (const QString& part : text.split(QLatin1Char(','))) {
    bool ok = false;
    const int seconds = part.trimmed().toInt(&ok, 10);
    if (!ok || seconds < 1) return std::nullopt;
    intervals.append(seconds);
  }
  return intervals;
}

}  // namespace

QVector<int> NoticeRetryIntervals(const Settings& settings) {
  if (const auto intervals = RetryIntervalsOf(settings.Text(keys::kNotifyRetryS))) return *intervals;
  return *RetryIntervalsOf(Settings::DefaultOf(keys::kNotifyRetryS));
}

QString DefaultDataFolder() {
#ifdef Q_OS_WIN
  return QCoreApplication::applicationDirPath();
#else
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.local/share");
  return QDir(base).filePath(QStringLiteral("vantuo"));
#endif
}

QString DataFolderPath(const QString& requested) {
  return QDir(requested.isEmpty() ? DefaultDataFolder() : requested).absolutePath();
}

bool EnsureOwnerOnlyFolder(const QString& folder) {
  QDir dir(folder);
  if (dir.exists()) return true;
  if (!dir.mkpath(QStringLiteral("."))) return false;
  QFile::setPermissions(dir.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return true;
}

QString ResolveDataFolder(const QString& requested) {
  const QString folder = DataFolderPath(requested);
  return EnsureOwnerOnlyFolder(folder) ? folder : QString();
}

QString FirstMissingFolder(const QString& folder) {
  QString missing;
  for (QString path = QDir(folder).absolutePath(); !QFileInfo::exists(path);) {
    missing = path;
    if (QDir(path).isRoot()) break;
    path = QFileInfo(path).absolutePath();
  }
  return missing;
}

void RemoveEmptyFoldersUpTo(const QString& folder, const QString& top) {
  const QString last = QDir(top).absolutePath();
  for (QString path = QDir(folder).absolutePath();; path = QFileInfo(path).absolutePath()) {
    if (!QDir().rmdir(path) || path == last || QDir(path).isRoot()) return;
  }
}

FolderState DataFolderState(const QString& folder) {
  const QFileInfo info(folder);
  if (info.exists()) {
    const bool listable = info.isDir() && info.isReadable() && info.isExecutable();
    return listable ? FolderState::Usable : FolderState::Unusable;
  }
  // Inside a folder that may not be entered, anything looks missing; the
  // nearest folder that exists tells.
  QString above = info.absolutePath();
  while (!QFileInfo::exists(above) && !QDir(above).isRoot()) above = QFileInfo(above).absolutePath();
  const QFileInfo ancestor(above);
  return ancestor.isDir() && ancestor.isExecutable() ? FolderState::Missing : FolderState::Unusable;
}

}  // namespace vantuo
