// Load and save of a "user.db" of 10 000 accounts through the account store.
// Prints the median of several runs; the last line is "load_ms L save_ms S".
// A save includes syncing the new file to the disk and renaming it over the old
// one; "seal_ms" is the computing part alone (record text, cipher, no disk).

#include "storage/list_stores.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace vantuo;

constexpr int kAccounts = 10000;
constexpr int kRuns = 15;

AccountList MakeAccounts() {
  AccountList accounts;
  for (int i = 0; i < kAccounts; ++i) {
    accounts.Append(QStringLiteral("player%1@example.com").arg(i, 5, 10, QLatin1Char('0')),
                    QStringLiteral("pw:%1-玩家").arg(i * 7919));
  }
  return accounts;
}

double MedianMs(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  QTemporaryDir dir;
  if (!dir.isValid()) return 1;
  const AccountList accounts = MakeAccounts();
  AccountStore writer(StorageLocation{dir.path(), kDefaultTeaDelta});
  AccountStore reader(StorageLocation{dir.path(), kDefaultTeaDelta});
  writer.Replace(accounts);

  std::vector<double> saves;
  std::vector<double> loads;
  std::vector<double> seals;
  QElapsedTimer timer;
  for (int run = 0; run < kRuns; ++run) {
    timer.start();
    const auto sealed = SealContainer(AccountRecords(accounts), kListFileLayout, kDefaultTeaDelta,
                                      RandomHeader(kListFileLayout));
    seals.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    if (!sealed) return 1;
    timer.start();
    const StorageResult saved = SaveAccounts(writer);
    saves.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    timer.start();
    const StorageResult loaded = LoadAccounts(reader);
    loads.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    if (saved != StorageResult::Done || loaded != StorageResult::Done || reader.Snapshot() != accounts) {
      std::fprintf(stderr, "run %d: save %d load %d, list differs\n", run, static_cast<int>(saved), static_cast<int>(loaded));
      return 1;
    }
  }
  std::printf("accounts %d file_bytes %lld runs %d (median)\n", kAccounts,
              static_cast<long long>(QFileInfo(writer.path()).size()), kRuns);
  std::printf("seal_ms %.2f\n", MedianMs(seals));
  std::printf("load_min_ms %.2f save_min_ms %.2f\n", *std::min_element(loads.begin(), loads.end()),
              *std::min_element(saves.begin(), saves.end()));
  std::printf("load_ms %.2f save_ms %.2f\n", MedianMs(loads), MedianMs(saves));
  return 0;
}
