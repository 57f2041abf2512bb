// The two tray images, drawn at run time.

#include "shell/tray_icons.h"

#include "shell/tray_image.h"

#include <QPixmap>

namespace vantuo {

namespace {

QIcon DrawTrayIcon(const QColor& disc) {
  QIcon icon;
  for (int size : {16, 22, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(DrawTrayImage(size, disc)));
  return icon;
}

}  // namespace

QIcon NormalTrayIcon() { return DrawTrayIcon(kNormalDisc); }

QIcon AlternateTrayIcon() { return DrawTrayIcon(kAlternateDisc); }

}  // namespace vantuo
