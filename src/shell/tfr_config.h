#pragma once

// View: the start-up options `TfrConfig` ("设置"): start with the system, go
// to the tray, start both cycles, leave the game apps alone. Each showing
// reads the options (platform/startup_options), closing writes them all and
// tells the main window the install option, which takes effect at once.

#include "platform/startup_options.h"
#include "shell/dialog_frame.h"

#include <QWidget>

class QCheckBox;

namespace vantuo {

class TfrConfig final : public QWidget {
  Q_OBJECT

 public:
  TfrConfig(StartupOptionsFile options, MessageFunction showMessage, QWidget* owner = nullptr);

  StartupBoxes Boxes() const;

 signals:
  // The dialog closed with "不自动添加组件" as given (saved or not).
  void InstallOptionChosen(bool autoInstallApps);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowBoxes(const StartupBoxes& boxes);

  StartupOptionsFile options_;
  MessageFunction showMessage_;
  QWidget* owner_;
  QCheckBox* cbAutoRun_;
  QCheckBox* cbAutoMin_;
  QCheckBox* cbAutoCar_;
  QCheckBox* cbAutoHouse_;
  QCheckBox* cbAddToolBar_;
};

}  // namespace vantuo
