#pragma once

// Controller: the notification-area icon of the main window, its menu, the
// blinking while a run is active, and the notices shown as its messages.

#include "run/notice.h"

#include <QIcon>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace vantuo {

class TrayController final : public QObject, public NoticeSink {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> show;     // "显示界面(&S)"
    std::function<void()> stopParking;  // "停止停车(&P)"
    std::function<void()> stopHouse;    // "停止住房(&H)"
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
  // The stop items are enabled while a run of their kind is active.
  void SetStopsEnabled(bool parking, bool house);
  QIcon CurrentIcon() const;
  QMenu* Menu() const { return menu_; }

  // NoticeSink: from any thread; shown as the icon's message on the window's
  // thread.
  void Deliver(const Notice& notice) override;
  // The message shown last and how many were shown.
  QString LastMessage() const { return lastMessage_; }
  int MessagesShown() const { return messagesShown_; }

 private:
  QWidget* window_;
  Actions actions_;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* menu_ = nullptr;
  QAction* stopParking_ = nullptr;
  QAction* stopHouse_ = nullptr;
  QIcon normalIcon_;
  QIcon alternateIcon_;
  bool normal_ = true;
  QString lastMessage_;
  int messagesShown_ = 0;
};

}  // namespace vantuo
