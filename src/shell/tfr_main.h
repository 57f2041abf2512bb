#pragma once

#include "run/clock.h"
#include "run/run_host.h"
#include "shell/qt_scheduler_timer.h"
#include "shell/scheduler.h"
#include "shell/shell_services.h"
#include "shell/text_read_guard.h"
#include "shell/ui_hand_over.h"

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
class NoticeLine;
struct RunSettings;

// 宋体 where it is installed, else a CJK face of the system.
QFont SongFont(int pixelSize);

// The main window: three pages of controls, the log panes, the notice line,
// the status bar with the countdowns and the clock, the tray icon, and the
// two cycles (through the Scheduler). Runs reach it only through RunHost.
class TfrMain final : public QMainWindow, public RunHost, private SchedulerOwner {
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
  // Shows a notice in the notice line (colours 0x00BBGGRR).
  void ShowNotice(LogColor textColor, LogColor backColor, const QString& link, const QString& text);
  // "退出程序(&X)": the next close really closes.
  void RequestExit();
  bool ExitRequested() const { return exitRequested_; }

  Scheduler& scheduler() { return scheduler_; }
  QIcon CurrentTrayIcon() const;
  QMenu* PriceLevelMenu() const { return priceLevelMenu_; }
  QMenu* TrayMenu() const { return trayMenu_; }

  // RunHost: carried out on the user-interface thread while the caller waits.
  void RemoveLastLogLine() override;
  void RemoveRecentLogLines(const QString& fragment) override;
  void RunBegan(RunKind kind) override;
  void ArmCycle(RunKind kind) override;
  void RunEnded(RunKind kind) override;

 signals:
  // The window has really closed: the program ends.
  void Ended();

 protected:
  void DeliverLog(const QString& text, int channel, LogColor color) override;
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
  QWidget* BuildParkingPage();
  QWidget* BuildHousePage();
  QWidget* BuildLogArea();
  void BuildStatusBar();
  void BuildMenus();
  void BuildPriceLevelMenu();
  void BuildTray();
  void ConnectOptionCopy();
  void Create();

  void LoadRunSettingsIntoControls();
  RunSettings RunSettingsOfControls() const;
  void ApplyRunSettings(const RunSettings& settings);
  void SaveRunSettingsCommand();
  void ReadInstallOption();

  void ShowLogLine(const QString& text, int channel, LogColor color);
  void ShowPaneOfPage(int page);
  void RefreshOptions();
  void ManualUserChanged();
  void ManualCommand(ManualAction action);
  bool Launch(RunStarter& run, const std::function<void()>& notStarted);
  ClientSettings ClientSettingsNow() const;
  void SetTrayIcon(bool normal);
  void RestoreFromTray();
  void ShowMakerFeatures();
  void OpenAccountInBrowser(const CheckListBox& list);
  void StartVote();
  QString ProgramPath(const QString& name) const;
  void SetPriceLevel(int level);
  void SellAllFruit();

  ShellServices services_;
  const Settings& settings_;
  SystemClock clock_;
  UiHandOver handOver_{this};
  TextReadGuard textGuard_;
  QtSchedulerTimer secondTimer_;
  QtSchedulerTimer parkingTimer_;
  QtSchedulerTimer startupTimer_;
  Scheduler scheduler_;
  std::unique_ptr<WorkerPool> workers_;
  std::unique_ptr<RunStarter> parkingRun_;
  std::unique_ptr<RunStarter> houseRun_;
  std::unique_ptr<RunStarter> sellRun_;

  AccountList accountsShown_;
  ProxySettings proxy_;
  RunMode runMode_ = RunMode::Automatic;
  QString manualEmail_;
  QString manualPassword_;
  ManualAction manualAction_ = ManualAction::Park;
  bool autoInstallApps_ = true;
  int stealPriceLevel_ = 1;
  bool exitRequested_ = false;
  bool trayNormal_ = true;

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
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  QIcon normalIcon_;
  QIcon alternateIcon_;
};

}  // namespace vantuo
