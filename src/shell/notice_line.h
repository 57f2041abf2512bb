#pragma once

#include "run/log_colors.h"

#include <QFrame>
#include <QTimer>

#include <functional>

class QLabel;

namespace vantuo {

// View: the notice line at the foot of the main window (`Panel3`): the label
// `lbSMS` scrolls from right to left one pixel every 30 ms (`trSMS`) while
// the line can be seen, stands still under the mouse and while the window is
// hidden or minimised, and a click opens the notice's link. The text comes
// from the maker's site, so it is shown as plain text, never as markup.
class NoticeLine final : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kHeight = 30;
  static constexpr int kScrollMs = 30;

  explicit NoticeLine(std::function<void(const QString&)> openLink, QWidget* parent = nullptr);

  // Colours are 0x00BBGGRR values; the text starts outside on the right.
  void ShowNotice(LogColor textColor, LogColor backColor, const QString& link, const QString& text);
  void StartScrolling();
  // One step of trSMS.
  void ScrollOnePixel();

  QString link() const { return link_; }
  QString text() const;
  QLabel* label() const { return label_; }
  bool Scrolling() const { return scrollTimer_.isActive(); }
  bool Paused() const { return underMouse_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void FollowState();

  std::function<void(const QString&)> openLink_;
  QLabel* label_;
  QTimer scrollTimer_;
  QString link_;
  bool scrolling_ = false;   // started by the window
  bool underMouse_ = false;  // the text stands still meanwhile
  bool shown_ = false;       // on the screen (not hidden, not minimised)
};

}  // namespace vantuo
