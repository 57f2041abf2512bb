#include <QCoreApplication>

#include <gtest/gtest.h>

// The engine uses Qt Core (and the script engine) the way the programs do: with
// an application object alive.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
