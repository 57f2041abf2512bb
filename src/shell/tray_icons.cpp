// The two tray images, drawn at run time.

#include "shell/tray_icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vantuo {

namespace {

// A disc in the given colour with a white "V" (the program's initial).
QPixmap DrawTrayImage(int size, const QColor& disc) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined pixels, so it is cleared before drawing.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  // Floating point, since integer 16 / 32 would give an inset of 0.
  const qreal s = size;
  painter.setPen(QPen(disc.darker(150), s / 16));
  painter.setBrush(disc);
  // The inset is half the pen width, keeping the outline inside the image: at size 32 the pen is 2
  // wide and the inset 1.
  painter.drawEllipse(QRectF(s / 32, s / 32, s - s / 16, s - s / 16));

  QPainterPath v;
  v.moveTo(s * 0.25, s * 0.27);
  v.lineTo(s * 0.38, s * 0.27);
  v.lineTo(s * 0.50, s * 0.58);
  v.lineTo(s * 0.62, s * 0.27);
  v.lineTo(s * 0.75, s * 0.27);
  v.lineTo(s * 0.56, s * 0.75);
  v.lineTo(s * 0.44, s * 0.75);
  v.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawPath(v);
  painter.end();
  return QPixmap::fromImage(image);
}

QIcon DrawTrayIcon(const QColor& disc) {
  QIcon icon;
  // Each size is drawn separately, so the outline and letter keep their proportions without
  // scaling a bitmap.
  for (int size : {16, 22, 32, 48, 64}) icon.addPixmap(DrawTrayImage(size, disc));
  return icon;
}

}  // namespace

QIcon NormalTrayIcon() { return DrawTrayIcon(QColor(0x1E, 0x6F, 0xD9)); }

QIcon AlternateTrayIcon() { return DrawTrayIcon(QColor(0xF0, 0x8C, 0x00)); }

}  // namespace vantuo
