// View: the 统计 page (table and charts), and the presenter that tells it when to show what.

#include "shell/stats_page.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHeaderView>
#include <QLineSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace vantuo {
namespace {

// Draws a StatsView as a table above two charts and decides when a new one is loaded. Show
// replaces the whole content of the page, so nothing is carried over between calls. The presenter
// works with a stale flag: the end of a run sets it and reloads at once if the page is visible,
// otherwise the load waits for PageShown. ShowCash takes the first and last day of the view, so
// the list of days must not be empty.
constexpr int kTableHeight = 150;
constexpr int kRowHeight = 20;
constexpr int kChartFontPixels = 10;

QFont ChartFont() {
  QFont font;
  font.setPixelSize(kChartFontPixels);
  return font;
}

// The view takes ownership of the chart and the parent owns the view, so neither is deleted by
// hand.
QChartView* ChartView(const QString& name, const QString& title, QWidget* parent) {
  auto* chart = new QChart;
  chart->setTitle(title);
  chart->legend()->setAlignment(Qt::AlignRight);
  chart->legend()->setFont(ChartFont());
  chart->setMargins(QMargins(2, 2, 2, 2));
  auto* view = new QChartView(chart, parent);
  view->setObjectName(name);
  view->setRenderHint(QPainter::Antialiasing);
  return view;
}

// Removing the series deletes them, but removeAxis hands the axis back to the caller, hence the
// delete. Without this step each refresh would add another pair of axes.
void ClearChart(QChart& chart) {
  chart.removeAllSeries();
  for (QAbstractAxis* axis : chart.axes()) {
    chart.removeAxis(axis);
    delete axis;
  }
}

}  // namespace

StatsPage::StatsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlStats"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  table_ = new QTableWidget(this);
  table_->setObjectName(QStringLiteral("tblStats"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setFixedHeight(kTableHeight);
  layout->addWidget(table_);
  // One above the other: the window is narrow, and each chart wants its width.
  auto* charts = new QVBoxLayout;
  charts->setSpacing(2);
  cashChart_ = ChartView(QStringLiteral("chtCash"), QStringLiteral("现金"), this);
  gainsChart_ = ChartView(QStringLiteral("chtGains"), QStringLiteral("每日收益"), this);
  charts->addWidget(cashChart_);
  charts->addWidget(gainsChart_);
  layout->addLayout(charts);
}

void StatsPage::Show(const StatsView& view) {
  ShowTable(view);
  ShowCash(view);
  ShowGains(view);
}

void StatsPage::ShowTable(const StatsView& view) {
  // Drops the old items and headers but keeps the table's dimensions, which are therefore set
  // again below.
  table_->clear();
  table_->setColumnCount(static_cast<int>(view.columns.size()));
  table_->setHorizontalHeaderLabels(view.columns);
  table_->setRowCount(static_cast<int>(view.rows.size()));
  for (int row = 0; row < view.rows.size(); ++row) {
    const QStringList& cells = view.rows.at(row);
    for (int column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(cells.at(column));
      // The account column stays left-aligned; dates and numbers line up on the right.
      if (column > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(row, column, item);
    }
  }
  // Comes after the filling, because the widths are measured from the cells present.
  table_->resizeColumnsToContents();
}

void StatsPage::ShowCash(const StatsView& view) {
  QChart& chart = *cashChart_->chart();
  ClearChart(chart);
  auto* time = new QDateTimeAxis;
  time->setFormat(QStringLiteral("MM-dd"));
  // Ends at the midnight after the last day, so today's points fit: 7 to 20 March gives an axis
  // from 7 March 00:00 to 21 March 00:00.
  time->setRange(view.days.front().startOfDay(), view.days.back().addDays(1).startOfDay());
  auto* cash = new QValueAxis;
  cash->setLabelFormat(QStringLiteral("%d"));
  time->setLabelsFont(ChartFont());
  cash->setLabelsFont(ChartFont());
  // Axes and series must both belong to the chart before attachAxis can join them.
  chart.addAxis(time, Qt::AlignBottom);
  chart.addAxis(cash, Qt::AlignLeft);
  // These starting values count only when there are no points; the axis then runs from -1 to 2.
  qreal low = 0;
  qreal high = 1;
  bool first = true;
  for (const CashLine& line : view.cash) {
    auto* series = new QLineSeries;
    // The legend shows the part of the address before the "@".
    series->setName(line.account.section(QLatin1Char('@'), 0, 0));
    series->append(line.points);
    chart.addSeries(series);
    series->attachAxis(time);
    series->attachAxis(cash);
    for (const QPointF& point : line.points) {
      // The first point replaces the starting values, so the axis is not forced to include 0.
      low = first ? point.y() : std::min(low, point.y());
      high = first ? point.y() : std::max(high, point.y());
      first = false;
    }
  }
  // A tenth of the span on either side: 5000 to 7000 is drawn from 4800 to 7200. The minimum of 1
  // keeps the range open when all values are equal, as 500 gives 499 to 501.
  const qreal margin = std::max<qreal>(1, (high - low) / 10);
  cash->setRange(low - margin, high + margin);
  chart.legend()->setVisible(!view.cash.isEmpty());
}

void StatsPage::ShowGains(const StatsView& view) {
  QChart& chart = *gainsChart_->chart();
  ClearChart(chart);
  auto* set = new QBarSet(QStringLiteral("收益"));
  QStringList labels;
  // Starts at 1 so that days without gains do not collapse the axis to 0..0.
  qint64 high = 1;
  for (qsizetype i = 0; i < view.days.size(); ++i) {
    // value() gives 0 past the end, so a shorter list of gains is tolerated.
    set->append(static_cast<qreal>(view.gainedPerDay.value(i)));
    // Bar categories must be unique. Day numbers suffice because 14 consecutive days never repeat
    // a day of the month.
    labels << view.days.at(i).toString(QStringLiteral("d"));
    high = std::max(high, view.gainedPerDay.value(i));
  }
  auto* series = new QBarSeries;
  series->append(set);
  chart.addSeries(series);
  auto* days = new QBarCategoryAxis;
  days->append(labels);
  auto* money = new QValueAxis;
  money->setLabelFormat(QStringLiteral("%d"));
  money->setRange(0, static_cast<qreal>(high));
  days->setLabelsFont(ChartFont());
  money->setLabelsFont(ChartFont());
  chart.addAxis(days, Qt::AlignBottom);
  chart.addAxis(money, Qt::AlignLeft);
  series->attachAxis(days);
  series->attachAxis(money);
  chart.legend()->setVisible(false);
}

// Store and page are held by reference and must outlive the presenter. The accounts come from a
// function, so each load asks for the current list.
StatsPresenter::StatsPresenter(HistoryStore& store, StatsPage& page, std::function<QStringList()> accounts)
    : store_(store), page_(page), accounts_(std::move(accounts)) {}

void StatsPresenter::RunEnded() {
  stale_ = true;
  if (page_.isVisible()) Refresh();
}

// Showing the page again without a run in between reads nothing.
void StatsPresenter::PageShown() {
  if (stale_) Refresh();
}

void StatsPresenter::Refresh() {
  // Cleared whatever the load brings, so showing the page again does not by itself retry a failed
  // read.
  stale_ = false;
  page_.Show(LoadStatsView(store_, accounts_(), QDateTime::currentSecsSinceEpoch()));
}

}  // namespace vantuo
