#pragma once

#include "run/clock.h"
#include "run/run_host.h"
#include "schedule/qt_scheduler_timer.h"
#include "schedule/scheduler.h"
#include "shell/companion_programs.h"
#include "shell/given_or_own.h"
#include "shell/main_window_layout.h"
#include "shell/notice_test.h"
#include "shell/shell_services.h"
#include "shell/text_read_guard.h"

#include <QIcon>
#include <QMainWindow>
#include <QTextStream>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QPushButton;

namespace vantuo {

class MakerNotices;
class OptionsPresenter;
class RunController;
class StatsPresenter;
class TrayController;
class WindowPlaces;

// View: the main window. Its widgets are laid out by BuildMainWindow; the
// window wires them to the controllers beside it: the run controller (the
// runs' host, which owns the runs), the options presenter (controls to the
// runs' options), the tray controller, the 统计 page's presenter and the
// maker's notices; the scheduler drives the two cycles. The scheduler runs on
// the clock and timers of services.time: those given outlive the window, those
// not given are the window's own.
class TfrMain final : public QMainWindow, private SchedulerOwner {
  Q_OBJECT

 public:
  using Window = MenuWindow;

  explicit TfrMain(ShellServices services, QWidget* parent = nullptr);
  ~TfrMain() override;

  // Makes the menu item of a window show it (the item is disabled until then).
  void AttachWindow(Window which, QWidget* window);
  // Makes the menu item of a window show it, the window made by make when
  // the item is first used (most of them are seldom opened); it lives as long
  // as the main window.
  using WindowMaker = std::function<std::unique_ptr<QWidget>()>;
  void AttachWindowMaker(Window which, WindowMaker make);
  // Fills the three account lists from the account store, all ticked.
  void ShowAccounts();
  // The account manager has closed: "user.db" again into the three lists,
  // all ticked, and the password box emptied.
  void ReloadAccounts();
  // "不自动添加组件" of the start-up options, at once.
  void SetAutoInstallApps(bool on);
  const MakerNotices& makerNotices() const { return *makerNotices_; }
  // Shows a notice in the notice line (colours 0x00BBGGRR).
  void ShowNotice(LogColor textColor, LogColor backColor, const QString& link, const QString& text);
  // "退出程序(&X)": the next close really closes.
  void RequestExit();
  bool ExitRequested() const { return exitRequested_; }

  Scheduler& scheduler() { return scheduler_; }
  // The host the runs report to (and whose options they read).
  RunHost& runHost();
  QIcon CurrentTrayIcon() const;
  QMenu* PriceLevelMenu() const { return ui_.menus.priceLevelMenu; }
  QMenu* TrayMenu() const;

 signals:
  // The window has really closed: the program ends.
  void Ended();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // SchedulerOwner
  bool StartParkingRun(RunMode mode) override;
  bool StartHouseRun() override;
  void CheckSite() override;
  void QueryClock() override;
  void StartNoticeWorker() override;
  StartupOptions ReadStartupOptions() override;
  void SelectPage(int page) override;
  void HideToTray() override;
  void Log(const QString& text, int channel, LogColor color) override;
  void SchedulerChanged() override;
  void Notify(const Notice& notice) override;

  QString MakerHome() const;
  void BuildWindow();
  void BuildControllers();
  void ConnectControls();
  void ConnectMenus();
  void MakeManualPage();
  void FillManualAccounts();
  // The button of a one-off job (none while its page is not made), and its
  // state as the job's.
  QPushButton* JobButton(RunKind kind) const;
  void FollowJob(RunKind kind);
  void Create();

  void LoadRunSettingsIntoControls();
  void SaveRunSettingsCommand();
  void ReadInstallOption();

  void ShowLogLine(const QString& text, int channel, LogColor color);
  void ShowPaneOfPage(int page);
  void ManualCommand(ManualAction action);
  void StopRun(RunKind kind);
  void RestoreFromTray();
  // The scheduler ticks every second only while the window can be seen.
  void FollowShown();
  void ShowAttachedWindow(Window which);
  void ShowMakerFeatures();
  void OpenAccountInBrowser(const CheckListBox& list);
  void SetPriceLevel(int level);
  void SellAllFruit();
  void InviteFriends();
  void AcceptFriendRequests();
  JobRequest ManualFriendsRequest();
  void StartJob(RunKind kind, JobRequest request, QPushButton& button);

  ShellServices services_;
  const Settings& settings_;
  const CompanionPrograms companions_{services_, settings_};
  const GivenOrOwn<const Clock, SystemClock> clock_{services_.time.clock};
  const GivenOrOwn<Clock, SystemClock> workerClock_{services_.time.workerClock};
  TextReadGuard textGuard_;
  const GivenOrOwn<SchedulerTimer, QtSchedulerTimer> secondTimer_{services_.time.secondTimer};
  const GivenOrOwn<SchedulerTimer, QtSchedulerTimer> parkingTimer_{services_.time.parkingTimer};
  const GivenOrOwn<SchedulerTimer, QtSchedulerTimer> startupTimer_{services_.time.startupTimer};
  Scheduler scheduler_;
  const GameRegistry lists_;  // the option lists: captions, positions, default ticks; never run
  std::unique_ptr<RunController> runs_;
  std::unique_ptr<MakerNotices> makerNotices_;  // waits for its workers before runs_ goes
  std::unique_ptr<NoticeTest> noticeTest_;      // waits for a test under way
  OptionsPresenter* options_ = nullptr;
  TrayController* tray_ = nullptr;
  std::unique_ptr<StatsPresenter> stats_;
  WindowPlaces* places_ = nullptr;

  AccountList accountsShown_;
  bool exitRequested_ = false;
  bool siteUnsetTold_ = false;  // the notice of an empty site/root, once
  bool shown_ = false;  // shown and not hidden by the window system

  MainWindowWidgets ui_;
  std::array<QWidget*, kMenuWindowCount> windows_{};  // indexed by Window
  std::array<WindowMaker, kMenuWindowCount> windowMakers_{};
  std::vector<std::unique_ptr<QWidget>> madeWindows_;
};

// The games a window of these services lists: services.games, or the
// built-in ones.
GameList WindowGames(const ShellServices& services);

// The registry's check of the window's games, made before the window is: a
// window of games that do not fit together would show, start and save
// shifted options. True when they fit; otherwise the fault is told in a line
// on err and in services.showWarning (a warning box when that is empty), and
// the program is to end.
bool WindowGamesFit(const ShellServices& services, QTextStream& err);

}  // namespace vantuo
