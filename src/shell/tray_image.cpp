// The icon's drawing, once, for the painter and for SVG.

#include "shell/tray_image.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointF>

#include <array>

namespace vantuo {
namespace {

// In fractions of the image's side.
constexpr qreal kDiscMargin = 1.0 / 32;
constexpr qreal kRimWidth = 1.0 / 16;
constexpr std::array<QPointF, 7> kLetterV{{{0.25, 0.27},
                                           {0.38, 0.27},
                                           {0.50, 0.58},
                                           {0.62, 0.27},
                                           {0.75, 0.27},
                                           {0.56, 0.75},
                                           {0.44, 0.75}}};
// The rim is the disc's colour, darker.
constexpr int kRimDarkness = 150;

QString Number(qreal value) { return QString::number(value, 'g', 6); }

}  // namespace

QImage DrawTrayImage(int size, const QColor& disc) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  painter.setPen(QPen(disc.darker(kRimDarkness), s * kRimWidth));
  painter.setBrush(disc);
  painter.drawEllipse(QRectF(s * kDiscMargin, s * kDiscMargin, s - 2 * s * kDiscMargin, s - 2 * s * kDiscMargin));

  QPainterPath v;
  v.moveTo(kLetterV.front() * s);
  for (const QPointF& point : kLetterV) v.lineTo(point * s);
  v.closeSubpath();
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::white);
  painter.drawPath(v);
  painter.end();
  return image;
}

QString TrayImageSvg(int size, const QColor& disc) {
  const qreal s = size;
  QStringList points;
  for (const QPointF& point : kLetterV) points << Number(point.x() * s) + QLatin1Char(',') + Number(point.y() * s);
  return QStringLiteral(
             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
             "  <circle cx=\"%2\" cy=\"%2\" r=\"%3\" fill=\"%4\" stroke=\"%5\" stroke-width=\"%6\"/>\n"
             "  <polygon points=\"%7\" fill=\"#ffffff\"/>\n"
             "</svg>\n")
      .arg(size)
      .arg(Number(s / 2), Number(s / 2 - s * kDiscMargin), disc.name(), disc.darker(kRimDarkness).name(),
           Number(s * kRimWidth), points.join(QLatin1Char(' ')));
}

}  // namespace vantuo
