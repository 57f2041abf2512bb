// vantuo-icon-files writes the icon as the tray draws it: every PNG size
// pixel for pixel, and the SVG with the same disc, rim and letter.

#include "shell/tray_image.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

TEST(IconFiles, ThePngSizesAreTheTrayDrawingAndTheSvgItsShapes) {
  QTemporaryDir folder;
  QProcess tool;
  tool.start(QStringLiteral(VANTUO_ICON_FILES_PROGRAM), {folder.path()});
  ASSERT_TRUE(tool.waitForFinished(30000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QImage written(QDir(folder.path()).filePath(QStringLiteral("%1x%1/apps/vantuo.png").arg(size)));
    ASSERT_FALSE(written.isNull()) << size;
    EXPECT_EQ(written.size(), QSize(size, size));
    EXPECT_EQ(written.convertToFormat(QImage::Format_ARGB32),
              DrawTrayImage(size, kNormalDisc).convertToFormat(QImage::Format_ARGB32))
        << size;
  }

  QFile svg(QDir(folder.path()).filePath(QStringLiteral("scalable/apps/vantuo.svg")));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  QXmlStreamReader reader(&svg);
  QStringList shapes;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes attributes = reader.attributes();
    if (reader.name() == QLatin1String("circle")) {
      EXPECT_EQ(attributes.value(QLatin1String("fill")).toString(), kNormalDisc.name());
      EXPECT_EQ(attributes.value(QLatin1String("stroke")).toString(), kNormalDisc.darker(150).name());
      EXPECT_EQ(attributes.value(QLatin1String("cx")).toDouble(), 128);
    }
    if (reader.name() == QLatin1String("polygon")) {
      EXPECT_EQ(attributes.value(QLatin1String("points")).toString().split(QLatin1Char(' ')).size(), 7);
      EXPECT_EQ(attributes.value(QLatin1String("fill")).toString(), QStringLiteral("#ffffff"));
    }
    shapes << reader.name().toString();
  }
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  EXPECT_EQ(shapes, (QStringList{QStringLiteral("svg"), QStringLiteral("circle"), QStringLiteral("polygon")}));
}

}  // namespace
}  // namespace vantuo
