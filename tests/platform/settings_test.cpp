#include "platform/settings.h"
#include "session/site_session.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vantuo {
namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(SettingsTable, ChecksKeysNumbersAndRanges) {
  struct Case {
    const char* key;
    const char* value;
    SettingCheck check;
  };
  const Case cases[] = {
      {"site/root", "http://127.0.0.1:8080", SettingCheck::Valid},
      {"site/root", "", SettingCheck::Valid},  // text: anything, empty is "off"
      {"site/nope", "1", SettingCheck::UnknownKey},
      {"Site/root", "x", SettingCheck::UnknownKey},
      {"", "1", SettingCheck::UnknownKey},
      {"site/request_timeout_ms", "2000", SettingCheck::Valid},
      {"site/request_timeout_ms", " 2000 ", SettingCheck::Valid},
      {"site/request_timeout_ms", "1", SettingCheck::Valid},
      {"site/request_timeout_ms", "0", SettingCheck::OutOfRange},
      {"site/request_timeout_ms", "-5", SettingCheck::OutOfRange},
      {"site/request_timeout_ms", "2147483648", SettingCheck::OutOfRange},
      {"site/request_timeout_ms", "abc", SettingCheck::NotANumber},
      {"site/request_timeout_ms", "", SettingCheck::NotANumber},
      {"site/request_timeout_ms", "12ms", SettingCheck::NotANumber},
      {"site/request_timeout_ms", "1 2", SettingCheck::NotANumber},
      {"site/request_timeout_ms", "1.5", SettingCheck::NotANumber},
      {"site/request_timeout_ms", "0x10", SettingCheck::Valid},
      {"site/connect_timeout_ms", "0", SettingCheck::OutOfRange},
      {"script/timeout_ms", "0", SettingCheck::OutOfRange},
      {"site/max_reply_bytes", "4194304", SettingCheck::Valid},
      {"site/max_reply_bytes", "65536", SettingCheck::Valid},
      {"site/max_reply_bytes", "4194305", SettingCheck::OutOfRange},
      {"site/max_reply_bytes", "16777216", SettingCheck::OutOfRange},
      {"site/max_reply_bytes", "65535", SettingCheck::OutOfRange},
      {"site/max_reply_bytes", "0", SettingCheck::OutOfRange},
      {"storage/delta", "0x9E3779B9", SettingCheck::Valid},
      {"storage/delta", "0", SettingCheck::Valid},
      {"storage/delta", "4294967295", SettingCheck::Valid},
      {"storage/delta", "0x100000000", SettingCheck::OutOfRange},
      {"storage/delta", "-1", SettingCheck::OutOfRange},
      {"storage/delta", "0xZZ", SettingCheck::NotANumber},
      {"storage/delta", "99999999999999999999999", SettingCheck::NotANumber},
      {"log/keep_days", "1", SettingCheck::Valid},
      {"log/keep_days", "0", SettingCheck::OutOfRange},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckSetting(S(c.key), S(c.value)), c.check) << c.key << "=" << c.value;
}

// A default is the fallback for a bad value, so one outside its own range would defeat the check.
TEST(SettingsTable, EveryNumberDefaultLiesInItsRange) {
  for (const SettingEntry& entry : KnownSettings()) {
    if (entry.kind == SettingKind::Text) continue;
    EXPECT_EQ(CheckSetting(entry.key, entry.defaultValue), SettingCheck::Valid) << entry.key.toStdString();
  }
}

// A value out of its range in the file is no value: the default stands.
TEST(Settings, NumbersOutOfRangeOrMalformedGiveTheDefault) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(S("vantuo.ini"));
  QFile file(ini);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[site]\nrequest_timeout_ms=0\nmax_reply_bytes=1000\nconnect_timeout_ms=soon\n"
             "[storage]\ndelta=0x123456789\n");
  file.close();
  Settings settings(ini);
  EXPECT_EQ(settings.Number(keys::kRequestTimeoutMs), 120000);
  EXPECT_EQ(settings.Number(keys::kMaxReplyBytes), 4194304);
  EXPECT_EQ(settings.Number(keys::kConnectTimeoutMs), 15000);
  EXPECT_EQ(settings.Unsigned(keys::kStorageDelta), 0x9E3779B9u);
  settings.Override(S("site/request_timeout_ms=2000"));
  EXPECT_EQ(settings.Number(keys::kRequestTimeoutMs), 2000);
}

