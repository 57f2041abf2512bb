#include "platform/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

// The desktop program names its organisation (for its start-up options),
// vantuo-cli does not; both must still find the same accounts.
TEST(DataFolder, DesktopProgramAndCliResolveTheSameDefaultFolder) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  const QString savedOrganisation = QCoreApplication::organizationName();
  const QString savedApplication = QCoreApplication::applicationName();

  QCoreApplication::setApplicationName(QStringLiteral("vantuo"));
  QCoreApplication::setOrganizationName(QStringLiteral("QMV"));  // as the desktop program
  const QString desktop = ResolveDataFolder(QString());
  QCoreApplication::setOrganizationName(QString());  // as vantuo-cli
  const QString cli = ResolveDataFolder(QString());

  QCoreApplication::setOrganizationName(savedOrganisation);
  QCoreApplication::setApplicationName(savedApplication);
  if (savedDataHome.isNull()) {
    qunsetenv("XDG_DATA_HOME");
  } else {
    qputenv("XDG_DATA_HOME", savedDataHome);
  }

  EXPECT_EQ(desktop, cli);
  EXPECT_EQ(desktop, QDir(home.path()).filePath(QStringLiteral("vantuo")));
  EXPECT_TRUE(QDir(desktop).exists());
}

}  // namespace
}  // namespace vantuo
