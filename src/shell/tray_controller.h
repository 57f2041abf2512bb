#pragma once

// Controller: the notification-area icon of the main window, its menu, and
// the blinking while a run is active.

#include <QIcon>
#include <QObject>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace vantuo {

class TrayController final : public QObject {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> show;     // "显示界面(&S)"
    std::function<void()> exit;     // "退出程序(&X)"
    std::function<void()> clicked;  // a click on the icon itself
  };

  // window: the main window, which takes the icon as its own.
  TrayController(QWidget* window, Actions actions);

  // Shows the icon (the window's creation step 8).
  void Show();
  void Hide();
  // The normal or the alternate image (blinking).
  void SetNormal(bool normal);
  QIcon CurrentIcon() const;
  QMenu* Menu() const { return menu_; }

 private:
  QWidget* window_;
  Actions actions_;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* menu_ = nullptr;
  QIcon normalIcon_;
  QIcon alternateIcon_;
  bool normal_ = true;
};

}  // namespace vantuo
