#pragma once

// The notice queue in history.sqlite: one row per notice and channel until
// that channel has delivered it, refused it or given up on it. Shared by every
// program on the data folder: a row being sent is marked (sending_until), so
// two delivery workers never send one row twice, and the once-an-hour limit
// of the account failure notices is read from the deliveries kept beside
// (notice_sends), whichever program made them. Works on one connection of
// the calling thread.

#include "run/notice.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <optional>

namespace vantuo {

// At most one delivered failure notice per channel, event and account in
// this many seconds.
inline constexpr qint64 kNoticeWindowSeconds = 60 * 60;
// A notice not delivered this long after it was queued is given up.
inline constexpr qint64 kNoticeGiveUpSeconds = 24 * 60 * 60;

struct QueuedNotice {
  qint64 id = 0;
  Notice notice;
  int attempts = 0;  // failed ones before this
  qint64 queuedAt = 0;
};

enum class RetryOutcome { Later, GivenUp, Failed };

class NoticeQueue {
 public:
  explicit NoticeQueue(QSqlDatabase& db) : db_(db) {}

  bool Add(const QString& channel, const Notice& notice, qint64 now);

  // The oldest row of channel due at now, marked as being sent until now +
  // leaseSeconds. A failure notice whose channel delivered the same event
  // and account within the hour before it is dropped unsent; one whose twin
  // another worker is sending right now waits a little.
  std::optional<QueuedNotice> TakeDue(const QString& channel, qint64 now, qint64 leaseSeconds);
  // When channel's next row falls due; nothing when it has none (or the file fails).
  std::optional<qint64> NextDue(const QString& channel);

  // The row is gone; its notice's time is noted for the once-an-hour limit
  // (the window runs from the time the notice arose, not from its delivery).
  bool Delivered(const QString& channel, const QueuedNotice& row);
  // The row is gone (a refusal: it will never be delivered as configured).
  bool Remove(const QueuedNotice& row);
  // The row is due again after the next wait of intervals (the last one
  // repeats), or gone when it has waited a day.
  RetryOutcome Failed(const QueuedNotice& row, qint64 now, const QVector<int>& intervals);
  // The row is due again at once, its attempt not counted (its sending was
  // cut short by the program ending).
  bool Release(const QueuedNotice& row);

 private:
  bool DeliveredWithinWindow(const QString& channel, const Notice& notice);
  bool TwinBeingSent(const QString& channel, const QueuedNotice& row, qint64 now);
  bool Exec(const QString& statement, const QVariantList& values);

  QSqlDatabase& db_;
};

}  // namespace vantuo
