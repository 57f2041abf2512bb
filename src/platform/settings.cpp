#include "platform/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace vantuo {

namespace {

const QHash<QString, QString>& Defaults() {
  static const QHash<QString, QString> defaults = {
      {keys::kConnectTimeoutMs, QStringLiteral("15000")},
      {keys::kScriptTimeoutMs, QStringLiteral("5000")},
      {keys::kScriptMaxMemoryMb, QStringLiteral("512")},
      {keys::kStorageDelta, QStringLiteral("0x9E3779B9")},
  };
  return defaults;
}

}  // namespace

Settings::Settings(const QString& iniPath) : iniPath_(iniPath) {
  if (!QFile::exists(iniPath)) return;
  const QSettings ini(iniPath, QSettings::IniFormat);
  for (const QString& key : ini.allKeys()) fileValues_.insert(key, ini.value(key).toString());
}

bool Settings::Override(const QString& assignment) {
  const qsizetype eq = assignment.indexOf(QLatin1Char('='));
  if (eq <= 0) return false;
  overrides_.insert(assignment.left(eq).trimmed(), assignment.mid(eq + 1));
  return true;
}

QString Settings::DefaultOf(const QString& key) { return Defaults().value(key); }

QString Settings::Text(const QString& key) const {
  if (auto it = overrides_.constFind(key); it != overrides_.cend()) return *it;
  if (auto it = fileValues_.constFind(key); it != fileValues_.cend()) return *it;
  return DefaultOf(key);
}

int Settings::Number(const QString& key) const {
  bool ok = false;
  const int value = Text(key).trimmed().toInt(&ok, 0);
  return ok ? value : DefaultOf(key).toInt(nullptr, 0);
}

quint32 Settings::Unsigned(const QString& key) const {
  bool ok = false;
  const quint32 value = Text(key).trimmed().toUInt(&ok, 0);
  return ok ? value : DefaultOf(key).toUInt(nullptr, 0);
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

QString ResolveDataFolder(const QString& requested) {
  const QString folder = requested.isEmpty() ? DefaultDataFolder() : requested;
  QDir dir(folder);
  if (!dir.exists()) {
    if (!dir.mkpath(QStringLiteral("."))) return {};
    QFile::setPermissions(dir.absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  return dir.absolutePath();
}

}  // namespace vantuo
