#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

namespace vantuo {

// The program's own settings: "vantuo.ini" (QSettings INI format) in the data
// folder, with per-run overrides from the command line ("group/key=value").
// Values that name outside services are empty by default, which means "off".
class Settings {
 public:
  Settings() = default;  // no file: only defaults and overrides
  explicit Settings(const QString& iniPath);

  // Applies "group/key=value"; returns false when the text has no "=" or no key.
  bool Override(const QString& assignment);
  void Set(const QString& key, const QString& value) { overrides_.insert(key, value); }

  QString Text(const QString& key) const;
  int Number(const QString& key) const;  // the default when unset or not a number
  quint32 Unsigned(const QString& key) const;

  QString iniPath() const { return iniPath_; }

  static QString DefaultOf(const QString& key);

 private:
  QString iniPath_;
  QHash<QString, QString> fileValues_;
  QHash<QString, QString> overrides_;
};

// Keys, so that a misspelt key is a compile error rather than a silent default.
namespace keys {
inline const QString kSiteRoot = QStringLiteral("site/root");
inline const QString kConnectTimeoutMs = QStringLiteral("site/connect_timeout_ms");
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
}  // namespace keys

// The folder both the desktop program and vantuo-cli use when none is given:
// beside the executable on Windows, else "vantuo" in the user's data folder
// (~/.local/share/vantuo), whatever the application's organisation name.
QString DefaultDataFolder();

// The data folder: the given one when not empty, else DefaultDataFolder().
// Created owner-only when missing; empty when it cannot be created.
QString ResolveDataFolder(const QString& requested);

}  // namespace vantuo
