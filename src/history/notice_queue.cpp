#include "history/notice_queue.h"

#include "run/run_record.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QVariant>

namespace vantuo {
namespace {

// A failure notice whose twin is being sent elsewhere looks again this much later.
constexpr qint64 kTwinWaitSeconds = 5;

const QString kRowColumns =
    QStringLiteral("id, event, account, kind, time, reason, attempts, queued_at, details, figures");

// Qt binds a null QString as NULL; the columns hold empty text instead.
QString NotNull(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// A run summary's figures as the figures column holds them; empty for none.
QString FiguresText(const std::optional<RunSummary>& run) {
  if (!run) return QStringLiteral("");
  QJsonObject figures{{QStringLiteral("kind"), RunKindName(run->kind)},
                      {QStringLiteral("outcome"), RunOutcomeName(run->outcome)},
                      {QStringLiteral("accounts"), run->accountsServed},
                      {QStringLiteral("failed"), run->loginsFailed},
                      {QStringLiteral("requests"), static_cast<double>(run->requestsSent)},
                      {QStringLiteral("duration_ms"), static_cast<double>(run->durationMs)}};
  if (run->moneyGained) figures.insert(QStringLiteral("gained"), static_cast<double>(*run->moneyGained));
  return QString::fromUtf8(QJsonDocument(figures).toJson(QJsonDocument::Compact));
}

std::optional<RunSummary> RunFiguresOf(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  const QJsonObject figures = QJsonDocument::fromJson(text.toUtf8()).object();
  const std::optional<RunKind> kind = RunKindOfName(figures.value(QStringLiteral("kind")).toString());
  if (!kind) return std::nullopt;
  RunSummary run;
  run.kind = *kind;
  for (const RunOutcome outcome : {RunOutcome::Finished, RunOutcome::Stopped, RunOutcome::Failed}) {
    if (RunOutcomeName(outcome) == figures.value(QStringLiteral("outcome")).toString()) run.outcome = outcome;
  }
  run.accountsServed = figures.value(QStringLiteral("accounts")).toInt();
  run.loginsFailed = figures.value(QStringLiteral("failed")).toInt();
  run.requestsSent = static_cast<qint64>(figures.value(QStringLiteral("requests")).toDouble());
  run.durationMs = static_cast<qint64>(figures.value(QStringLiteral("duration_ms")).toDouble());
  if (figures.contains(QStringLiteral("gained"))) {
    run.moneyGained = static_cast<qint64>(figures.value(QStringLiteral("gained")).toDouble());
  }
  return run;
}

std::optional<QueuedNotice> RowOf(const QSqlQuery& query) {
  const std::optional<NoticeEvent> event = NoticeEventOfName(query.value(1).toString());
  if (!event) return std::nullopt;
  QueuedNotice row;
  row.id = query.value(0).toLongLong();
  row.notice.event = *event;
  row.notice.account = query.value(2).toString();
  row.notice.kind = RunKindOfName(query.value(3).toString());
  row.notice.time = query.value(4).toLongLong();
  row.notice.reason = query.value(5).toString();
  row.attempts = query.value(6).toInt();
  row.queuedAt = query.value(7).toLongLong();
  row.notice.details = query.value(8).toString();
  row.notice.run = RunFiguresOf(query.value(9).toString());
  return row;
}

// BEGIN IMMEDIATE ... COMMIT around one claim, so that two programs never
// take one row; rolled back unless committed.
class WriteTransaction {
 public:
  explicit WriteTransaction(QSqlDatabase& db) : db_(db) {
    QSqlQuery query(db_);
    open_ = query.exec(QStringLiteral("BEGIN IMMEDIATE"));
  }
  ~WriteTransaction() {
    if (!open_) return;
    QSqlQuery query(db_);
    query.exec(QStringLiteral("ROLLBACK"));
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  bool open() const { return open_; }
  bool Commit() {
    QSqlQuery query(db_);
    if (!open_ || !query.exec(QStringLiteral("COMMIT"))) return false;
    open_ = false;
    return true;
  }

 private:
  QSqlDatabase& db_;
  bool open_ = false;
};

}  // namespace

bool NoticeQueue::Exec(const QString& statement, const QVariantList& values) {
  QSqlQuery query(db_);
  if (!query.prepare(statement)) return false;
  for (qsizetype i = 0; i < values.size(); ++i) query.bindValue(static_cast<int>(i), values.at(i));
  return query.exec();
}

bool NoticeQueue::Add(const QString& channel, const Notice& notice, qint64 now) {
  return Exec(QStringLiteral("INSERT INTO notice_queue (channel, event, account, kind, time, reason, queued_at, due_at,"
                             " details, figures) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              {channel, NoticeEventName(notice.event), NotNull(notice.account),
               NotNull(notice.kind ? RunKindName(*notice.kind) : QString()), notice.time, NotNull(notice.reason), now,
               now, NotNull(notice.details), FiguresText(notice.run)});
}

bool NoticeQueue::DeliveredWithinWindow(const QString& channel, const Notice& notice) {
  QSqlQuery query(db_);
  query.prepare(QStringLiteral("SELECT 1 FROM notice_sends WHERE channel = ? AND event = ? AND account = ?"
                               " AND sent_at > ?"));
  query.bindValue(0, channel);
  query.bindValue(1, NoticeEventName(notice.event));
  query.bindValue(2, NotNull(notice.account));
  query.bindValue(3, notice.time - kNoticeWindowSeconds);
  return query.exec() && query.next();
}

bool NoticeQueue::TwinBeingSent(const QString& channel, const QueuedNotice& row, qint64 now) {
  QSqlQuery query(db_);
  query.prepare(QStringLiteral("SELECT 1 FROM notice_queue WHERE channel = ? AND event = ? AND account = ?"
                               " AND id <> ? AND sending_until > ?"));
  query.bindValue(0, channel);
  query.bindValue(1, NoticeEventName(row.notice.event));
  query.bindValue(2, NotNull(row.notice.account));
  query.bindValue(3, row.id);
  query.bindValue(4, now);
  return query.exec() && query.next();
}

std::optional<QueuedNotice> NoticeQueue::TakeDue(const QString& channel, qint64 now, qint64 leaseSeconds) {
  for (;;) {
    WriteTransaction transaction(db_);
    if (!transaction.open()) return std::nullopt;
    QSqlQuery query(db_);
    query.prepare(QStringLiteral("SELECT ") + kRowColumns +
                  QStringLiteral(" FROM notice_queue WHERE channel = ? AND due_at <= ? AND sending_until <= ?"
                                 " ORDER BY due_at, id LIMIT 1"));
    query.bindValue(0, channel);
    query.bindValue(1, now);
    query.bindValue(2, now);
    if (!query.exec() || !query.next()) return std::nullopt;
    const qint64 id = query.value(0).toLongLong();
    const std::optional<QueuedNotice> row = RowOf(query);
    query.finish();
    if (!row) {  // a later program's event: not ours to send
      if (!Exec(QStringLiteral("DELETE FROM notice_queue WHERE id = ?"), {id}) || !transaction.Commit()) {
        return std::nullopt;
      }
      continue;
    }
    if (IsAccountNotice(row->notice.event)) {
      if (DeliveredWithinWindow(channel, row->notice)) {
        if (!Exec(QStringLiteral("DELETE FROM notice_queue WHERE id = ?"), {id}) || !transaction.Commit()) {
          return std::nullopt;
        }
        continue;
      }
      if (TwinBeingSent(channel, *row, now)) {
        if (!Exec(QStringLiteral("UPDATE notice_queue SET due_at = ? WHERE id = ?"), {now + kTwinWaitSeconds, id}) ||
            !transaction.Commit()) {
          return std::nullopt;
        }
        continue;
      }
    }
    if (!Exec(QStringLiteral("UPDATE notice_queue SET sending_until = ? WHERE id = ?"), {now + leaseSeconds, id}) ||
        !transaction.Commit()) {
      return std::nullopt;
    }
    return row;
  }
}

std::optional<qint64> NoticeQueue::NextDue(const QString& channel) {
  QSqlQuery query(db_);
  query.prepare(QStringLiteral("SELECT MIN(MAX(due_at, sending_until)) FROM notice_queue WHERE channel = ?"));
  query.bindValue(0, channel);
  if (!query.exec() || !query.next() || query.value(0).isNull()) return std::nullopt;
  return query.value(0).toLongLong();
}

bool NoticeQueue::Delivered(const QString& channel, const QueuedNotice& row) {
  WriteTransaction transaction(db_);
  return transaction.open() && Exec(QStringLiteral("DELETE FROM notice_queue WHERE id = ?"), {row.id}) &&
         Exec(QStringLiteral("INSERT INTO notice_sends (channel, event, account, sent_at) VALUES (?, ?, ?, ?)"
                             " ON CONFLICT (channel, event, account)"
                             " DO UPDATE SET sent_at = MAX(sent_at, excluded.sent_at)"),
              {channel, NoticeEventName(row.notice.event), NotNull(row.notice.account), row.notice.time}) &&
         transaction.Commit();
}

bool NoticeQueue::Remove(const QueuedNotice& row) {
  return Exec(QStringLiteral("DELETE FROM notice_queue WHERE id = ?"), {row.id});
}

RetryOutcome NoticeQueue::Failed(const QueuedNotice& row, qint64 now, const QVector<int>& intervals) {
  if (now - row.queuedAt >= kNoticeGiveUpSeconds) return Remove(row) ? RetryOutcome::GivenUp : RetryOutcome::Failed;
  const qsizetype index = std::min<qsizetype>(row.attempts, intervals.size() - 1);
  const qint64 wait = intervals.isEmpty() ? 60 : intervals.at(index);
  return Exec(QStringLiteral("UPDATE notice_queue SET attempts = attempts + 1, due_at = ?, sending_until = 0"
                             " WHERE id = ?"),
              {now + wait, row.id})
             ? RetryOutcome::Later
             : RetryOutcome::Failed;
}

bool NoticeQueue::Release(const QueuedNotice& row) {
  return Exec(QStringLiteral("UPDATE notice_queue SET sending_until = 0 WHERE id = ?"), {row.id});
}

}  // namespace vantuo
