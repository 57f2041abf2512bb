// What a killed save leaves beside the lists, and the modes saves leave.

#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include "stored_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vantuo {
namespace {

using testing::FolderEntries;
using testing::ReadBytes;
using testing::WriteBytes;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kOpenToAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// Group and other bits: what QFile reports beyond the owner's.
QFileDevice::Permissions SharedPart(const QString& path) {
  return QFile::permissions(path) & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

AccountList OneAccount(const char* email) {
  AccountList accounts;
  accounts.Append(S(email), S("secret"));
  return accounts;
}

// What may stand beside user.db, and whether its next save removes it.
enum class Kind { OwnFile, OtherUsersFile, Link, Folder };
struct Entry {
  const char* name;
  Kind kind;
  bool removed;
};

TEST(SaveLeftovers, TheNextSaveRemovesOnlyItsOwnTemporaryFiles) {
  QTemporaryDir dir;
  AccountStore store(StorageLocation{dir.path(), kDefaultTeaDelta});
  ASSERT_EQ(store.Save(OneAccount("removed-later@x.y")), StorageResult::Done);
  const QByteArray oldList = ReadBytes(store.path());

  const bool root = ::geteuid() == 0;
  const Entry entries[] = {
      {"user.db.AbC123", Kind::OwnFile, true},       // a save killed before its rename
      {"user.db.zzzzzz", Kind::OwnFile, true},
      {"user.db.000000", Kind::OwnFile, true},
      {"user.db.AbC12", Kind::OwnFile, false},       // not the pattern: too short
      {"user.db.AbC1234", Kind::OwnFile, false},     // too long
      {"user.db.AbC-12", Kind::OwnFile, false},      // not a letter or digit
      {"user.db.bak", Kind::OwnFile, false},
      {"user.dbXAbC123", Kind::OwnFile, false},
      {"Slave.db.AbC123", Kind::OwnFile, false},     // another list's: its own save's business
      {"xuser.db.AbC123", Kind::OwnFile, false},
      {"user.db.LnK123", Kind::Link, false},         // not a regular file
      {"user.db.DiR123", Kind::Folder, false},
      {"user.db.OtH123", Kind::OtherUsersFile, false},  // not this user's
  };
  for (const Entry& entry : entries) {
    const QString path = dir.filePath(S(entry.name));
    switch (entry.kind) {
      case Kind::OwnFile:
        WriteBytes(path, oldList);
        break;
      case Kind::OtherUsersFile:
        if (!root) continue;  // only root can give a file away
        WriteBytes(path, oldList);
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        break;
      case Kind::Link:
        ASSERT_TRUE(QFile::link(store.path(), path));
        break;
      case Kind::Folder:
        ASSERT_TRUE(QDir(dir.path()).mkdir(S(entry.name)));
        break;
    }
  }

  ASSERT_EQ(store.Save(OneAccount("kept@x.y")), StorageResult::Done);

  const QStringList left = FolderEntries(dir.path());
  for (const Entry& entry : entries) {
    if (entry.kind == Kind::OtherUsersFile && !root) continue;
    EXPECT_EQ(left.contains(S(entry.name)), !entry.removed) << entry.name;
  }
  EXPECT_TRUE(left.contains(S("user.db")));
  AccountStore reader(StorageLocation{dir.path(), kDefaultTeaDelta});
  ASSERT_EQ(reader.Load(), StorageResult::Done);
  EXPECT_EQ(reader.Snapshot(), OneAccount("kept@x.y"));
}

// Each stored file, written once open to all and then saved again.
TEST(SaveModes, AnExistingFileWithWiderModesIsLeftOwnerOnly) {
  QTemporaryDir dir;
  const StorageLocation location{dir.path(), kDefaultTeaDelta};
  ListStores stores(location);
  struct Saved {
    QString path;
    std::function<StorageResult()> save;
  };
  const Saved files[] = {
      {stores.accounts.path(), [&] { return stores.accounts.Save(OneAccount("a@x.y")); }},
      {stores.slaveWhitelist.path(), [&] { return stores.slaveWhitelist.Save({S("1")}); }},
      {stores.bitePriority.path(), [&] { return stores.bitePriority.Save({S("2")}); }},
      {stores.biteRest.path(), [&] { return stores.biteRest.Save({S("3")}); }},
      {stores.biteShield.path(), [&] { return stores.biteShield.Save({{S("4"), {S("5")}}}); }},
      {location.PathOf(kRunSettingsFileName), [&] { return SaveRunSettings(location, RunSettings{}); }},
  };
  for (const Saved& file : files) {
    ASSERT_EQ(file.save(), StorageResult::Done) << file.path.toStdString();
    EXPECT_EQ(SharedPart(file.path), QFileDevice::Permissions()) << file.path.toStdString();  // a new file
    ASSERT_TRUE(QFile::setPermissions(file.path, kOpenToAll));
    ASSERT_NE(SharedPart(file.path), QFileDevice::Permissions());
    ASSERT_EQ(file.save(), StorageResult::Done) << file.path.toStdString();
    EXPECT_EQ(SharedPart(file.path), QFileDevice::Permissions()) << file.path.toStdString();
    EXPECT_TRUE(QFile::permissions(file.path).testFlags(kOwnerOnly));
  }
}

// While another process saves into the folder, a save waits for it: it may
// not take that save's temporary file for a leftover.
TEST(SaveLeftovers, ASaveWaitsWhileAnotherHoldsTheFolder) {
  QTemporaryDir dir;
  const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  ASSERT_EQ(::flock(folder, LOCK_EX), 0);  // as the other save's lock; an own open of the folder
  AccountStore store(StorageLocation{dir.path(), kDefaultTeaDelta});
  std::atomic<bool> done{false};
  std::thread saver([&] {
    EXPECT_EQ(store.Save(OneAccount("a@x.y")), StorageResult::Done);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(done);
  ::close(folder);
  saver.join();
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace vantuo
