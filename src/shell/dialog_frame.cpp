// View helpers of the settings dialogs: the window frame, the message box, the ID key filter.

#include "shell/dialog_frame.h"

#include "shell/about_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

namespace vantuo {

void SetUpDialogWindow(QWidget& dialog, const QString& objectName, const QString& caption) {
  dialog.setObjectName(objectName);
  dialog.setWindowTitle(caption);
  dialog.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                        Qt::MSWindowsFixedSizeDialogHint);
  dialog.setWindowModality(Qt::NonModal);
  CloseOnEscape(dialog);
}

namespace {

// Escape pressed in the window, or in a control of it that has no use for
// the key (it travels up to the window), closes the window.
class EscapeCloses final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (key.key() != Qt::Key_Escape || key.modifiers() != Qt::NoModifier) return false;
    static_cast<QWidget*>(watched)->close();
    return true;
  }
};

}  // namespace

void CloseOnEscape(QWidget& window) { window.installEventFilter(new EscapeCloses(&window)); }

void FixSize(QWidget& dialog) {
  dialog.adjustSize();
  // Takes the size hint of the moment; contents added to the layout later do not enlarge the
  // window.
  dialog.setFixedSize(dialog.sizeHint());
}

void CentreOn(QWidget& dialog, const QWidget* owner) {
  QRect area;
  if (owner && owner->isVisible()) {
    area = owner->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  } else {
    return;
  }
  // Needs the dialog's final size, so it belongs after FixSize. For a centre of (500, 400) and a
  // 200 by 100 dialog, whose own centre is (99, 49), the corner goes to (401, 351).
  dialog.move(area.center() - dialog.rect().center());
}

MessageFunction MessageOrBox(MessageFunction given, QWidget* dialog) {
  if (given) return given;
  return [dialog = QPointer<QWidget>(dialog)](const QString& text) {
    QMessageBox::warning(dialog, kProductName, text);
  };
}

void IdKeyFilter::Watch(QLineEdit* box) {
  // Text composed by an input method does not arrive as plain key presses and would get past the
  // filter.
  box->setAttribute(Qt::WA_InputMethodEnabled, false);
  box->installEventFilter(this);
}

namespace {

bool IsDigitKey(const QKeyEvent& key) {
  const QString text = key.text();
  return text.size() == 1 && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9');
}

// Enter adds, Escape closes: these reach the box and the dialog.
bool IsDialogKey(const QKeyEvent& key) {
  return key.modifiers() == Qt::NoModifier &&
         (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape);
}

bool IsCtrlLetter(const QKeyEvent& key) {
  return key.modifiers().testFlag(Qt::ControlModifier) && key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z;
}

}  // namespace

bool IdKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  const auto& key = static_cast<const QKeyEvent&>(*event);
  pasteFlag_ = key.modifiers().testFlag(Qt::ControlModifier) && key.key() == Qt::Key_V;
  if (pasteFlag_ || key.key() == Qt::Key_Backspace || IsDialogKey(key)) return false;
  if (key.matches(QKeySequence::SelectAll)) return false;
  if (IsCtrlLetter(key) || key.matches(QKeySequence::Paste)) return true;
  if (key.text().isEmpty()) return false;  // types nothing
  return !IsDigitKey(key);
}

}  // namespace vantuo
