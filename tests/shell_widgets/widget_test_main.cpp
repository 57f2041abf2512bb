#include <QApplication>

#include <gtest/gtest.h>

// Widgets need a QApplication (the shared test main makes a QCoreApplication);
// this main takes its place for the widget tests, which run on the offscreen
// platform also when the test list is read at build time.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
