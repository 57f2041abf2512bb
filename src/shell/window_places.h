#pragma once

// View helper: where the main window and its dialogs were last, so that each
// opens where the user left it, and a dialog not placed yet opens centred
// over the main window. The places live in an INI file (QSettings).

#include <QObject>
#include <QString>

class QWidget;

namespace vantuo {

class WindowPlaces final : public QObject {
  Q_OBJECT

 public:
  // file: an INI file; empty: places are kept only while the program runs.
  explicit WindowPlaces(QString file, QObject* parent = nullptr);

  // Gives window its stored place (by its object name) and stores the place
  // it has whenever it is hidden.
  void Keep(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Store(const QWidget& window) const;

  const QString file_;
};

// Moves dialog to its kept place when it has one on a screen of today,
// else centres it on owner (on the screen when there is none).
void PlaceOn(QWidget& dialog, const QWidget* owner);

}  // namespace vantuo
