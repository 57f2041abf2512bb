#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include "stored_files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <functional>
#include <thread>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>

namespace vantuo {
namespace {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Tests run as root, for whom a read-only folder stops nothing. These faults
// hold for root too.

// Every rename of the calling thread fails with EPERM, as in a folder where the
// new file cannot take the old one's place. The filter dies with the thread.
bool RefuseRenamesInThisThread() {
#if defined(__x86_64__)
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
#else
  return false;
#endif
}

// Runs a save on a thread whose renames fail; false when the filter could not be set.
bool SaveWithoutRename(const std::function<StorageResult()>& save, StorageResult& status) {
  bool refused = false;
  std::thread([&] {
    refused = RefuseRenamesInThisThread();
    if (refused) status = save();
  }).join();
  return refused;
}

// Writes beyond 1 KiB fail (EFBIG), as on a full disk, for the whole process
// while it runs.
StorageResult SaveWithFilesCappedAt1KiB(const std::function<StorageResult()>& save) {
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit capped = before;
  capped.rlim_cur = 1024;
  setrlimit(RLIMIT_FSIZE, &capped);
  const StorageResult status = save();
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  return status;
}

AccountList ManyAccounts(const char* prefix) {
  AccountList accounts;
  for (int i = 0; i < 100; ++i) accounts.Append(S(prefix) + QString::number(i) + S("@x.y"), S("pw"));
  return accounts;
}

class SaveFault : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(store_.Save(ManyAccounts("old")), StorageResult::Done);
    oldBytes_ = testing::ReadBytes(store_.path());
    oldEntries_ = testing::FolderEntries(dir_.path());
  }
  // The failed save left the old file byte for byte and nothing beside it, and
  // the old file still loads.
  void ExpectOldFileKept() {
    EXPECT_EQ(testing::ReadBytes(store_.path()), oldBytes_);
    EXPECT_EQ(testing::FolderEntries(dir_.path()), oldEntries_);
    AccountStore reader(StorageLocation{dir_.path(), kDefaultTeaDelta});
    ASSERT_EQ(LoadAccounts(reader), StorageResult::Done);
    EXPECT_EQ(reader.Snapshot(), ManyAccounts("old"));
  }

  QTemporaryDir dir_;
  AccountStore store_{StorageLocation{dir_.path(), kDefaultTeaDelta}};
  QByteArray oldBytes_;
  QStringList oldEntries_;
};

TEST_F(SaveFault, RenameRefusedKeepsTheOldFile) {
  StorageResult status = StorageResult::Failed;
  if (!SaveWithoutRename([&] { return store_.Save(ManyAccounts("new")); }, status)) {
    GTEST_SKIP() << "cannot install a seccomp filter here";
  }
  EXPECT_EQ(status, StorageResult::Failed);
  ExpectOldFileKept();
}

TEST_F(SaveFault, WriteFailingMidwayKeepsTheOldFile) {
  EXPECT_EQ(SaveWithFilesCappedAt1KiB([&] { return store_.Save(ManyAccounts("new")); }), StorageResult::Failed);
  ExpectOldFileKept();
  // The same save goes through once the disk has room again.
  EXPECT_EQ(SaveAccounts(store_), StorageResult::Done);
  AccountStore reader(StorageLocation{dir_.path(), kDefaultTeaDelta});
  ASSERT_EQ(LoadAccounts(reader), StorageResult::Done);
  EXPECT_EQ(reader.Snapshot(), ManyAccounts("new"));
}

TEST_F(SaveFault, RunSettingsKeepTheOldFileToo) {
  const StorageLocation location{dir_.path(), kDefaultTeaDelta};
  RunSettings settings;
  ASSERT_EQ(SaveRunSettings(location, settings), StorageResult::Done);
  const QByteArray before = testing::ReadBytes(location.PathOf(kRunSettingsFileName));
  settings.parking.loopText = S("12");
  StorageResult status = StorageResult::Failed;
  if (!SaveWithoutRename([&] { return SaveRunSettings(location, settings); }, status)) {
    GTEST_SKIP() << "cannot install a seccomp filter here";
  }
  EXPECT_EQ(status, StorageResult::Failed);
  EXPECT_EQ(testing::ReadBytes(location.PathOf(kRunSettingsFileName)), before);
}

}  // namespace
}  // namespace vantuo
