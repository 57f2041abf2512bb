// Presenter side of the 统计 page: the run history turned into the page's table and series.

#include "shell/stats_model.h"

#include "history/history_queries.h"

#include <QDateTime>
#include <QHash>

#include <algorithm>
#include <cstdlib>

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

// The leading days without a gain or a cash read leave the charts.
void DropDaysBeforeHistory(StatsView& view) {
  qsizetype first = view.days.size();
  for (qsizetype i = 0; i < view.gainedPerDay.size(); ++i) {
    if (view.gainedPerDay.at(i) != 0) {
      first = i;
      break;
    }
  }
  for (const CashLine& line : std::as_const(view.cash)) {
    for (const QPointF& point : line.points) {
      const QDate day = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(point.x())).date();
      first = std::min(first, std::max<qsizetype>(0, view.days.indexOf(day)));
    }
  }
  view.days.remove(0, first);
  view.gainedPerDay.remove(0, first);
}

qint64 NiceStep(qint64 rough) {
  qint64 magnitude = 1;
  while (magnitude * 10 <= rough) magnitude *= 10;
  for (const qint64 factor : {1, 2, 5}) {
    if (factor * magnitude >= rough) return factor * magnitude;
  }
  return 10 * magnitude;
}

qint64 FloorTo(qint64 value, qint64 step) { return (value >= 0 ? value : value - step + 1) / step * step; }
qint64 CeilTo(qint64 value, qint64 step) { return -FloorTo(-value, step); }

}  // namespace

MoneyAxis MoneyAxisFor(qint64 low, qint64 high) {
  if (high < low) std::swap(low, high);
  constexpr qint64 kIntervals = 4;
  // One value alone gets room on both sides, a tenth of it at least 1.
  const qint64 span = high > low ? high - low : std::max<qint64>(kIntervals, std::abs(low) / 5);
  MoneyAxis axis;
  axis.step = NiceStep(std::max<qint64>(1, (span + kIntervals - 1) / kIntervals));
  const qint64 middle = low + (high - low) / 2;
  const qint64 from = high > low ? low : middle - span / 2;
  const qint64 to = high > low ? high : middle + span / 2;
  axis.min = FloorTo(from, axis.step);
  axis.max = CeilTo(to, axis.step);
  if (low >= 0 && axis.min < 0) axis.min = 0;
  if (axis.max <= axis.min) axis.max = axis.min + axis.step;
  return axis;
}

DayAxis DayAxisFor(const QDate& first, const QDate& last) {
  constexpr int kMostIntervals = 7;
  DayAxis axis;
  axis.end = last.addDays(1);
  const int days = static_cast<int>(std::max<qint64>(1, first.daysTo(axis.end)));
  axis.step = (days + kMostIntervals - 1) / kMostIntervals;
  const int intervals = (days + axis.step - 1) / axis.step;
  axis.start = axis.end.addDays(-qint64{intervals} * axis.step);
  return axis;
}

bool StatsView::Empty() const {
  return cash.isEmpty() && std::all_of(gainedPerDay.begin(), gainedPerDay.end(), [](qint64 gained) { return gained == 0; });
}

StatsView LoadStatsView(HistoryStore& store, const QStringList& emails, qint64 now) {
  StatsView view;
  view.columns = {QStringLiteral("帐户"), QStringLiteral("最近停车"),   QStringLiteral("最近住房"),
                  QStringLiteral("现金"), QStringLiteral("24小时收益"), QStringLiteral("7天收益"),
                  QStringLiteral("连续登录失败")};
  const QDate today = QDateTime::fromSecsSinceEpoch(now).date();
  for (int i = kChartDays - 1; i >= 0; --i) view.days.append(today.addDays(-i));
  view.gainedPerDay = QVector<qint64>(kChartDays, 0);

  HistoryConnection::OpenResult result = HistoryConnection::OpenResult::Failed;
  const std::unique_ptr<HistoryConnection> connection = store.Connect(HistoryConnection::Mode::ExistingOnly, &result);
  std::optional<QVector<AccountStatus>> statuses;
  if (connection) statuses = ReadAccountStatus(connection->db(), emails, now);
  if (!statuses) {
    view.available = !connection && result == HistoryConnection::OpenResult::Missing;
    statuses = QVector<AccountStatus>(emails.size());
    for (qsizetype i = 0; i < emails.size(); ++i) (*statuses)[i].email = emails.at(i);
  }
  for (const AccountStatus& status : std::as_const(*statuses)) view.rows.append(Cells(status));
  if (!connection) return view;

  const qint64 since = QDateTime(view.days.front().startOfDay()).toSecsSinceEpoch();
  for (const QString& email : emails) {
    if (view.cash.size() >= kMostChartAccounts) break;
    const QVector<CashPoint> points = ReadCashSeries(connection->db(), email, since);
    if (points.isEmpty()) continue;
    CashLine line{email, {}};
    for (const CashPoint& point : points) {
      line.points.append(QPointF(static_cast<qreal>(point.at) * 1000, static_cast<qreal>(point.cash)));
    }
    view.cash.append(line);
  }
  for (const DayGain& day : ReadDailyGains(connection->db(), since)) {
    const qsizetype at = view.days.indexOf(day.day);
    if (at >= 0) view.gainedPerDay[at] = day.gained;
  }
  if (!view.Empty()) DropDaysBeforeHistory(view);
  return view;
}

}  // namespace vantuo
