#include "notify/daily_digest.h"

#include "history/history_queries.h"

#include <QThread>

#include <map>

namespace vantuo {

std::optional<QVector<DigestLine>> ReadDigest(QSqlDatabase& db, qint64 dayStart, qint64 now) {
  std::map<QString, DigestLine> byEmail;
  const bool read = ReadTurns(db, dayStart, QString(), [&byEmail, now](const TurnRow& turn) {
    if (turn.endedAt > now) return;
    DigestLine& line = byEmail[turn.email];
    line.email = turn.email;
    line.gained += turn.gained;
    if (!line.cash) line.cash = turn.cashAfter ? turn.cashAfter : turn.cashBefore;  // newest first
    if (turn.pass != 1) return;
    ++line.runs;
    if (turn.outcome == QLatin1String("failed") || turn.outcome == QLatin1String("login-failed")) ++line.failures;
  });
  if (!read) return std::nullopt;
  QVector<DigestLine> lines;
  for (auto& [email, line] : byEmail) lines.append(std::move(line));
  return lines;
}

Notice DailyDigestNotice(const QVector<DigestLine>& lines, const QDate& day, qint64 time) {
  Notice notice;
  notice.event = NoticeEvent::DailyDigest;
  notice.time = time;
  notice.reason = QStringLiteral("每日汇总 ") + day.toString(Qt::ISODate);
  QStringList text;
  for (const DigestLine& line : lines) {
    QString entry = QStringLiteral("%1：运行%2次，失败%3次，盈利%4元").arg(line.email).arg(line.runs).arg(line.failures).arg(line.gained);
    if (line.cash) entry += QStringLiteral("，现金%1元").arg(*line.cash);
    text.append(entry);
  }
  notice.details = text.isEmpty() ? QStringLiteral("今天没有运行。") : text.join(QLatin1Char('\n'));
  return notice;
}

std::optional<Notice> TodaysDigest(HistoryStore& store, const QDateTime& now) {
  const std::unique_ptr<HistoryConnection> connection = store.Connect(HistoryConnection::Mode::CreateIfMissing);
  if (!connection) return std::nullopt;
  const QDate day = now.date();
  const std::optional<QVector<DigestLine>> lines =
      ReadDigest(connection->db(), day.startOfDay().toSecsSinceEpoch(), now.toSecsSinceEpoch());
  if (!lines) return std::nullopt;
  return DailyDigestNotice(*lines, day, now.toSecsSinceEpoch());
}

std::optional<QTime> DigestTime(const Settings& settings) {
  const QTime at = QTime::fromString(settings.Text(keys::kNotifyDigestTime).trimmed(), QStringLiteral("H:mm"));
  if (!at.isValid()) return std::nullopt;
  return at;
}

QDateTime NextDigestAt(const QDateTime& now, const QTime& at) {
  QDateTime next(now.date(), at);
  if (next <= now) next = QDateTime(now.date().addDays(1), at);
  return next;
}

DailyDigest::DailyDigest(HistoryStore& store, NoticeSink& delivery, QTime at, QObject* parent)
    : QObject(parent), store_(store), delivery_(delivery), at_(at) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::VeryCoarseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // A timer may wake a little early (coarse timers, a clock set back): wait on.
    if (QDateTime::currentDateTime() < nextAt_) {
      timer_.start(static_cast<int>(std::max<qint64>(1000, QDateTime::currentDateTime().msecsTo(nextAt_))));
      return;
    }
    SendNow();
    Arm();
  });
  Arm();
}

DailyDigest::~DailyDigest() {
  if (worker_) {
    worker_->wait();
    delete worker_;
  }
}

void DailyDigest::Arm() {
  const QDateTime now = QDateTime::currentDateTime();
  nextAt_ = NextDigestAt(now, at_);
  timer_.start(static_cast<int>(std::max<qint64>(0, now.msecsTo(nextAt_))));
}

void DailyDigest::SendNow() {
  if (worker_) return;  // the last one still under way: the history is that slow
  worker_ = QThread::create([this] {
    if (const std::optional<Notice> digest = TodaysDigest(store_, QDateTime::currentDateTime())) {
      delivery_.Deliver(*digest);
    }
  });
  connect(worker_, &QThread::finished, this, [this] {
    worker_->deleteLater();
    worker_ = nullptr;
  });
  worker_->start();
}

}  // namespace vantuo
