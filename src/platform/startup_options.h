#pragma once

// The start-up options of the desktop program, where Windows keeps them in
// the registry of the current user: the four flags of "\Software\QMV\vantuo"
// (here QSettings of "QMV"/"vantuo", or an INI file) and the entry that
// starts the program when the user logs on (Windows: the "Run" value
// "vantuo"; elsewhere the XDG autostart file
// "$XDG_CONFIG_HOME/autostart/vantuo.desktop").

#include <QSettings>
#include <QString>

#include <memory>
#include <optional>

namespace vantuo {

namespace startup {
inline const QString kAutoCar = QStringLiteral("AutoCar");
inline const QString kAutoHouse = QStringLiteral("AutoHouse");
inline const QString kAutoMin = QStringLiteral("AutoMin");
inline const QString kAddToolBar = QStringLiteral("AddToolBar");
}  // namespace startup

// The settings that hold the flags: the INI file when one is given, else the
// user's own settings of "QMV"/"vantuo".
std::unique_ptr<QSettings> OpenStartupOptions(const QString& iniFile);

// A flag is stored as a whole number, 0 or 1; any non-zero number is on.
enum class StoredFlag { Missing, Off, On, NotAFlag };
StoredFlag ReadStoredFlag(const QSettings& options, const QString& name);
// What the main window reads: on only when stored as a non-zero number.
bool StartupFlagOn(const QSettings& options, const QString& name);

// The autostart entry that starts the program at log-on.
class AutostartEntry {
 public:
  // entryFile: the desktop entry written on systems other than Windows;
  // programPath: the absolute path of the running program.
  AutostartEntry(QString entryFile, QString programPath)
      : entryFile_(std::move(entryFile)), programPath_(std::move(programPath)) {}

  // "$XDG_CONFIG_HOME/autostart/vantuo.desktop" ($XDG_CONFIG_HOME when it
  // is an absolute path, else ~/.config).
  static QString DefaultEntryFile();

  // The entry exists, is not hidden, and starts exactly this program.
  bool NamesThisProgram() const;
  // Writes the entry for this program; false when it cannot be written.
  bool Write() const;
  // Removes the entry; true when there is none afterwards.
  bool Remove() const;

  const QString& entryFile() const { return entryFile_; }
  const QString& programPath() const { return programPath_; }

 private:
  QString entryFile_;
  QString programPath_;
};

// A desktop entry that starts program without arguments at log-on.
QString AutostartEntryText(const QString& program);
// The program the "Exec" key of a desktop entry starts (its first argument,
// unquoted and unescaped); nothing when there is no such key or the entry is
// hidden.
std::optional<QString> ProgramOfDesktopEntry(const QString& text);
// One argument of an "Exec" value, quoted as desktop entries want it
// asks and escaped as a string value of the file.
QString ExecArgument(const QString& argument);

// The five boxes of the start-up options dialog.
struct StartupBoxes {
  bool autoRun = false;  // the autostart entry
  bool autoMin = false;
  bool autoCar = false;
  bool autoHouse = false;
  bool addToolBar = false;
  friend bool operator==(const StartupBoxes&, const StartupBoxes&) = default;
};

enum class StartupOptionsStatus { Done, Failed };

// Loads and saves the dialog's boxes.
class StartupOptionsFile {
 public:
  StartupOptionsFile(QString optionsFile, AutostartEntry entry)
      : optionsFile_(std::move(optionsFile)), entry_(std::move(entry)) {}

  // The autostart box, then AutoCar, AutoHouse, AutoMin and AddToolBar in
  // this order; a missing flag unchecks its box. A value that is no flag
  // ends the load there (Failed): the boxes after it keep their state.
  StartupOptionsStatus Load(StartupBoxes& boxes) const;
  // Writes (or removes) the autostart entry and then the four flags as 0 or
  // 1. A part that fails does not keep the others from being written; any
  // failure makes the result Failed.
  StartupOptionsStatus Save(const StartupBoxes& boxes) const;

 private:
  QString optionsFile_;
  AutostartEntry entry_;
};

}  // namespace vantuo
