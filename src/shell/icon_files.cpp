// vantuo-icon-files FOLDER: writes the program's icon as the build installs
// it, from the drawing the tray paints: FOLDER/scalable/apps/vantuo.svg and
// FOLDER/NxN/apps/vantuo.png for the sizes of the hicolor theme.

#include "shell/tray_image.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>

namespace {

bool WriteSvg(const QDir& root) {
  if (!root.mkpath(QStringLiteral("scalable/apps"))) return false;
  QFile file(root.filePath(QStringLiteral("scalable/apps/vantuo.svg")));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(vantuo::TrayImageSvg(256, vantuo::kNormalDisc).toUtf8()) >= 0 && file.flush();
}

bool WritePng(const QDir& root, int size) {
  const QString folder = QStringLiteral("%1x%1/apps").arg(size);
  if (!root.mkpath(folder)) return false;
  return vantuo::DrawTrayImage(size, vantuo::kNormalDisc).save(QDir(root.filePath(folder)).filePath(QStringLiteral("vantuo.png")), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: vantuo-icon-files FOLDER\n");
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  bool written = WriteSvg(root);
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) written = written && WritePng(root, size);
  if (!written) {
    std::fprintf(stderr, "vantuo-icon-files: cannot write the icon files\n");
    return 1;
  }
  return 0;
}