TEST(Settings, ClientSettingsCarryTheBounds) {
  Settings settings;
  const ClientSettings defaults = ReadClientSettings(settings);
  EXPECT_EQ(defaults.requestTimeoutMs, 120000);
  EXPECT_EQ(defaults.maxReplyBytes, 4194304);
  EXPECT_EQ(defaults.maxReplyBytes, ClientSettings{}.maxReplyBytes);
  EXPECT_EQ(defaults.connectTimeoutMs, 15000);
  settings.Override(S("site/request_timeout_ms=2000"));
  settings.Override(S("site/max_reply_bytes=65536"));
  settings.Override(S("site/root= http://127.0.0.1:9 "));
  const ClientSettings given = ReadClientSettings(settings);
  EXPECT_EQ(given.requestTimeoutMs, 2000);
  EXPECT_EQ(given.maxReplyBytes, 65536);
  EXPECT_EQ(given.siteRoot, S("http://127.0.0.1:9"));
  EXPECT_EQ(given.connectTimeoutMs, 2000);  // within the whole request's bound
}

TEST(DataFolder, States) {
  QTemporaryDir dir;
  EXPECT_EQ(DataFolderState(dir.path()), FolderState::Usable);
  // A path that does not exist is judged by what lies above it: Missing below a writable folder,
  // Unusable below a plain file or a locked folder.
  EXPECT_EQ(DataFolderState(dir.filePath(S("new/deeper"))), FolderState::Missing);
  QFile file(dir.filePath(S("file")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(DataFolderState(file.fileName()), FolderState::Unusable);
  EXPECT_EQ(DataFolderState(dir.filePath(S("file/below"))), FolderState::Unusable);
  if (::geteuid() != 0) {  // permissions stop everyone but root
    const QString locked = dir.filePath(S("locked"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(S("locked")));
    QFile::setPermissions(locked, QFileDevice::Permissions());
    EXPECT_EQ(DataFolderState(locked), FolderState::Unusable);
    EXPECT_EQ(DataFolderState(locked + S("/inner")), FolderState::Unusable);
    // Gives the owner access again, so that the temporary folder can be cleaned up.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

TEST(DataFolder, MadeFoldersAreRemovedOnlyWhileEmpty) {
  QTemporaryDir dir;
  const QString deeper = dir.filePath(S("a/b/c"));
  // Must be asked before the folders are made; afterwards the answer is empty.
  EXPECT_EQ(FirstMissingFolder(deeper), dir.filePath(S("a")));
  ASSERT_TRUE(EnsureOwnerOnlyFolder(deeper));
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_EQ(QFile::permissions(deeper) & others, QFileDevice::Permissions());
  EXPECT_TRUE(FirstMissingFolder(deeper).isEmpty());
  // Removes c, then b, then a: the bound itself goes too, but nothing above it.
  RemoveEmptyFoldersUpTo(deeper, dir.filePath(S("a")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(S("a"))));
  EXPECT_TRUE(QFileInfo::exists(dir.path()));

  ASSERT_TRUE(EnsureOwnerOnlyFolder(deeper));
  QFile kept(dir.filePath(S("a/b/kept")));
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
  kept.close();
  // Only c goes this time: b holds a file, which stops the climb and keeps a as well.
  RemoveEmptyFoldersUpTo(deeper, dir.filePath(S("a")));
  EXPECT_FALSE(QFileInfo::exists(deeper));
  EXPECT_TRUE(kept.exists());
}

}  // namespace
}  // namespace vantuo
