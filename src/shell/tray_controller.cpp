// Controller: the tray icon, its menu, its blinking and the notices shown as its messages.

#include "shell/tray_controller.h"

#include "shell/about_window.h"
#include "shell/tray_icons.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

namespace vantuo {

// Keeps a tray icon for the window and turns clicks and menu choices into the callbacks in
// Actions. Nothing exists until Show has run: before that, hiding and blinking do nothing and the
// current icon is empty. Notices take a separate path, queued to this object's thread.
TrayController::TrayController(QWidget* window, Actions actions)
    : QObject(window), window_(window), actions_(std::move(actions)) {}

void TrayController::Show() {
  normalIcon_ = NormalTrayIcon();
  alternateIcon_ = AlternateTrayIcon();
  window_->setWindowIcon(normalIcon_);
  tray_ = new QSystemTrayIcon(normalIcon_, this);
  tray_->setToolTip(kProductName);
  menu_ = new QMenu(window_);
  menu_->setObjectName(QStringLiteral("pmTray"));
  QAction* show = menu_->addAction(QStringLiteral("显示界面(&S)"));
  connect(show, &QAction::triggered, this, [this] { actions_.show(); });
  stopParking_ = menu_->addAction(QStringLiteral("停止停车(&P)"));
  stopParking_->setObjectName(QStringLiteral("pmStopParking"));
  connect(stopParking_, &QAction::triggered, this, [this] { actions_.stopParking(); });
  stopHouse_ = menu_->addAction(QStringLiteral("停止住房(&H)"));
  stopHouse_->setObjectName(QStringLiteral("pmStopHouse"));
  connect(stopHouse_, &QAction::triggered, this, [this] { actions_.stopHouse(); });
  SetStopsEnabled(false, false);
  menu_->addSeparator();
  QAction* exit = menu_->addAction(QStringLiteral("退出程序(&X)"));
  connect(exit, &QAction::triggered, this, [this] { actions_.exit(); });
  tray_->setContextMenu(menu_);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) actions_.clicked();
  });
  tray_->show();
}

void TrayController::Hide() {
  if (tray_) tray_->hide();
}

void TrayController::SetNormal(bool normal) {
  // Before Show, normal_ stays true, matching the image Show installs.
  if (!tray_ || normal == normal_) return;
  normal_ = normal;
  tray_->setIcon(normal ? normalIcon_ : alternateIcon_);
}

void TrayController::SetStopsEnabled(bool parking, bool house) {
  if (stopParking_) stopParking_->setEnabled(parking);
  if (stopHouse_) stopHouse_->setEnabled(house);
}

QIcon TrayController::CurrentIcon() const { return tray_ ? tray_->icon() : QIcon(); }

void TrayController::Deliver(const Notice& notice) {
  // Built on the caller's thread, so the queued call holds its own text and never touches notice
  // later.
  const QString text = NoticeText(notice);
  QMetaObject::invokeMethod(
      this,
      [this, text] {
        // Recorded even when there is no icon to show it.
        lastMessage_ = text;
        ++messagesShown_;
        if (tray_) tray_->showMessage(kProductName, text, QSystemTrayIcon::Warning);
      },
      Qt::QueuedConnection);
}

}  // namespace vantuo
