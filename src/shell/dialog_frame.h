#pragma once

// View helpers every dialog of the settings menu shares: the fixed window
// with only a close box, centred on the main window; the message function
// (a message box unless a test gives its own); and the key filter of the
// friend-ID boxes.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace vantuo {

using MessageFunction = std::function<void(const QString& text)>;

// A top-level window that is not modal, with only a close box, that Escape
// closes. Its size is fixed once its layout is built (FixSize).
void SetUpDialogWindow(QWidget& dialog, const QString& objectName, const QString& caption);
void FixSize(QWidget& dialog);
// Escape closes the window.
void CloseOnEscape(QWidget& window);

// Centres dialog on owner (on the screen when there is none).
void CentreOn(QWidget& dialog, const QWidget* owner);

// The given function, or a warning box over dialog (what the dialogs tell
// is an entry refused or a failed save).
MessageFunction MessageOrBox(MessageFunction given, QWidget* dialog);

// The key filter of the friend-ID boxes of one dialog. A key press sets the
// dialog's paste flag to "Ctrl+V"; typed characters other than the digits
// and Backspace are refused unless the flag is set, so Ctrl+V pastes whatever
// the clipboard holds (the add button tests it) while typing lets only
// digits in. Ctrl+A selects the box's text; the other Ctrl shortcuts (copy,
// cut, undo ...) are refused, as typed control characters would be. Keys
// that type nothing (arrows, Home, End, Delete) pass, and so do Enter (it
// adds) and Escape (it closes the dialog). Input methods are off for the
// boxes.
class IdKeyFilter final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  void Watch(QLineEdit* box);
  bool PasteFlag() const { return pasteFlag_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool pasteFlag_ = false;
};

}  // namespace vantuo
