// View helper: the password boxes and their "*".

#include "shell/password_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleFactory>

namespace vantuo {

namespace {

// The application's style with "*" for the password character. A style
// sheet says the same in one line, but its machinery costs the window some
// 0.4 MB of resident memory for this one property.
class StarPasswordStyle final : public QProxyStyle {
 public:
  explicit StarPasswordStyle(QObject* owner) : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {
    setParent(owner);
  }

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

void MakePasswordBox(QLineEdit& box) {
  box.setEchoMode(QLineEdit::Password);
  box.setStyle(new StarPasswordStyle(&box));
}

}  // namespace vantuo
