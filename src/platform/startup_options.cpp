/*
 * Reads and writes the start-up flags and the entry that starts the program at log-on.
 * StartupOptionsFile joins the two for the dialog: the flags live in a QSettings store opened anew
 * for each Load or Save, the entry in the registry on Windows and in a desktop file elsewhere.
 * AutostartEntryText builds the desktop file, with the path quoted by ExecArgument, and
 * ProgramOfDesktopEntry takes it apart again. NamesThisProgram relies on the two being exact
 * opposites, as it compares the path read back with the running program's.
 */
#include "platform/startup_options.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace vantuo {

namespace {

// A desktop entry is a few hundred bytes; a bigger file is not ours.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

const QString kEntryGroup = QStringLiteral("[Desktop Entry]");
const QString kEntryName = QStringLiteral("vantuo");

#ifdef Q_OS_WIN
// QSettings can be neither copied nor moved; returning it by value works because the object is
// built directly in the caller's variable.
QSettings RunKey() {
  return QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"),
                   QSettings::NativeFormat);
}
#endif

// The string escapes of a desktop entry value.
QString EscapeStringValue(const QString& value) {
  QString escaped;
  for (const QChar c : value) {
    if (c == QLatin1Char('\\')) {
      escaped += QStringLiteral("\\\\");
    } else if (c == QLatin1Char('\n')) {
      escaped += QStringLiteral("\\n");
    } else if (c == QLatin1Char('\t')) {
      escaped += QStringLiteral("\\t");
    } else if (c == QLatin1Char('\r')) {
      escaped += QStringLiteral("\\r");
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Works in one pass, so a character produced by one escape is never read as the start of the next:
// two backslashes and an "n" give a backslash and an "n", not a line break. Unknown escapes and a
// lone backslash at the end are kept as they stand.
QString UnescapeStringValue(const QString& value) {
  QString plain;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value.at(i);
    if (c != QLatin1Char('\\') || i + 1 == value.size()) {
      plain += c;
      continue;
    }
    const QChar next = value.at(++i);
    switch (next.unicode()) {
      case 's': plain += QLatin1Char(' '); break;
      case 'n': plain += QLatin1Char('\n'); break;
      case 't': plain += QLatin1Char('\t'); break;
      case 'r': plain += QLatin1Char('\r'); break;
      case '\\': plain += QLatin1Char('\\'); break;
      default: plain += c; plain += next; break;
    }
  }
  return plain;
}

bool IsQuotedEscape(QChar c) {
  return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

// The first argument of an Exec value (already string-unescaped).
std::optional<QString> FirstExecArgument(const QString& exec) {
  const QString line = exec.trimmed();
  if (line.isEmpty()) return std::nullopt;
  QString argument;
  if (line.front() != QLatin1Char('"')) {
    argument = line.section(QLatin1Char(' '), 0, 0);
  } else {
    qsizetype i = 1;
    for (; i < line.size() && line.at(i) != QLatin1Char('"'); ++i) {
      // A backslash is dropped only before the four characters that ExecArgument escapes;
      // elsewhere it stands for itself. Stepping over it here also keeps an escaped quote from
      // ending the loop.
      if (line.at(i) == QLatin1Char('\\') && i + 1 < line.size() && IsQuotedEscape(line.at(i + 1))) ++i;
      argument += line.at(i);
    }
    if (i == line.size()) return std::nullopt;  // no closing quote
  }
  return argument.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The values of the "[Desktop Entry]" group, key by key (localised keys apart).
QHash<QString, QString> EntryValues(const QString& text) {
  QHash<QString, QString> values;
  bool inEntry = false;
  for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
    const QString line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      // Keys of any other group are passed over, so an Exec line of an additional action is not
      // taken for the program's own.
      inEntry = line == kEntryGroup;
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (!inEntry || eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    // The first of several equal keys wins. The line was cut at its first "=", so a path that
    // contains one stays whole.
    if (!values.contains(key)) values.insert(key, line.mid(eq + 1).trimmed());
  }
  return values;
}

}  // namespace

std::unique_ptr<QSettings> OpenStartupOptions(const QString& iniFile) {
  if (!iniFile.isEmpty()) return std::make_unique<QSettings>(iniFile, QSettings::IniFormat);
  return std::make_unique<QSettings>(QStringLiteral("QMV"), QStringLiteral("vantuo"));
}

StoredFlag ReadStoredFlag(const QSettings& options, const QString& name) {
  if (!options.contains(name)) return StoredFlag::Missing;
  const QVariant value = options.value(name);
  bool isNumber = false;
  // An INI file gives its values back as strings, while a native store may return real numbers.
  // Text must be a decimal number: "1" is On, but "true" and "0x1" are NotAFlag.
  const int number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toInt(&isNumber, 10)
                                                          : value.toInt(&isNumber);
  if (!isNumber) return StoredFlag::NotAFlag;
  return number != 0 ? StoredFlag::On : StoredFlag::Off;
}

bool StartupFlagOn(const QSettings& options, const QString& name) {
  return ReadStoredFlag(options, name) == StoredFlag::On;
}

QString AutostartEntry::DefaultEntryFile() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty() || QDir::isRelativePath(config)) config = QDir::homePath() + QStringLiteral("/.config");
  return QDir(config).filePath(QStringLiteral("autostart/vantuo.desktop"));
}

// Applies two layers in a fixed order: the quoting of Exec arguments, then the string escapes of
// the file. In a path, "$" first becomes "\$" and then "\\$", and a single backslash ends up as
// four.
QString ExecArgument(const QString& argument) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : argument) {
    if (IsQuotedEscape(c)) quoted += QLatin1Char('\\');
    quoted += c;
    if (c == QLatin1Char('%')) quoted += c;  // "%%": a literal percent sign
  }
  quoted += QLatin1Char('"');
  return EscapeStringValue(quoted);
}

