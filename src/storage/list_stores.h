#pragma once

#include "platform/data_file.h"
#include "platform/data_folder_lock.h"
#include "platform/settings.h"
#include "storage/container.h"
#include "storage/records.h"
#include "storage/run_settings.h"

#include <QDir>
#include <QStringList>

#include <exception>
#include <mutex>
#include <utility>

namespace vantuo {

// The five list files. Each format names its file and turns its list into
// record text and back.
struct AccountsFile {
  using List = AccountList;
  static QString FileName() { return QStringLiteral("user.db"); }
  static QString Records(const List& list) { return AccountRecords(list); }
  static List Parse(const QString& text) { return ParseAccountRecords(text); }
};

struct SlaveWhitelistFile {
  using List = FriendIdList;
  static QString FileName() { return QStringLiteral("Slave.db"); }
  static QString Records(const List& list) { return IdRecords(list); }
  static List Parse(const QString& text) { return ParseIdRecords(text); }
};

struct BitePriorityFile {
  using List = FriendIdList;
  static QString FileName() { return QStringLiteral("Bite.db"); }
  static QString Records(const List& list) { return IdRecords(list); }
  static List Parse(const QString& text) { return ParseIdRecords(text); }
};

struct BiteRestFile {
  using List = FriendIdList;
  static QString FileName() { return QStringLiteral("Bite2.db"); }
  static QString Records(const List& list) { return IdRecords(list); }
  static List Parse(const QString& text) { return ParseIdRecords(text); }
};

struct BiteShieldFile {
  using List = BiteShieldGroups;
  static QString FileName() { return QStringLiteral("Bite1.db"); }
  static QString Records(const List& list) { return ShieldRecords(list); }
  static List Parse(const QString& text) { return ParseShieldRecords(text); }
};

// One list file and its list in memory, behind one lock. A load or save holds
// the lock from opening the file until the list is replaced or written; a run
// takes a Snapshot and works on its copy. The front end owns the stores and
// hands references to the runs.
template <typename Format>
class ListStore {
 public:
  using List = typename Format::List;

  explicit ListStore(StorageLocation location) : location_(std::move(location)) {}
  ListStore(const ListStore&) = delete;
  ListStore& operator=(const ListStore&) = delete;

  // StorageResult::Done and the list replaced, or StorageResult::NoFile / StorageResult::Failed and
  // the list as it was.
  StorageResult Load() {
    std::lock_guard guard(lock_);
    try {
      const ContainerText read = ReadContainerFile(path(), kListFileLayout, location_.delta);
      if (read.status == StorageResult::Done) list_ = Format::Parse(read.text);
      return read.status;
    } catch (const std::exception&) {  // out of memory: a failed load like any other
      return StorageResult::Failed;
    }
  }

  // Writes the list; StorageResult::Done, or StorageResult::Failed with the old file unchanged.
  StorageResult Save() {
    std::lock_guard guard(lock_);
    return WriteLocked();
  }

  // Replaces the list and writes it under one hold of the lock (an editor closing).
  StorageResult Save(List list) {
    std::lock_guard guard(lock_);
    list_ = std::move(list);
    return WriteLocked();
  }

  List Snapshot() const {
    std::lock_guard guard(lock_);
    return list_;
  }

  void Replace(List list) {
    std::lock_guard guard(lock_);
    list_ = std::move(list);
  }

  // Runs change(list) under the lock and returns what it returns.
  template <typename Change>
  auto Edit(Change&& change) {
    std::lock_guard guard(lock_);
    return std::forward<Change>(change)(list_);
  }

  QString path() const { return location_.PathOf(Format::FileName()); }

 private:
  StorageResult WriteLocked() const {
    try {
      return WriteContainerFile(path(), kListFileLayout, location_.delta, Format::Records(list_));
    } catch (const std::exception&) {
      return StorageResult::Failed;
    }
  }

  const StorageLocation location_;
  mutable std::mutex lock_;
  List list_;
};

using AccountStore = ListStore<AccountsFile>;
using SlaveWhitelistStore = ListStore<SlaveWhitelistFile>;
using BitePriorityStore = ListStore<BitePriorityFile>;
using BiteRestStore = ListStore<BiteRestFile>;
using BiteShieldStore = ListStore<BiteShieldFile>;

// The five stores of one data folder, as the front end owns them.
struct ListStores {
  explicit ListStores(const StorageLocation& location)
      : accounts(location), slaveWhitelist(location), bitePriority(location), biteRest(location),
        biteShield(location) {}

  AccountStore accounts;
  SlaveWhitelistStore slaveWhitelist;
  BitePriorityStore bitePriority;
  BiteRestStore biteRest;
  BiteShieldStore biteShield;
};

// Every stored file a data folder may hold: the five lists and the saved run
// settings.
inline QStringList StoredFileNames() {
  return {AccountsFile::FileName(),    SlaveWhitelistFile::FileName(), BitePriorityFile::FileName(),
          BiteRestFile::FileName(),    BiteShieldFile::FileName(),     kRunSettingsFileName};
}

// The first of the stored files, the settings file and the lock of folder
// that is there but is not a regular file (a link, a FIFO, a directory); empty when
// there is none. Such a folder is not used.
inline QString FirstRefusedDataFile(const QString& folder) {
  const QDir dir(folder);
  for (const QString& name : StoredFileNames() + QStringList{kSettingsFileName, kDataFolderLockName}) {
    if (LookAtDataFile(dir.filePath(name)).kind == DataFileKind::NotRegular) return dir.filePath(name);
  }
  return {};
}

// The load and save operations by their usual names.
inline StorageResult LoadAccounts(AccountStore& store) { return store.Load(); }
inline StorageResult SaveAccounts(AccountStore& store) { return store.Save(); }
inline StorageResult LoadSlaveWhitelist(SlaveWhitelistStore& store) { return store.Load(); }
inline StorageResult SaveSlaveWhitelist(SlaveWhitelistStore& store) { return store.Save(); }
inline StorageResult LoadBitePriorityList(BitePriorityStore& store) { return store.Load(); }
inline StorageResult SaveBitePriorityList(BitePriorityStore& store) { return store.Save(); }
inline StorageResult LoadBiteRestList(BiteRestStore& store) { return store.Load(); }
inline StorageResult SaveBiteRestList(BiteRestStore& store) { return store.Save(); }
inline StorageResult LoadBiteShieldGroups(BiteShieldStore& store) { return store.Load(); }
inline StorageResult SaveBiteShieldGroups(BiteShieldStore& store) { return store.Save(); }

}  // namespace vantuo
