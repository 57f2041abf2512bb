#include "cli/systemd_unit.h"

#include "cli/unit_template.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace vantuo::cli {
namespace {

constexpr int kUsageError = 2;
constexpr int kFileError = 1;
const QString kDaemonReload = QStringLiteral("systemctl --user daemon-reload");

bool IsControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

// Quoted for systemd's word splitting and C unescaping; "%" (and "$" where
// variables expand) doubled.
std::optional<QString> Quoted(const QString& text, bool doubleDollar) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : text) {
    if (IsControl(c)) return std::nullopt;
    switch (c.unicode()) {
      case '\\': quoted += QStringLiteral("\\\\"); break;
      case '"': quoted += QStringLiteral("\\\""); break;
      case '%': quoted += QStringLiteral("%%"); break;
      case '$': quoted += doubleDollar ? QStringLiteral("$$") : QStringLiteral("$"); break;
      default: quoted += c;
    }
  }
  return quoted + QLatin1Char('"');
}

QString SystemctlLine(const QString& verb, const QString& unit) {
  return QStringLiteral("systemctl --user ") + verb + QLatin1Char(' ') + unit;
}

bool WriteUnit(const QString& path, const QString& text) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text.toUtf8());
  if (!file.commit()) return false;
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

int Refuse(QTextStream& err, const QString& message) {
  err << "vantuo-cli: service install: " << message << '\n';
  return kUsageError;
}

int Install(const ServiceCommandContext& context, const QString& unit, const QString& nameWords, QTextStream& out,
            QTextStream& err) {
  if (context.demo) return Refuse(err, QStringLiteral("the demo's data folder goes when the command ends"));
  if (context.overrides) {
    return Refuse(err, QStringLiteral("--set is not written into a unit (a value may be a secret, and every "
                                      "process list would show it); write it into vantuo.ini"));
  }
  const QString program = QCoreApplication::applicationFilePath();
  if (!IsNameableProgram(program)) {
    return Refuse(err, QStringLiteral("systemd cannot start a program whose path holds a quote, a backslash, "
                                      "a $ or a control character; move the program"));
  }
  const std::optional<QString> text = ServiceUnitText(
      {program, context.dataFolder, context.site},
      QStringLiteral("vantuo-cli service remove") + nameWords);
  if (!text) return Refuse(err, QStringLiteral("the data folder's path or the site holds a control character"));
  const QString path = QDir(UserUnitFolder()).filePath(unit);
  const bool replacing = QFileInfo::exists(path);
  if (!WriteUnit(path, *text)) {
    err << "vantuo-cli: service install: " << path << " cannot be written\n";
    return kFileError;
  }
  out << "wrote " << path << '\n';
  if (replacing) out << kDaemonReload << '\n';
  out << SystemctlLine(QStringLiteral("enable"), unit) << '\n' << SystemctlLine(QStringLiteral("start"), unit) << '\n';
  return 0;
}

// The link "systemctl enable" made goes with the unit, so no link is left
// pointing nowhere.
int Remove(const QString& unit, QTextStream& out, QTextStream& err) {
  const QDir folder(UserUnitFolder());
  const QString path = folder.filePath(unit);
  if (!QFileInfo::exists(path)) {
    out << "no unit at " << path << '\n';
    return 0;
  }
  if (!QFile::remove(path)) {
    err << "vantuo-cli: service remove: " << path << " cannot be deleted\n";
    return kFileError;
  }
  const QString link = folder.filePath(QStringLiteral("default.target.wants/") + unit);
  if (QFileInfo(link).isSymLink()) QFile::remove(link);
  out << "removed " << path << '\n' << SystemctlLine(QStringLiteral("stop"), unit) << '\n' << kDaemonReload << '\n';
  return 0;
}

}  // namespace

std::optional<QString> SystemdArgument(const QString& text) { return Quoted(text, true); }

std::optional<QString> SystemdPathArgument(const QString& text) { return Quoted(text, false); }

bool IsNameableProgram(const QString& path) {
  if (!QDir::isAbsolutePath(path)) return false;
  for (const QChar c : path) {
    if (IsControl(c) || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('\\') ||
        c == QLatin1Char('$')) {
      return false;
    }
  }
  return true;
}

std::optional<QString> ServiceUnitName(const QString& name) {
  if (name.isEmpty()) return QStringLiteral("vantuo.service");
  static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
  if (!allowed.match(name).hasMatch()) return std::nullopt;
  return QStringLiteral("vantuo-") + name + QStringLiteral(".service");
}

std::optional<QString> ServiceUnitText(const ServiceTarget& target, const QString& removeCommand) {
  QStringList arguments{target.program, QStringLiteral("--data-dir"), target.dataFolder};
  if (!target.site.isEmpty()) arguments << QStringLiteral("--site") << target.site;
  arguments << QStringLiteral("run");
  QStringList words;
  for (const QString& argument : std::as_const(arguments)) {
    const std::optional<QString> word = SystemdArgument(argument);
    if (!word) return std::nullopt;
    words << *word;
  }
  const std::optional<QString> writable = SystemdPathArgument(target.dataFolder);
  if (!writable) return std::nullopt;
  QString text = QString::fromUtf8(kUnitTemplate);
  text.replace(QStringLiteral("@ORIGIN@"),
               QStringLiteral("Written by \"vantuo-cli service install\"; \"%1\" deletes it.").arg(removeCommand));
  text.replace(QStringLiteral("@EXEC_START@"), words.join(QLatin1Char(' ')));
  text.replace(QStringLiteral("@DATA_DIR@"), *writable);
  return text;
}

QString UserUnitFolder() {
  const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
  const QString base = !configHome.isEmpty() && QDir::isAbsolutePath(configHome)
                           ? configHome
                           : QDir::home().filePath(QStringLiteral(".config"));
  return QDir(base).filePath(QStringLiteral("systemd/user"));
}

QString ServiceUsage() { return QStringLiteral("usage: vantuo-cli service install|remove [--name NAME]"); }

int RunServiceUnitCommand(const QStringList& words, const ServiceCommandContext& context, QTextStream& out,
                          QTextStream& err) {
  const QString action = words.value(1);
  const bool named = words.size() == 4 && words.at(2) == QLatin1String("--name");
  if ((words.size() != 2 && !named) || (action != QLatin1String("install") && action != QLatin1String("remove"))) {
    err << ServiceUsage() << '\n';
    return kUsageError;
  }
  const QString name = named ? words.at(3) : QString();
  const std::optional<QString> unit = ServiceUnitName(name);
  if (!unit) {
    err << "vantuo-cli: service: --name takes up to 64 letters, digits, - and _\n";
    return kUsageError;
  }
  if (action == QLatin1String("remove")) return Remove(*unit, out, err);
  return Install(context, *unit, named ? QStringLiteral(" --name ") + name : QString(), out, err);
}

}  // namespace vantuo::cli