QString AutostartEntryText(const QString& program) {
  return kEntryGroup + QStringLiteral(
                           "\nType=Application\nName=万拓网助手\nExec=") +
         ExecArgument(program) + QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
}

std::optional<QString> ProgramOfDesktopEntry(const QString& text) {
  const QHash<QString, QString> values = EntryValues(text);
  if (values.value(QStringLiteral("Hidden")) == QLatin1String("true")) return std::nullopt;
  const auto exec = values.constFind(QStringLiteral("Exec"));
  if (exec == values.cend()) return std::nullopt;
  // Undoes the layers of ExecArgument in reverse. Unquoting first would turn "\\$" into "\$",
  // which the string step leaves alone, and the path would keep a stray backslash.
  return FirstExecArgument(UnescapeStringValue(*exec));
}

#ifdef Q_OS_WIN

bool AutostartEntry::NamesThisProgram() const {
  // Write stores the path with backslashes, so the program's path is brought into the same form
  // before the comparison, which is exact, case included.
  return RunKey().value(kEntryName).toString() == QDir::toNativeSeparators(programPath_);
}

bool AutostartEntry::Write() const {
  QSettings run = RunKey();
  run.setValue(kEntryName, QDir::toNativeSeparators(programPath_));
  run.sync();
  return run.status() == QSettings::NoError;
}

bool AutostartEntry::Remove() const {
  QSettings run = RunKey();
  run.remove(kEntryName);
  run.sync();
  return run.status() == QSettings::NoError;
}

#else

bool AutostartEntry::NamesThisProgram() const {
  QFile file(entryFile_);
  // A missing file has size 0, passes the size test and is turned away by open. The limit on read
  // still holds should the file grow in between.
  if (QFileInfo(entryFile_).size() > kMaxEntryBytes || !file.open(QIODevice::ReadOnly)) return false;
  const std::optional<QString> program = ProgramOfDesktopEntry(QString::fromUtf8(file.read(kMaxEntryBytes)));
  return program && *program == programPath_;
}

bool AutostartEntry::Write() const {
  if (!QDir().mkpath(QFileInfo(entryFile_).absolutePath())) return false;
  // QSaveFile writes to a temporary file and replaces the entry only in commit, so a failed write
  // leaves the earlier entry whole.
  QSaveFile file(entryFile_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray text = AutostartEntryText(programPath_).toUtf8();
  if (file.write(text) != text.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool AutostartEntry::Remove() const {
  const QFileInfo entry(entryFile_);
  // exists follows a symbolic link and is false when its target is gone. Without the isSymLink
  // test, such a link would stay in place while the result said that there is no entry.
  if (!entry.exists() && !entry.isSymLink()) return true;
  return QFile::remove(entryFile_);
}

#endif

StartupOptionsStatus StartupOptionsFile::Load(StartupBoxes& boxes) const {
  // Set before the flags are read, so this box is up to date even when a bad flag makes the result
  // Failed.
  boxes.autoRun = entry_.NamesThisProgram();
  const auto options = OpenStartupOptions(optionsFile_);
  for (const auto& [name, box] : {std::pair{startup::kAutoCar, &boxes.autoCar},
                                  std::pair{startup::kAutoHouse, &boxes.autoHouse},
                                  std::pair{startup::kAutoMin, &boxes.autoMin},
                                  std::pair{startup::kAddToolBar, &boxes.addToolBar}}) {
    const StoredFlag flag = ReadStoredFlag(*options, name);
    if (flag == StoredFlag::NotAFlag) return StartupOptionsStatus::Failed;
    *box = flag == StoredFlag::On;
  }
  return StartupOptionsStatus::Done;
}

StartupOptionsStatus StartupOptionsFile::Save(const StartupBoxes& boxes) const {
  const bool entrySaved = boxes.autoRun ? entry_.Write() : entry_.Remove();
  const auto options = OpenStartupOptions(optionsFile_);
  for (const auto& [name, on] : {std::pair{startup::kAutoCar, boxes.autoCar}, std::pair{startup::kAutoHouse, boxes.autoHouse},
                                 std::pair{startup::kAutoMin, boxes.autoMin},
                                 std::pair{startup::kAddToolBar, boxes.addToolBar}}) {
    // Stored as a number on purpose: QSettings writes a bool to an INI file as "true" or "false",
    // which ReadStoredFlag would report as NotAFlag.
    options->setValue(name, on ? 1 : 0);
  }
  // setValue may only change the copy in memory; sync writes it out, so the status is asked
  // afterwards.
  options->sync();
  const bool flagsSaved = options->status() == QSettings::NoError;
  return entrySaved && flagsSaved ? StartupOptionsStatus::Done : StartupOptionsStatus::Failed;
}

}  // namespace vantuo
