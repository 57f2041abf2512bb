#pragma once

// The desktop program once its options are read: the data folder and its
// lock, the engine's services, the main window in the tray and its dialogs.

#include <QString>
#include <QStringList>

class QApplication;

namespace vantuo {

struct DesktopOptions {
  QString dataFolder;
  QString site;
  QStringList assignments;  // --set group/key=value, for this run only
  bool demo = false;
};

// Runs the window until the user ends the program. Returns the exit status
// when the program cannot start; once the window has closed, the process
// ends in here without waiting for what runs are still doing.
int RunDesktopProgram(QApplication& app, DesktopOptions options);

}  // namespace vantuo
