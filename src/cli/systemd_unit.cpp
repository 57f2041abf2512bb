#include "cli/systemd_unit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vantuo::cli {
namespace {

constexpr int kUsageError = 2;
constexpr int kFileError = 1;
const QString kDaemonReload = QStringLiteral("systemctl --user daemon-reload");

QString UsageLine() { return QStringLiteral("usage: vantuo-cli service install | remove"); }

QString SystemctlLine(const QString& verb) {
  return QStringLiteral("systemctl --user ") + verb + QLatin1Char(' ') + kServiceUnitName;
}

bool WriteUnit(const QString& path, const QString& text) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text.toUtf8());
  if (!file.commit()) return false;
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

int Install(const QString& dataFolder, QTextStream& out, QTextStream& err) {
  const QString program = QCoreApplication::applicationFilePath();
  const std::optional<QString> text = ServiceUnitText(program, dataFolder);
  if (!text) {
    err << "vantuo-cli: service install: the program's or the data folder's path cannot stand in a unit\n";
    return kFileError;
  }
  const QString path = QDir(UserUnitFolder()).filePath(kServiceUnitName);
  const bool replacing = QFileInfo::exists(path);
  if (!WriteUnit(path, *text)) {
    err << "vantuo-cli: service install: " << path << " cannot be written\n";
    return kFileError;
  }
  out << "wrote " << path << '\n';
  if (replacing) out << kDaemonReload << '\n';
  out << SystemctlLine(QStringLiteral("enable")) << '\n' << SystemctlLine(QStringLiteral("start")) << '\n';
  return 0;
}

// The link "systemctl enable" made goes with the unit, so no link is left
// pointing nowhere.
int Remove(QTextStream& out, QTextStream& err) {
  const QDir folder(UserUnitFolder());
  const QString path = folder.filePath(kServiceUnitName);
  if (!QFileInfo::exists(path)) {
    out << "no unit at " << path << '\n';
    return 0;
  }
  if (!QFile::remove(path)) {
    err << "vantuo-cli: service remove: " << path << " cannot be deleted\n";
    return kFileError;
  }
  const QString link = folder.filePath(QStringLiteral("default.target.wants/") + kServiceUnitName);
  if (QFileInfo(link).isSymLink()) QFile::remove(link);
  out << "removed " << path << '\n'
      << SystemctlLine(QStringLiteral("stop")) << '\n'
      << kDaemonReload << '\n';
  return 0;
}

}  // namespace

std::optional<QString> SystemdArgument(const QString& text) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return std::nullopt;
    switch (c.unicode()) {
      case '\\': quoted += QStringLiteral("\\\\"); break;
      case '"': quoted += QStringLiteral("\\\""); break;
      case '%': quoted += QStringLiteral("%%"); break;
      case '$': quoted += QStringLiteral("$$"); break;
      default: quoted += c;
    }
  }
  return quoted + QLatin1Char('"');
}

std::optional<QString> ServiceUnitText(const QString& program, const QString& dataFolder) {
  QStringList words;
  for (const QString& argument : {program, QStringLiteral("--data-dir"), dataFolder, QStringLiteral("run")}) {
    const std::optional<QString> word = SystemdArgument(argument);
    if (!word) return std::nullopt;
    words << *word;
  }
  return QStringLiteral(
             "# Written by \"vantuo-cli service install\"; \"vantuo-cli service remove\" deletes it.\n"
             "[Unit]\n"
             "Description=万拓网助手 (vantuo): the parking and house cycles\n"
             "\n"
             "[Service]\n"
             "Type=simple\n"
             "ExecStart=%1\n"
             "Restart=on-failure\n"
             "RestartSec=30\n"
             "\n"
             "[Install]\n"
             "WantedBy=default.target\n")
      .arg(words.join(QLatin1Char(' ')));
}

QString UserUnitFolder() {
  const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  const QString base = !configHome.isEmpty() && QDir::isAbsolutePath(configHome)
                           ? configHome
                           : QDir::home().filePath(QStringLiteral(".config"));
  return QDir(base).filePath(QStringLiteral("systemd/user"));
}

int RunServiceUnitCommand(const QStringList& words, const QString& dataFolder, bool demo, QTextStream& out,
                          QTextStream& err) {
  const QString action = words.value(1);
  if (words.size() != 2 || (action != QLatin1String("install") && action != QLatin1String("remove"))) {
    err << UsageLine() << '\n';
    return kUsageError;
  }
  if (action == QLatin1String("remove")) return Remove(out, err);
  if (demo) {
    err << "vantuo-cli: service install: the demo's data folder goes when the command ends\n";
    return kUsageError;
  }
  return Install(dataFolder, out, err);
}

}  // namespace vantuo::cli
