// View helper: the windows' kept places, in an INI file and on each window.

#include "shell/window_places.h"

#include "shell/dialog_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace vantuo {

namespace {

// The place a window was last hidden at, on the window itself.
constexpr char kPlaceProperty[] = "vantuoKeptPlace";

QString KeyOf(const QWidget& window) { return QStringLiteral("places/") + window.objectName(); }

bool OnAScreen(const QPoint& place) { return QGuiApplication::screenAt(place) != nullptr; }

}  // namespace

WindowPlaces::WindowPlaces(QString file, QObject* parent) : QObject(parent), file_(std::move(file)) {}

void WindowPlaces::Keep(QWidget& window) {
  if (!file_.isEmpty()) {
    const QVariant stored = QSettings(file_, QSettings::IniFormat).value(KeyOf(window));
    if (stored.canConvert<QPoint>()) window.setProperty(kPlaceProperty, stored.toPoint());
  }
  window.installEventFilter(this);
}

// A minimised window keeps the place it had before.
bool WindowPlaces::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide) {
    auto* window = static_cast<QWidget*>(watched);
    if (window->isWindow() && !window->isMinimized()) Store(*window);
  }
  return QObject::eventFilter(watched, event);
}

void WindowPlaces::Store(const QWidget& window) const {
  const QPoint place = window.pos();
  const_cast<QWidget&>(window).setProperty(kPlaceProperty, place);
  if (file_.isEmpty()) return;
  QSettings settings(file_, QSettings::IniFormat);
  settings.setValue(KeyOf(window), place);
}

void PlaceOn(QWidget& dialog, const QWidget* owner) {
  const QVariant kept = dialog.property(kPlaceProperty);
  if (kept.canConvert<QPoint>() && OnAScreen(kept.toPoint())) {
    dialog.move(kept.toPoint());
    return;
  }
  CentreOn(dialog, owner);
}

}  // namespace vantuo
