#pragma once

#include "run/clock.h"
#include "run/run_host.h"
#include "schedule/qt_scheduler_timer.h"
#include "schedule/scheduler.h"
#include "shell/companion_programs.h"
#include "shell/shell_services.h"
#include "shell/text_read_guard.h"

#include <QIcon>
#include <QMainWindow>

#include <array>
#include <memory>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSystemTrayIcon;
class QTabWidget;
class QTextEdit;

namespace vantuo {

class CheckListBox;
class MakerNotices;
class NoticeLine;
class OptionsPresenter;
class RunController;
class StatsPage;
class StatsPresenter;
class TrayController;

// 宋体 where it is installed, else a CJK face of the system.
QFont SongFont(int pixelSize);

// View: the main window with its three pages of controls, the log panes, the
// notice line, the status bar with the countdowns and the clock, and the
// menus. Beside it: the run controller (the runs' host, which owns the runs),
// the options presenter (controls to the runs' options) and the tray
// controller; the scheduler drives the two cycles.
class TfrMain final : public QMainWindow, private SchedulerOwner {
  Q_OBJECT

 public:
  // The windows of the main menu that are created apart from the main window.
  enum class Window { About, Accounts, StartupOptions, SlaveWhitelist, BitePriority, BiteRest, BiteShield };

  explicit TfrMain(ShellServices services, QWidget* parent = nullptr);
  ~TfrMain() override;

  // Makes the menu item of a window show it (the item is disabled until then).
  void AttachWindow(Window which, QWidget* window);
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
  QMenu* PriceLevelMenu() const { return priceLevelMenu_; }
  QMenu* TrayMenu() const;

 signals:
  // The window has really closed: the program ends.
  void Ended();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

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

  void BuildWindow();
  QWidget* BuildManualPage();
  QWidget* BuildParkingPage(const QStringList& optionCaptions);
  QWidget* BuildHousePage(const QStringList& optionCaptions);
  QWidget* BuildLogArea();
  QWidget* BuildStatsPage();
  void BuildStatusBar();
  void BuildMenus();
  void BuildPriceLevelMenu();
  void BuildControllers();
  void ConnectControls();
  void Create();

  void LoadRunSettingsIntoControls();
  void SaveRunSettingsCommand();
  void ReadInstallOption();

  void ShowLogLine(const QString& text, int channel, LogColor color);
  void ShowPaneOfPage(int page);
  void ManualCommand(ManualAction action);
  void RestoreFromTray();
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
  SystemClock clock_;
  TextReadGuard textGuard_;
  QtSchedulerTimer secondTimer_;
  QtSchedulerTimer parkingTimer_;
  QtSchedulerTimer startupTimer_;
  Scheduler scheduler_;
  std::unique_ptr<RunController> runs_;
  std::unique_ptr<MakerNotices> makerNotices_;  // waits for its workers before runs_ goes
  OptionsPresenter* options_ = nullptr;
  TrayController* tray_ = nullptr;
  std::unique_ptr<StatsPresenter> stats_;

  AccountList accountsShown_;
  bool exitRequested_ = false;

  QTabWidget* pages_ = nullptr;
  QComboBox* cbbUser_ = nullptr;
  QLineEdit* edtPsd_ = nullptr;
  QPushButton* btnParking_ = nullptr;
  QPushButton* btnPostCar_ = nullptr;
  QPushButton* btnShow_ = nullptr;
  QPushButton* btnAddFriend_ = nullptr;
  QLineEdit* edtAddFriend_ = nullptr;
  QPushButton* btnAgreeFriend_ = nullptr;
  CheckListBox* clbUser_ = nullptr;
  CheckListBox* clbFn_ = nullptr;
  QCheckBox* cbLoop_ = nullptr;
  QSpinBox* seLoopTime_ = nullptr;
  QPushButton* btnAuto_ = nullptr;
  QLineEdit* edtSlave_ = nullptr;
  CheckListBox* clbHouseUser_ = nullptr;
  CheckListBox* clbHouseFn_ = nullptr;
  QCheckBox* cbHouseLoop_ = nullptr;
  QSpinBox* seHouseLoopTime_ = nullptr;
  QPushButton* btnHouseAuto_ = nullptr;
  QPushButton* btnSell_ = nullptr;
  QWidget* logArea_ = nullptr;
  StatsPage* statsPage_ = nullptr;
  QWidget* pnlCar_ = nullptr;
  QWidget* pnlHouse_ = nullptr;
  QTextEdit* reCarInfo_ = nullptr;
  QTextEdit* reHouseInfo_ = nullptr;
  QPlainTextEdit* moHavestInfo_ = nullptr;
  NoticeLine* noticeLine_ = nullptr;
  std::array<QLabel*, 3> statusPanels_{};
  QMenu* mmSet_ = nullptr;
  QAction* mmVote_ = nullptr;
  std::array<QAction*, 7> windowActions_{};
  std::array<QWidget*, 7> windows_{};
  QMenu* priceLevelMenu_ = nullptr;
  QActionGroup* priceLevels_ = nullptr;
};

}  // namespace vantuo
