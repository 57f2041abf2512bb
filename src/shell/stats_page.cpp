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
#include <QLabel>
#include <QLineSeries>
#include <QTabWidget>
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

void ApplyMoneyAxis(QValueAxis& axis, const MoneyAxis& range) {
  axis.setLabelFormat(QStringLiteral("%d"));
  axis.setRange(static_cast<qreal>(range.min), static_cast<qreal>(range.max));
  axis.setTickCount(range.TickCount());
  axis.setLabelsFont(ChartFont());
}

// The part of the e-mail before "@", at most 12 characters, so that the
// legend leaves the plot its room.
QString LegendName(const QString& email) {
  constexpr qsizetype kLongest = 12;
  const QString name = email.section(QLatin1Char('@'), 0, 0);
  return name.size() <= kLongest ? name : name.left(kLongest - 1) + QChar(0x2026);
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

// Only the layout at first: the table and the charts are made when the page
// first shows a view (most users never open it).
StatsPage::StatsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlStats"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
}

void StatsPage::Build() {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  table_ = new QTableWidget(this);
  table_->setObjectName(QStringLiteral("tblStats"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  // Every column as wide as its texts; the table scrolls sideways when they
  // are wider together than the page.
  table_->horizontalHeader()->setStretchLastSection(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->setFixedHeight(kTableHeight);
  layout->addWidget(table_);
  // One chart at a time: each gets the page's width and the height its
  // legend needs.
  charts_ = new QTabWidget(this);
  charts_->setObjectName(QStringLiteral("tabCharts"));
  cashChart_ = ChartView(QStringLiteral("chtCash"), QStringLiteral("现金"), charts_);
  gainsChart_ = ChartView(QStringLiteral("chtGains"), QStringLiteral("每日收益"), charts_);
  charts_->addTab(cashChart_, QStringLiteral("现金"));
  charts_->addTab(gainsChart_, QStringLiteral("每日收益"));
  layout->addWidget(charts_, 1);
  noHistory_ = new QLabel(this);
  noHistory_->setObjectName(QStringLiteral("lblNoHistory"));
  noHistory_->setAlignment(Qt::AlignCenter);
  layout->addWidget(noHistory_, 1);
}

void StatsPage::Show(const StatsView& view) {
  if (!table_) Build();
  table_->setVisible(true);  // made after the page was shown: not shown by itself
  ShowTable(view);
  const bool empty = !view.available || view.Empty();
  noHistory_->setText(view.available ? QStringLiteral("暂无运行记录") : QStringLiteral("无法读取运行记录"));
  noHistory_->setVisible(empty);
  charts_->setVisible(!empty);
  ShowCash(view);
  ShowGains(view);
}

void StatsPage::ShowTable(const StatsView& view) {
  table_->clear();
  table_->setColumnCount(static_cast<int>(view.columns.size()));
  table_->setHorizontalHeaderLabels(view.columns);
  table_->setRowCount(static_cast<int>(view.rows.size()));
  for (int row = 0; row < view.rows.size(); ++row) {
    const QStringList& cells = view.rows.at(row);
    for (int column = 0; column < cells.size(); ++column) {
      auto* item = new QTableWidgetItem(cells.at(column));
      if (column > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(row, column, item);
    }
  }
}

void StatsPage::ShowCash(const StatsView& view) {
  QChart& chart = *cashChart_->chart();
  ClearChart(chart);
  if (view.cash.isEmpty()) return;
  qint64 low = 0;
  qint64 high = 0;
  QDate firstDay;
  QDate lastDay;
  bool first = true;
  for (const CashLine& line : view.cash) {
    for (const QPointF& point : line.points) {
      const auto value = static_cast<qint64>(point.y());
      const QDate day = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(point.x())).date();
      low = first ? value : std::min(low, value);
      high = first ? value : std::max(high, value);
      firstDay = first ? day : std::min(firstDay, day);
      lastDay = first ? day : std::max(lastDay, day);
      first = false;
    }
  }
  const DayAxis days = DayAxisFor(firstDay, lastDay);
  auto* time = new QDateTimeAxis;
  time->setFormat(QStringLiteral("MM-dd"));
  time->setRange(days.start.startOfDay(), days.end.startOfDay());
  time->setTickCount(days.TickCount());
  auto* cash = new QValueAxis;
  ApplyMoneyAxis(*cash, MoneyAxisFor(low, high));
  time->setLabelsFont(ChartFont());
  chart.addAxis(time, Qt::AlignBottom);
  chart.addAxis(cash, Qt::AlignLeft);
  for (const CashLine& line : view.cash) {
    auto* series = new QLineSeries;
    series->setName(LegendName(line.account));
    series->append(line.points);
    chart.addSeries(series);
    series->attachAxis(time);
    series->attachAxis(cash);
  }
  chart.legend()->setVisible(true);
}

void StatsPage::ShowGains(const StatsView& view) {
  QChart& chart = *gainsChart_->chart();
  ClearChart(chart);
  if (view.days.isEmpty()) return;
  auto* set = new QBarSet(QStringLiteral("收益"));
  QStringList labels;
  qint64 low = 0;
  qint64 high = 0;
  for (qsizetype i = 0; i < view.days.size(); ++i) {
    const qint64 gained = view.gainedPerDay.value(i);
    set->append(static_cast<qreal>(gained));
    labels << view.days.at(i).toString(QStringLiteral("MM-dd"));
    low = std::min(low, gained);
    high = std::max(high, gained);
  }
  auto* series = new QBarSeries;
  series->append(set);
  chart.addSeries(series);
  auto* days = new QBarCategoryAxis;
  days->append(labels);
  auto* money = new QValueAxis;
  ApplyMoneyAxis(*money, MoneyAxisFor(low, high));
  days->setLabelsFont(ChartFont());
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
