#pragma once

// The exchange sort the parking readers order cars and friends by, in
// O(n log n) time.

#include <QVector>

#include <utility>

namespace vantuo {

// The order this exchange sort leaves, as the original indices, first to last:
//   for i from the first position to the second-to-last,
//     for k from the last position down to i + 1,
//       when key(i) < key(k), exchange the entries at i and k.
// Highest key first; entries with equal keys end in the order those exchanges
// leave them, which is neither their page order nor its reverse. Run as
// written the exchanges cost n² / 2 comparisons, and a hostile page may list
// hundreds of thousands of entries; this finds the same order group by group
// of equal keys, from what the exchanges do to each group as a whole.
QVector<qsizetype> ExchangeSortOrder(const QVector<qint64>& keys);

// Puts items (and keys) in that order.
template <typename T>
void ExchangeSortDescending(QVector<T>& items, QVector<qint64>& keys) {
  const QVector<qsizetype> order = ExchangeSortOrder(keys);
  QVector<T> sortedItems;
  QVector<qint64> sortedKeys;
  sortedItems.reserve(items.size());
  sortedKeys.reserve(keys.size());
  for (const qsizetype index : order) {
    sortedItems.append(std::move(items[index]));
    sortedKeys.append(keys[index]);
  }
  items = std::move(sortedItems);
  keys = std::move(sortedKeys);
}

}  // namespace vantuo
