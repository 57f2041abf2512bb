#pragma once

// The daily digest (notify/daily_digest, at notify/digest_time local time):
// per account, the day's runs, failures, money gained and the latest cash,
// read from the run history on a worker and queued for the notice channels,
// so that neither the runs nor the event loop wait for it.

#include "history/history_store.h"
#include "platform/settings.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QTime>
#include <QTimer>

#include <optional>

class QThread;

namespace vantuo {

struct DigestLine {
  QString email;
  int runs = 0;      // turns of the main pass that ended in the day
  int failures = 0;  // of those, the ones that failed or whose log-in failed
  qint64 gained = 0;
  std::optional<qint64> cash;  // the latest read, of the day
};

// The accounts with a turn that ended from dayStart to now, by e-mail.
// Nothing when the read failed.
std::optional<QVector<DigestLine>> ReadDigest(QSqlDatabase& db, qint64 dayStart, qint64 now);

// "每日汇总 2027-01-04" with a line per account; time: when it is sent.
Notice DailyDigestNotice(const QVector<DigestLine>& lines, const QDate& day, qint64 time);

// The digest of the local day of now, read through the store (on the calling
// thread); nothing when the history cannot be read.
std::optional<Notice> TodaysDigest(HistoryStore& store, const QDateTime& now);

// notify/digest_time as "HH:mm"; nothing when it is no such time.
std::optional<QTime> DigestTime(const Settings& settings);

// The first moment after now whose local time is at.
QDateTime NextDigestAt(const QDateTime& now, const QTime& at);

// Arms a timer for the next digest time and, at it, reads the digest on a
// worker and hands it to delivery (the notice queue); then arms the next.
// Lives on a thread with an event loop.
class DailyDigest final : public QObject {
 public:
  DailyDigest(HistoryStore& store, NoticeSink& delivery, QTime at, QObject* parent = nullptr);
  ~DailyDigest() override;  // waits for a digest under way

  QDateTime nextAt() const { return nextAt_; }

 private:
  void Arm();
  void SendNow();

  HistoryStore& store_;
  NoticeSink& delivery_;
  const QTime at_;
  QTimer timer_;
  QDateTime nextAt_;
  QThread* worker_ = nullptr;
};

}  // namespace vantuo
