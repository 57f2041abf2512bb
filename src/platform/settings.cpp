#include "platform/settings.h"

#include "platform/data_file.h"
#include "platform/settings_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

namespace vantuo {

namespace {

constexpr qint64 kLargestInt = std::numeric_limits<int>::max();
constexpr qint64 kLargestUnsigned32 = std::numeric_limits<quint32>::max();

SettingEntry TextSetting(const QString& key, const char* meaning = "",
                         SettingShape shape = SettingShape::Single) {
  return {key, SettingKind::Text, QString(), 0, 0, QString::fromUtf8(meaning), shape};
}

SettingEntry NumberSetting(const QString& key, const char* defaultValue, qint64 min, qint64 max,
                           const char* meaning = "") {
  return {key, SettingKind::Number, QString::fromLatin1(defaultValue), min, max, QString::fromUtf8(meaning)};
}

// A value of the setting's kind and range, or nothing.
std::optional<qint64> ValueWithinRange(const SettingEntry& entry, const QString& text) {
  const std::optional<qint64> number = SettingNumber(text);
  if (!number || *number < entry.min || *number > entry.max) return std::nullopt;
  return number;
}

}  // namespace

const QVector<SettingEntry>& KnownSettings() {
  static const QVector<SettingEntry> known = {
      TextSetting(keys::kSiteRoot, "the site's address, e.g. http://127.0.0.1:8080; --site sets it too"),
      NumberSetting(keys::kConnectTimeoutMs, "15000", 1, kLargestInt, "connect time-out of every request, in ms"),
      NumberSetting(keys::kRequestTimeoutMs, "120000", 1, kLargestInt,
                    "the whole of one request, whatever the site trickles, in ms"),
      // A real page is tens of kilobytes; 4 MiB is room to spare, and keeps a
      // reply at the cap within 100 MB of the whole process (see README).
      NumberSetting(keys::kMaxReplyBytes, "4194304", 65536, 4194304,
                    "a longer reply body is a failed request (64 KiB to 4 MiB)"),
      NumberSetting(keys::kScriptTimeoutMs, "5000", 1, kLargestInt,
                    "bound on one evaluation of a page's script, in ms; past it the token is empty"),
      NumberSetting(keys::kScriptMaxMemoryMb, "64", 4, 4096,  // the script engine's heap: session/page_script.h
                    "bound on the heap of the page-script engine, in MB"),
      TextSetting(keys::kMakerSite, "the maker's site (/ver.aspx, /sms.aspx): a host, host:port or a base URL; "
                                    "empty: off"),
      TextSetting(keys::kMakerHome, "the maker's home page (帮助, and the link of a notice without one)"),
      TextSetting(keys::kMakerAccounts, "the maker's accounts, separated by \";\"", SettingShape::SemicolonList),
      TextSetting(keys::kCompanionMarker, "the word passed first to the companion programs"),
      TextSetting(keys::kClockServer, "a daytime server (RFC 867), host or host:port; empty: the local clock"),
      TextSetting(keys::kCounterHost, "the hit counter told of every finished run: a host, host:port or a base "
                                      "URL; empty: off"),
      TextSetting(keys::kCounterI, "the hit counter's first identifier"),
      TextSetting(keys::kCounterC, "the hit counter's second identifier"),
      TextSetting(keys::kTicketExemptNames, ";name1;name2; - owners whose cars are never ticketed",
                  SettingShape::FramedSemicolonList),
      {keys::kStorageDelta, SettingKind::Unsigned32, QStringLiteral("0x9E3779B9"), 0, kLargestUnsigned32,
       QStringLiteral("the cipher constant of the stored files (a 32-bit value)")},
      TextSetting(keys::kNotifyWebhook, "an http/https address that gets a JSON POST for each failure notice; "
                                        "empty: off"),
      {keys::kNotifyRetryS, SettingKind::Text, QStringLiteral("60,300,1800"), 0, 0,
       QStringLiteral("seconds before each further delivery attempt of a notice; the last one repeats")},
      NumberSetting(keys::kNotifySiteDownAfterS, "1800", 1, kLargestInt,
                    "seconds without an answer from the site before the site-unreachable notice"),
      NumberSetting(keys::kLogKeepDays, "14", 1, 36500,  // today included
                    "days of log files kept in logs/, today included"),
  };
  return known;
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

// The file is read through the data-file rule (never through a link, never
// waiting on a FIFO); what is there in its place is refused. An unreadable
// file gives the defaults, as a missing one does; `config check` tells the
// user.
Settings::Settings(const QString& iniPath) : iniPath_(iniPath) {
  fileRefused_ = LookAtDataFile(iniPath).kind == DataFileKind::NotRegular;
  if (fileRefused_) return;
  const std::optional<SettingsFileText> file = ReadSettingsFile(iniPath);
  if (!file) return;
  for (const SettingsFileEntry& entry : file->entries) fileValues_.insert(entry.key, entry.value);
}

std::optional<QString> Settings::FileValue(const QString& key) const {
  const auto it = fileValues_.constFind(key);
  if (it == fileValues_.cend()) return std::nullopt;
  return *it;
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
