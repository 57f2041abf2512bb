// Feeds arbitrary pages and replies to the parking page readers (the first byte
// chooses which, the rest is the page), and the bytes as numbers to the
// exchange sort. Besides crashes, memory errors and
// hangs it stops on broken promises:
//   - each reader reports one of its own status numbers;
//   - a ready state has movable cars and friends, sorted highest first;
//   - the exchange sort's order is the order the exchanges as written leave
//     (on short lists, where those are cheap).

#include "games/parking/exchange_sort.h"
#include "games/parking/parking_readers.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace {

using namespace vantuo;

constexpr qint64 kNow = 1'700'000'000;
constexpr int kScriptTimeoutMs = 200;  // a page script that never ends must not stall the run

void Require(bool condition) {
  if (!condition) std::abort();
}

QVector<qsizetype> ExchangesAsWritten(const QVector<qint64>& keys) {
  QVector<qsizetype> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  for (qsizetype i = 0; i + 1 < order.size(); ++i) {
    for (qsizetype k = order.size() - 1; k > i; --k) {
      if (keys[order[i]] < keys[order[k]]) std::swap(order[i], order[k]);
    }
  }
  return order;
}

void CheckSort(const uint8_t* data, size_t size) {
  QVector<qint64> keys;
  for (size_t i = 0; i < size && i < 300; ++i) keys.append(data[i] % 8);
  Require(ExchangeSortOrder(keys) == ExchangesAsWritten(keys));
}

// One reader per input (the first byte chooses), so that a page script is
// run at most once per input: a fresh script engine is the slow part.
void CheckReader(uint8_t choice, const QString& page) {
  ParkingState state;
  switch (choice % 4) {
    case 0: {
      if (ReadParkingStateFromPage(page, state, kNow, kScriptTimeoutMs) == HomeRead::Ready) {
        Require(!state.movableCars.isEmpty() && !state.parkingFriends.isEmpty());
        for (qsizetype i = 1; i < state.parkingFriends.size(); ++i) {
          Require(WholeNumber(state.parkingFriends[i - 1].scenemoney) >=
                  WholeNumber(state.parkingFriends[i].scenemoney));
        }
      }
      break;
    }
    case 1: {
      const FriendLotRead lot = ReadFriendLotFromReply(page, state);
      if (lot != FriendLotRead::Failed) Require((lot == FriendLotRead::FreeSpace) == !state.freeSpaces.isEmpty());
      break;
    }
    case 2:
      ReadOwnLotFromPage(page, state, kScriptTimeoutMs);
      break;
    default:
      ReadMyCarsFromPage(page, state, kScriptTimeoutMs);
      break;
  }
  Require(ReadParkingStateFromPage(std::nullopt, state, kNow, kScriptTimeoutMs) == HomeRead::Unreadable);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication application(*argc, *argv);  // the script engine wants one
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckSort(data, size);
  if (size == 0) return 0;
  CheckReader(data[0], QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)));
  return 0;
}
