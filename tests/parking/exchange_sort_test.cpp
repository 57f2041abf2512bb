/*
 * Checks ExchangeSortOrder and ExchangeSortDescending, using a plain double loop of exchanges as
 * the reference. Fixed cases first pin both the function and the reference to written-out orders,
 * then random lists compare the two with each other. The order among equal keys matters most,
 * because a stable sort would give a different one.
 */
#include "games/parking/exchange_sort.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

namespace vantuo {
namespace {

std::string Shown(const QVector<qint64>& keys) { return ::testing::PrintToString(std::vector<qint64>(keys.begin(), keys.end())); }

// The exchanges as written, on the indices.
QVector<qsizetype> ExchangesAsWritten(const QVector<qint64>& keys) {
  QVector<qsizetype> order(keys.size());
  std::iota(order.begin(), order.end(), 0);
  for (qsizetype i = 0; i + 1 < order.size(); ++i) {
    for (qsizetype k = order.size() - 1; k > i; --k) {
      // Only a strictly smaller key gives way. With keys 5, 5, 7 the first pass swaps positions 0
      // and 2, giving 2, 1, 0; the 5 and 5 then compared are a tie and stay put.
      if (keys[order[i]] < keys[order[k]]) std::swap(order[i], order[k]);
    }
  }
  return order;
}

TEST(ExchangeSort, KnownOrders) {
  struct Case {
    QVector<qint64> keys;
    QVector<qsizetype> order;
  };
  const Case cases[] = {
      {{}, {}},
      {{4}, {0}},
      {{5, 5, 7}, {2, 1, 0}},  // A, B, C with 5, 5, 7 end as C, B, A
      {{1, 1, 1}, {0, 1, 2}},
      {{0, 2, 0, 2, 0, 2, 0}, {5, 1, 3, 2, 4, 0, 6}},
      {{3, 2, 1}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExchangeSortOrder(c.keys), c.order) << Shown(c.keys);
    EXPECT_EQ(ExchangesAsWritten(c.keys), c.order);
  }
}

// Thousands of random lists, short and long, with few and with many equal keys:
// the same order as the exchanges themselves.
TEST(ExchangeSort, SameOrderAsTheExchangesOnRandomLists) {
  // The fixed seed makes a failing round come back on the next run.
  QRandomGenerator random(20240611);
  for (int round = 0; round < 6000; ++round) {
    const qsizetype size = round < 5000 ? random.bounded(1, 16) : random.bounded(16, 400);
    // bounded() excludes its upper end, so every third round draws from at most 3 distinct keys,
    // which forces many ties.
    const int distinct = random.bounded(1, round % 3 == 0 ? 4 : 40);
    QVector<qint64> keys;
    for (qsizetype i = 0; i < size; ++i) keys.append(random.bounded(distinct) - distinct / 2);
    ASSERT_EQ(ExchangeSortOrder(keys), ExchangesAsWritten(keys)) << Shown(keys);
  }
}

TEST(ExchangeSort, ItemsAndKeysMoveTogether) {
  QVector<QString> items{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  QVector<qint64> keys{5, 5, 7};
  ExchangeSortDescending(items, keys);
  EXPECT_EQ(items, (QVector<QString>{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
  EXPECT_EQ(keys, (QVector<qint64>{7, 5, 5}));
}

}  // namespace
}  // namespace vantuo
