#pragma once

// Controller: the maker services of the main window. It owns the notice
// state (NoticeText, NoticeUrl and the two colours, written on the window's
// thread only), runs the version check at start and the notice worker
// `TSMSThread` on threads of their own, and hands what they find to the
// view: the notice line, the parking pane, a message, the web browser. With
// no maker site set nothing is sent and the built-in notice stays.

#include "platform/settings.h"
#include "run/log_colors.h"
#include "services/maker_site.h"

#include <QList>
#include <QObject>

#include <functional>

class QThread;

namespace vantuo {

inline const QString kUpdateMessage = QStringLiteral("版本需要升级，请尽快下载更新！");

// What the controller shows through; called on the window's thread.
struct MakerNoticeView {
  std::function<void(const MakerNotice& notice)> showNotice;
  std::function<void(const QString& text, int channel, LogColor color)> log;
  std::function<void(const QString& text)> showMessage;
  std::function<void(const QString& address)> openAddress;
};

class MakerNotices final : public QObject {
  Q_OBJECT

 public:
  // proxy: the proxy of the moment, asked on the window's thread.
  MakerNotices(const Settings& settings, std::function<ProxySettings()> proxy, MakerNoticeView view,
               QObject* parent = nullptr);
  // Waits for the workers still asking (each bounded by its time-outs).
  ~MakerNotices() override;

  // `ShowNotice` of the built-in notice: green on black, the home page as its link.
  void ShowBuiltIn(const QString& text);
  // The start-up version check, on a worker: when the site names another
  // version, the message and then the home page.
  void CheckVersionAtStart();
  // One pass of the notice worker: the version check (a red line in the
  // parking pane when the site names another version), then the notice
  // (shown when new). Passes may overlap; a notice is shown only when its
  // text differs from the one on the screen by then and no later pass has
  // shown one already.
  void StartPass();

  const MakerNotice& Shown() const { return shown_; }
  bool Working() const { return !workers_.isEmpty(); }

 private:
  MakerSite Site() const;
  void Launch(std::function<void()> work);
  // Carries task to the window's thread; the worker goes on.
  void HandOver(std::function<void()> task);
  void TakeOver(quint64 pass, const MakerNotice& notice);

  const Settings& settings_;
  const std::function<ProxySettings()> proxy_;
  const MakerNoticeView view_;
  MakerNotice shown_;
  quint64 passesStarted_ = 0;
  quint64 lastShownPass_ = 0;
  QList<QThread*> workers_;
};

}  // namespace vantuo
