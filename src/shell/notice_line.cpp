// View: the scrolling notice line and its link.

#include "shell/notice_line.h"

#include "shell/log_panes.h"

#include <QEvent>
#include <QLabel>

namespace vantuo {

NoticeLine::NoticeLine(std::function<void(const QString&)> openLink, QWidget* parent)
    : QFrame(parent), openLink_(std::move(openLink)), label_(new QLabel(this)) {
  setObjectName(QStringLiteral("Panel3"));
  setFixedHeight(kHeight);
  setAutoFillBackground(true);
  label_->setObjectName(QStringLiteral("lbSMS"));
  label_->setTextFormat(Qt::PlainText);
  QFont font = label_->font();
  // Bold drawn from the regular face: a CJK bold face costs the program
  // some 4 MB of memory for this one line.
  font.setBold(true);
  font.setStyleName(QStringLiteral("Regular"));
  font.setPixelSize(19);
  label_->setFont(font);
  label_->setAttribute(Qt::WA_TranslucentBackground);
  label_->setCursor(Qt::PointingHandCursor);
  label_->installEventFilter(this);
  scrollTimer_.setInterval(kScrollMs);
  connect(&scrollTimer_, &QTimer::timeout, this, &NoticeLine::ScrollOnePixel);
}

QString NoticeLine::text() const { return label_->text(); }

void NoticeLine::ShowNotice(LogColor textColor, LogColor backColor, const QString& link, const QString& text) {
  QPalette labelPalette = label_->palette();
  labelPalette.setColor(QPalette::WindowText, ColorOfLogValue(textColor));
  label_->setPalette(labelPalette);
  QPalette panelPalette = palette();
  panelPalette.setColor(QPalette::Window, ColorOfLogValue(backColor));
  setPalette(panelPalette);
  label_->setText(text);
  link_ = link;
  label_->adjustSize();
  // Needs the size adjustSize has just set: a label 22 high gets y = (30 - 22) / 2 = 4.
  label_->move(width(), (kHeight - label_->height()) / 2);
}

void NoticeLine::StartScrolling() {
  scrolling_ = true;
  FollowState();
}

void NoticeLine::FollowState() {
  if (scrolling_ && shown_ && !underMouse_) {
    if (!scrollTimer_.isActive()) scrollTimer_.start();
  } else {
    scrollTimer_.stop();
  }
}

// Also the spontaneous ones: the window system tells a minimised window so.
void NoticeLine::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  shown_ = true;
  FollowState();
}

void NoticeLine::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  shown_ = false;
  FollowState();
}

void NoticeLine::ScrollOnePixel() {
  int left = label_->x() - 1;
  // A label 200 wide starts again from the right once left reaches -200, when its last pixel has
  // gone.
  if (left <= -label_->width()) left = width();
  label_->move(left, label_->y());
}

bool NoticeLine::eventFilter(QObject* watched, QEvent* event) {
  if (watched == label_) {
    switch (event->type()) {
      case QEvent::Enter:
        underMouse_ = true;
        FollowState();
        break;
      case QEvent::Leave:
        underMouse_ = false;
        FollowState();
        break;
      case QEvent::MouseButtonPress:
        if (!link_.isEmpty() && openLink_) openLink_(link_);
        return true;
      default:
        break;
    }
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace vantuo
