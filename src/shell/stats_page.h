#pragma once

// View: the "统计" page of the main window. Shows a StatsView: the accounts'
// status table, the cash of each account over time and the money gained per
// day (Qt Charts), or that there is no history yet. Its widgets are made
// when it first shows a view. It only shows; StatsPresenter decides when and
// what.

#include "shell/stats_model.h"

#include <QWidget>

#include <functional>

class QChartView;
class QLabel;
class QTabWidget;
class QTableWidget;

namespace vantuo {

class StatsPage final : public QWidget {
  Q_OBJECT

 public:
  explicit StatsPage(QWidget* parent = nullptr);

  void Show(const StatsView& view);

 private:
  void Build();
  void ShowTable(const StatsView& view);
  void ShowCash(const StatsView& view);
  void ShowGains(const StatsView& view);

  QTableWidget* table_ = nullptr;
  QChartView* cashChart_ = nullptr;
  QChartView* gainsChart_ = nullptr;
  QTabWidget* charts_ = nullptr;
  QLabel* noHistory_ = nullptr;
};

// Presenter: refreshes the page when a run has ended (at once while the page
// is shown, else the next time it is).
class StatsPresenter {
 public:
  // accounts: the e-mails of the account list as it is now.
  StatsPresenter(HistoryStore& store, StatsPage& page, std::function<QStringList()> accounts);

  void RunEnded();
  void PageShown();
  void Refresh();

 private:
  HistoryStore& store_;
  StatsPage& page_;
  std::function<QStringList()> accounts_;
  bool stale_ = true;
};

}  // namespace vantuo
