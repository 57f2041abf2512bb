#include "platform/settings.h"

#include "platform/data_file.h"
#include "platform/settings_file.h"
#include "platform/work_bounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <span>
#include <limits>

namespace vantuo {

namespace {

// Number and Unsigned narrow a checked qint64 with a plain cast, so ranges in the table must stay
// within these two limits or the cast would change the value.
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

SettingEntry NumberSetting(const QString& key, qint64 defaultValue, qint64 min, qint64 max, const char* meaning) {
  return {key, SettingKind::Number, QString::number(defaultValue), min, max, QString::fromUtf8(meaning)};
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
  struct Key {
    const char* key;
    const char* meaning;
  };
  static const Key httpKeys[] = {
      {"enabled", "1 on, 0 off; empty: on once the channel has what it needs"},
      {"url", "the service's address or the robot's; empty: the service's public one"},
      {"token", "the robot's key or the service's token or device key (a secret)"},
      {"secret", "the signing secret of a DingTalk or Feishu robot"},
      {"chat_id", "the Telegram chat"},
      {"headers", "\"Name: value\" lines added to the request (\\n between them)"},
      {"template", "the message, with fields such as {reason} and {account}; empty: the channel's own"},
      {"format", "the body: json, form or text"},
  };
  static const Key emailKeys[] = {
      {"enabled", "1 on, 0 off; empty: on once server, from and to are set"},
      {"server", "the SMTP server"},
      {"security", "starttls (the default), tls or none"},
      {"user", "the SMTP log-in"},
      {"password", "the SMTP password (a secret)"},
      {"from", "the sender's address"},
      {"to", "the recipients, separated by , or ;"},
      {"template", "the message, with fields such as {reason} and {account}; empty: the summary"},
  };
  // The keys each channel reads: the same key for the same role everywhere.
  const auto uses = [](const QString& channel, const char* key) {
    const QByteArray k(key);
    if (k == "enabled" || k == "url" || k == "template") return true;
    if (channel == QLatin1String("generic")) return k == "headers" || k == "format";
    if (k == "token") return true;
    if (k == "secret") return channel == QLatin1String("dingtalk") || channel == QLatin1String("feishu");
    return k == "chat_id" && channel == QLatin1String("telegram");
  };
  for (const QString& channel : NotifyChannelNames()) {
    const bool email = channel == QLatin1String("email");
    for (const Key& key : email ? std::span<const Key>(emailKeys) : std::span<const Key>(httpKeys)) {
      if (!email && !uses(channel, key.key)) continue;
      known.append(TextSetting(keys::NotifyChannelKey(channel, QLatin1String(key.key)), key.meaning));
    }
    if (email) {
      known.append(NumberSetting(keys::NotifyChannelKey(channel, QStringLiteral("port")), "0", 0, 65535,
                                 "the SMTP port; 0: 587, 465 or 25 by security"));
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
      TextSetting(keys::kSiteRoot, "the site's address, e.g. http://127.0.0.1:8080; --site sets it too"),
      NumberSetting(keys::kConnectTimeoutMs, RequestBounds{}.connectTimeoutMs, 1, kLargestInt,
                    "connect time-out of every request, in ms"),
      NumberSetting(keys::kRequestTimeoutMs, RequestBounds{}.requestTimeoutMs, 1, kLargestInt,
                    "the whole of one request, whatever the site trickles, in ms"),
      NumberSetting(keys::kMaxReplyBytes, RequestBounds{}.maxReplyBytes, kLeastReplyCap, kMostReplyCap,
                    "a longer reply body is a failed request (64 KiB to 4 MiB)"),
      NumberSetting(keys::kScriptTimeoutMs, kDefaultScriptTimeoutMs, 1, kLargestInt,
                    "bound on one evaluation of a page's script, in ms; past it the token is empty"),
      NumberSetting(keys::kScriptMaxMemoryMb, kDefaultScriptMemoryMb, kMinScriptMemoryMb, kMaxScriptMemoryMb,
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
      TextSetting(keys::kNotifyWebhook, "the generic notice channel's address when notify/generic/url is empty"),
      {keys::kNotifyRetryS, SettingKind::Text, QStringLiteral("60,300,1800"), 0, 0,
       QStringLiteral("seconds before each further delivery attempt of a notice; the last one repeats")},
      NumberSetting(keys::kNotifySiteDownAfterS, "1800", 1, kLargestInt,
                    "seconds without an answer from the site before the site-unreachable notice"),
      NumberSetting(keys::kLogKeepDays, "14", 1, 36500,  // today included
                    "days of log files kept in logs/, today included"),
      NumberSetting(keys::kNotifyFailures, "1", 0, 1, "1: the failure notices go through the notice channels"),
      NumberSetting(keys::kNotifyRunSummary, "0", 0, 1,
                    "1: a summary through the notice channels after each parking or house run"),
      NumberSetting(keys::kNotifyDailyDigest, "0", 0, 1,
                    "1: the day's digest through the notice channels at notify/digest_time"),
      {keys::kNotifyDigestTime, SettingKind::Text, QStringLiteral("21:00"), 0, 0,
       QStringLiteral("the local time of the daily digest, HH:mm")},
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
  // The sign comes off before the base is chosen, so "-0x10" is read as base 16 with the digits
  // "10" and gives -16.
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
    // isDigit is also true for the digits of other scripts; the test against 0x80 keeps only ASCII
    // 0 to 9.
    return c.isDigit() ? c.unicode() < 0x80 : base == 16 && QStringLiteral("abcdefABCDEF").contains(c);
  });
  bool ok = false;
  const qulonglong magnitude = allDigits ? digits.toULongLong(&ok, base) : 0;
  // A magnitude up to the largest qint64 fits with either sign, so the negation below cannot
  // overflow. The lowest qint64 itself is refused for the same reason.
  if (!ok || magnitude > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
  const auto value = static_cast<qint64>(magnitude);
  return negative ? -value : value;
}

SettingCheck CheckSetting(const QString& key, const QString& value) {
  const SettingEntry* entry = FindSetting(key);
  if (!entry) return SettingCheck::UnknownKey;
  if (entry->kind == SettingKind::Text) return SettingCheck::Valid;
  // Tested apart from the range so that the caller can tell the two errors apart: for
  // log/keep_days, "abc" is NotANumber and "0" is OutOfRange.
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
  // The split is at the first "=", so a value may contain more of them: "a/b=c=d" sets a/b to
  // "c=d". Blanks around the key go, those in the value stay.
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
  // An unusable value gives the default, not the nearest end of the range: log/keep_days set to
  // "0" or to "99999" reads as 14.
  const std::optional<qint64> value = ValueWithinRange(*entry, Text(key));
  return static_cast<int>(value ? *value : SettingNumber(entry->defaultValue).value_or(0));
}

// Values of this kind may lie above the largest int, as the default of storage/delta does, so
// Number cannot serve them. An unknown key or a setting of another kind gives 0.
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

// Not Qt's AppDataLocation: that folder depends on the organisation name,
// which the desktop program sets (for its start-up options) and vantuo-cli
// does not, so the two would keep their accounts apart.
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
  // A folder that already exists keeps the permissions it has. A plain file of that name does not
  // count as existing here, and mkpath then fails on it.
  if (dir.exists()) return true;
  if (!dir.mkpath(QStringLiteral("."))) return false;
  QFile::setPermissions(dir.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return true;
}

QString ResolveDataFolder(const QString& requested) {
  const QString folder = DataFolderPath(requested);
  return EnsureOwnerOnlyFolder(folder) ? folder : QString();
}

// Climbs from folder until something exists and returns the last path that did not. With only
// "/home/u" present, "/home/u/a/b" gives "/home/u/a". The root is its own parent, so the isRoot
// test ends the climb where even the root is missing, such as an absent drive.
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
    // rmdir refuses a folder that is not empty, which ends the walk. It runs before the comparison
    // with last, so top itself is removed too. top must be folder or one of its parents; otherwise
    // only a failed rmdir or the root stops the climb.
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
  // For a folder, isExecutable means that it may be entered. Missing does not promise that the
  // folder can be created, since write permission is not tested.
  return ancestor.isDir() && ancestor.isExecutable() ? FolderState::Missing : FolderState::Unusable;
}

}  // namespace vantuo
