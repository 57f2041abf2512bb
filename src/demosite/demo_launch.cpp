#include "demosite/demo_launch.h"

#include "storage/list_stores.h"

namespace vantuo {

namespace {

demo::DemoOptions LaunchOptions() {
  demo::DemoOptions options;
  options.seed = DemoLaunch::kSeed;
  options.accountCount = DemoLaunch::kAccounts;
  return options;
}

}  // namespace

DemoLaunch::DemoLaunch() : site_(LaunchOptions()) {}

DemoLaunch::~DemoLaunch() = default;

bool DemoLaunch::Start(const QString& dataDir) {
  // Comes first, so a site that cannot start leaves no temporary folder behind.
  if (!site_.Start()) return false;
  dataDir_ = dataDir;
  if (dataDir_.isEmpty()) {
    freshFolder_ = std::make_unique<QTemporaryDir>();
    if (!freshFolder_->isValid()) return false;
    dataDir_ = freshFolder_->path();
  }
  return true;
}

bool DemoLaunch::FillFreshFolder(const StorageLocation& location) const {
  if (!freshFolder_) return true;
  AccountList list;
  for (const demo::DemoAccount& account : site_.Accounts()) list.Append(account.email, account.password);
  return AccountStore(location).Save(list) == StorageResult::Done;
}

void DemoLaunch::RemoveFreshFolder() {
  // Deletes the folder on disk but keeps the object, so MadeFolder stays true and dataDir still
  // names the removed path.
  if (freshFolder_) freshFolder_->remove();
}

}  // namespace vantuo
