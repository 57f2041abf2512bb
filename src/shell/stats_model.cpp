// Presenter side of the 统计 page: the run history turned into the page's table and series.

#include "shell/stats_model.h"

#include "history/history_queries.h"

#include <QDateTime>
#include <QHash>

namespace vantuo {
namespace {

// The window's words for a turn's outcome; an unknown name as it stands.
QString OutcomeWord(const QString& outcome) {
  // Built on the first call. The keys come from TurnOutcomeName, so they follow its spelling
  // without a second list of names.
  static const QHash<QString, QString> words = {
      {TurnOutcomeName(TurnOutcome::Done), QStringLiteral("成功")},
      {TurnOutcomeName(TurnOutcome::Unfinished), QStringLiteral("未完成")},
      {TurnOutcomeName(TurnOutcome::Stopped), QStringLiteral("已停止")},
      {TurnOutcomeName(TurnOutcome::Failed), QStringLiteral("失败")},
      {TurnOutcomeName(TurnOutcome::LoginFailed), QStringLiteral("登录失败")},
  };
  return words.value(outcome, outcome);
}

// Gives "-" for an account without such a turn, otherwise local time and outcome, as in "03-07
// 09:05 成功".
QString LastTurnCell(const std::optional<LastTurn>& last) {
  if (!last) return QStringLiteral("-");
  return QDateTime::fromSecsSinceEpoch(last->at).toString(QStringLiteral("MM-dd HH:mm")) + QLatin1Char(' ') +
         OutcomeWord(last->outcome);
}

// The order must match view.columns in LoadStatsView. Unknown cash becomes "-", which keeps it
// apart from a real 0.
QStringList Cells(const AccountStatus& status) {
  return {status.email,
          LastTurnCell(status.LastOf(RunKind::Parking)),
          LastTurnCell(status.LastOf(RunKind::House)),
          status.cash ? QString::number(*status.cash) : QStringLiteral("-"),
          QString::number(status.gain24h),
          QString::number(status.gain7d),
          QString::number(status.failedLogins)};
}

}  // namespace

// Fills header, days and zero gains before it touches the store, so the page has complete axes
// even when nothing can be read.
StatsView LoadStatsView(HistoryStore& store, const QStringList& emails, qint64 now) {
  StatsView view;
  view.columns = {QStringLiteral("帐户"), QStringLiteral("最近停车"),   QStringLiteral("最近住房"),
                  QStringLiteral("现金"), QStringLiteral("24小时收益"), QStringLiteral("7天收益"),
                  QStringLiteral("连续登录失败")};
  const QDate today = QDateTime::fromSecsSinceEpoch(now).date();
  // For 20 March this runs from i = 13, 7 March, to i = 0, the day itself.
  for (int i = kChartDays - 1; i >= 0; --i) view.days.append(today.addDays(-i));
  view.gainedPerDay = QVector<qint64>(kChartDays, 0);

  HistoryConnection::OpenResult result = HistoryConnection::OpenResult::Failed;
  const std::unique_ptr<HistoryConnection> connection = store.Connect(HistoryConnection::Mode::ExistingOnly, &result);
  std::optional<QVector<AccountStatus>> statuses;
  if (connection) statuses = ReadAccountStatus(connection->db(), emails, now);
  if (!statuses) {
    // A history that does not exist yet still counts as available; a failed open or a failed
    // status query does not.
    view.available = !connection && result == HistoryConnection::OpenResult::Missing;
    statuses = QVector<AccountStatus>(emails.size());
    // Keeps one row per account in the table, with the address alone filled in.
    for (qsizetype i = 0; i < emails.size(); ++i) (*statuses)[i].email = emails.at(i);
  }
  for (const AccountStatus& status : std::as_const(*statuses)) view.rows.append(Cells(status));
  if (!connection) return view;

  // Local midnight of the oldest day, so that day is read in full.
  const qint64 since = QDateTime(view.days.front().startOfDay()).toSecsSinceEpoch();
  for (const QString& email : emails) {
    // Counts lines added, not accounts tried: if the first three of ten have no cash points, the
    // other seven are all drawn.
    if (view.cash.size() >= kMostChartAccounts) break;
    const QVector<CashPoint> points = ReadCashSeries(connection->db(), email, since);
    if (points.isEmpty()) continue;
    CashLine line{email, {}};
    for (const CashPoint& point : points) {
      // Points come in seconds, while the chart's time axis takes milliseconds.
      line.points.append(QPointF(static_cast<qreal>(point.at) * 1000, static_cast<qreal>(point.cash)));
    }
    view.cash.append(line);
  }
  for (const DayGain& day : ReadDailyGains(connection->db(), since)) {
    const qsizetype at = view.days.indexOf(day.day);
    // Days without a record keep their 0, and a date outside the list is dropped.
    if (at >= 0) view.gainedPerDay[at] = day.gained;
  }
  return view;
}

}  // namespace vantuo
