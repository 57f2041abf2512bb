/*
 * Runs the demo launch inside the test process and follows its data folder through both ways of
 * starting. An empty path makes Start create a folder, which is then filled with accounts and
 * finally removed. With a given path, the same calls must leave the folder untouched.
 */
#include "demosite/demo_launch.h"

#include "platform/settings.h"
#include "session/site_session.h"
#include "storage/list_stores.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

// Keeps the site's order, so the comparison with the stored list checks order too.
QStringList DemoEmails(DemoLaunch& demo) {
  QStringList emails;
  for (const demo::DemoAccount& account : demo.site().Accounts()) emails << account.email;
  return emails;
}

TEST(DemoLaunch, AFreshFolderHoldsTheDemoAccountsUnderTheFoldersCipherConstant) {
  DemoLaunch demo;
  ASSERT_TRUE(demo.Start(QString()));
  EXPECT_TRUE(demo.MadeFolder());
  EXPECT_TRUE(QDir(demo.dataDir()).isEmpty());
  ClientSettings client;
  client.siteRoot = demo.siteRoot();
  EXPECT_TRUE(CheckSiteReachable(client));

  Settings settings;
  settings.Set(keys::kStorageDelta, QStringLiteral("0x01020304"));
  // Filling and loading share this location, and with it the constant set above.
  const StorageLocation location = StorageLocation::InFolder(demo.dataDir(), settings);
  ASSERT_TRUE(demo.FillFreshFolder(location));
  AccountStore accounts(location);
  ASSERT_EQ(accounts.Load(), StorageResult::Done);
  EXPECT_EQ(accounts.Snapshot().emails, DemoEmails(demo));
  EXPECT_EQ(accounts.Snapshot().count(), DemoLaunch::kAccounts);

  // Kept before the removal, so the last check does not depend on what dataDir returns afterwards.
  const QString fresh = demo.dataDir();
  demo.RemoveFreshFolder();
  EXPECT_FALSE(QFileInfo::exists(fresh));
}

TEST(DemoLaunch, AGivenFolderIsLeftAsItIs) {
  QTemporaryDir given;
  ASSERT_TRUE(given.isValid());
  DemoLaunch demo;
  ASSERT_TRUE(demo.Start(given.path()));
  EXPECT_FALSE(demo.MadeFolder());
  EXPECT_EQ(demo.dataDir(), given.path());
  // Having nothing to fill counts as success here.
  EXPECT_TRUE(demo.FillFreshFolder(StorageLocation::InFolder(given.path(), Settings())));
  EXPECT_TRUE(QDir(given.path()).isEmpty());
  demo.RemoveFreshFolder();
  EXPECT_TRUE(QFileInfo::exists(given.path()));
}

}  // namespace
}  // namespace vantuo
