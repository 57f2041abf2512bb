// View: the main window's wiring to its controllers, and the few things it shows itself.

#include "shell/tfr_main.h"

#include "games/built_in_games.h"
#include "platform/startup_options.h"
#include "run/saved_options.h"
#include "session/scraping.h"
#include "session/site_session.h"
#include "shell/about_window.h"
#include "shell/background.h"
#include "shell/check_list_box.h"
#include "shell/log_panes.h"
#include "shell/maker_notices.h"
#include "shell/network_clock.h"
#include "shell/notice_line.h"
#include "shell/options_presenter.h"
#include "shell/run_controller.h"
#include "shell/stats_page.h"
#include "shell/tray_controller.h"
#include "shell/window_places.h"
#include "shell/window_surface.h"
#include "storage/run_settings.h"

#include <QDateTime>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QUrl>

#include <utility>

namespace vantuo {

namespace {

// Builds the main window and passes events between its widgets and controllers. The constructor
// fills in default services, builds the widgets, then the controllers, connects them, and finally
// loads accounts and settings and starts the timers. Clicks go to the scheduler or to StartJob;
// the scheduler's state comes back to the widgets through SchedulerChanged. accountsShown_ is the
// one snapshot behind the account lists, the runs and the browser command, so a list row is also
// an account index. Closing hides or minimises the window until exitRequested_ is set.
const QString kBuiltInNotice =
    QStringLiteral("欢迎使用万拓网助手！停车和住房两个周期按时自动运行，关闭窗口后程序在托盘中继续工作。");

bool StartDetached(const QString& program, const QStringList& arguments, const QString& folder) {
  return QProcess::startDetached(program, arguments, folder);
}

void ShowWarningBox(QWidget* parent, const QString& text) { QMessageBox::warning(parent, kProductName, text); }

}  // namespace

GameList WindowGames(const ShellServices& services) { return services.games ? services.games : GameList(&BuiltInGames); }

bool WindowGamesFit(const ShellServices& services, QTextStream& err) {
  HouseCycleState cycle;  // the registry is only asked, never run
  const QString fault = WindowGames(services)({cycle}).Fault();
  if (fault.isEmpty()) return true;
  err << "vantuo: the games do not fit together: " << fault << Qt::endl;
  const QString text = QStringLiteral("游戏选项冲突，本程序退出。\n") + fault;
  if (services.showWarning) {
    services.showWarning(text);
  } else {
    ShowWarningBox(nullptr, text);
  }
  return false;
}

TfrMain::TfrMain(ShellServices services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      services_(std::move(services)),
      settings_(*services_.settings),
      scheduler_(*this, *clock_, *secondTimer_, *parkingTimer_, *startupTimer_),
      lists_(WindowGames(services_)({scheduler_.houseCycle()})) {
  if (!services_.trayAvailable) services_.trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable;
  if (!services_.discoverProxy) services_.discoverProxy = &DiscoverProxy;
  if (!services_.checkSite) services_.checkSite = &CheckSiteReachable;
  if (!services_.startProgram) services_.startProgram = &StartDetached;
  if (!services_.openAddress) {
    services_.openAddress = [](const QString& address) { QDesktopServices::openUrl(QUrl::fromUserInput(address)); };
  }
  if (!services_.showMessage) {
    services_.showMessage = [this](const QString& text) { QMessageBox::information(this, kProductName, text); };
  }
  if (!services_.showWarning) {
    services_.showWarning = [this](const QString& text) { ShowWarningBox(this, text); };
  }
  BuildWindow();
  places_ = new WindowPlaces(services_.placesFile, this);
  places_->Keep(*this);
  PlaceOn(*this, nullptr);
  BuildControllers();
  ConnectControls();
  Create();
}

// Runs still active are asked to stop and waited for before the controls
// they report to go.
TfrMain::~TfrMain() {
  // The presenter goes first: controls torn down below must not reach a host
  // that is gone.
  delete options_;
  options_ = nullptr;
  // Undoes the AddNoticeSink of BuildControllers, so that the store does not keep a pointer to a
  // tray controller that goes with this window.
  if (services_.history) services_.history->RemoveNoticeSink(tray_);
  runs_->Close();
}

RunHost& TfrMain::runHost() { return *runs_; }

void TfrMain::BuildControllers() {
  runs_ = std::make_unique<RunController>(
      this, scheduler_,
      PaneSink{[this](const QString& text, int channel, LogColor color) { ShowLogLine(text, channel, color); },
               [this] { RemoveLastPaneLine(*ui_.logs.reCarInfo); },
               [this](const QString& fragment) { RemoveRecentPaneLines(*ui_.logs.reCarInfo, fragment); }},
      settings_, *workerClock_, services_.logFile);
  runs_->MakeRuns(services_);
  // Each one-off job's button is disabled while its job runs.
  for (const RunKind kind : {RunKind::Selling, RunKind::Invitations, RunKind::Approvals}) {
    runs_->WatchJob(kind, [this, kind](bool running) {
      if (QPushButton* button = JobButton(kind)) button->setEnabled(!running);
    });
    FollowJob(kind);
  }
  if (services_.runSummarised) runs_->SetSummaryListener(services_.runSummarised);
  if (services_.history) {
    runs_->SetRecorder(services_.history);
    stats_ = std::make_unique<StatsPresenter>(*services_.history, *ui_.statsPage,
                                              [this] { return services_.accounts->Snapshot().emails; });
    runs_->SetRunEndedHandler([this](RunKind) { stats_->RunEnded(); });
  }
  const ParkingPageWidgets& parking = ui_.parking;
  const HousePageWidgets& house = ui_.house;
  options_ = new OptionsPresenter(lists_, {parking.clbUser, parking.clbFn, house.clbHouseUser, house.clbHouseFn, parking.cbLoop,
                                   house.cbHouseLoop, parking.seLoopTime, house.seHouseLoopTime, parking.edtSlave},
                                  textGuard_, *runs_, this);
  makerNotices_ = std::make_unique<MakerNotices>(
      settings_, [this] { return runs_->ClientSettingsNow().proxy; },
      MakerNoticeView{[this](const MakerNotice& notice) {
                        ui_.noticeLine->ShowNotice(notice.textColor, notice.backColor, notice.link, notice.text);
                      },
                      [this](const QString& text, int channel, LogColor color) { Log(text, channel, color); },
                      [this](const QString& text) { services_.showMessage(text); },
                      [this](const QString& address) { services_.openAddress(address); }});
  tray_ = new TrayController(this, {[this] { RestoreFromTray(); }, [this] { StopRun(RunKind::Parking); },
                                    [this] { StopRun(RunKind::House); }, [this] { RequestExit(); },
                                    [this] {
                                      scheduler_.TrayIconClicked();
                                      RestoreFromTray();
                                    }});
  if (services_.history) services_.history->AddNoticeSink(tray_);
}

// ---------------------------------------------------------------- creation

QString TfrMain::MakerHome() const { return settings_.Text(keys::kMakerHome).trimmed(); }

void TfrMain::BuildWindow() {
  ui_ = BuildMainWindow(*this, {lists_.OptionCaptions(RunKind::Parking), lists_.OptionCaptions(RunKind::House),
                                MakerHome(), [this](const QString& link) { services_.openAddress(link); }});
}

void TfrMain::ConnectControls() {
  ConnectMenus();
  options_->ConnectControls();
  connect(ui_.pages, &QTabWidget::currentChanged, this, &TfrMain::ShowPaneOfPage);
  connect(ui_.parking.btnAuto, &QPushButton::clicked, this, [this] { scheduler_.ParkingAutoClicked(); });
  connect(ui_.house.btnHouseAuto, &QPushButton::clicked, this, [this] { scheduler_.HouseAutoClicked(); });
  connect(ui_.parking.btnStop, &QPushButton::clicked, this, [this] { StopRun(RunKind::Parking); });
  connect(ui_.house.btnHouseStop, &QPushButton::clicked, this, [this] { StopRun(RunKind::House); });
  connect(ui_.house.btnSell, &QPushButton::clicked, this, &TfrMain::SellAllFruit);
  for (CheckListBox* list : {ui_.parking.clbUser, ui_.house.clbHouseUser}) {
    connect(list, &CheckListBox::DoubleClicked, this, [this, list] { OpenAccountInBrowser(*list); });
  }
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // The end of the desktop session ends the program without a prompt.
    connect(app, &QGuiApplication::commitDataRequest, this, [this] { exitRequested_ = true; });
  }
}

// The manual page's controls, the first time it is shown: wired, guarded and
// filled as they would have been from the start.
void TfrMain::MakeManualPage() {
  if (ui_.manual.cbbUser) return;
  ui_.manual = BuildManualPage(*ui_.manualPage);
  const ManualPageWidgets& manual = ui_.manual;
  textGuard_.Guard(manual.edtPsd);
  textGuard_.Guard(manual.cbbUser);
  textGuard_.Guard(manual.cbbUser->lineEdit());
  FillManualAccounts();
  connect(manual.cbbUser, &QComboBox::currentTextChanged, this, [this] {
    if (options_) options_->ManualUserChanged(accountsShown_);
  });
  connect(manual.btnParking, &QPushButton::clicked, this, [this] { ManualCommand(ManualAction::Park); });
  connect(manual.btnPostCar, &QPushButton::clicked, this, [this] { ManualCommand(ManualAction::Ticket); });
  connect(manual.btnShow, &QPushButton::clicked, this, [this] { ManualCommand(ManualAction::Report); });
  connect(manual.edtPsd, &QLineEdit::returnPressed, manual.btnParking, &QPushButton::click);
  connect(manual.cbbUser->lineEdit(), &QLineEdit::returnPressed, manual.btnParking, &QPushButton::click);
  connect(manual.btnAddFriend, &QPushButton::clicked, this, &TfrMain::InviteFriends);
  connect(manual.btnAgreeFriend, &QPushButton::clicked, this, &TfrMain::AcceptFriendRequests);
  options_->AttachManualControls({manual.edtAddFriend, manual.cbbUser, manual.edtPsd});
  for (const RunKind kind : {RunKind::Invitations, RunKind::Approvals}) FollowJob(kind);
  ShowMakerFeatures();
  SchedulerChanged();
}

QPushButton* TfrMain::JobButton(RunKind kind) const {
  switch (kind) {
    case RunKind::Selling: return ui_.house.btnSell;
    case RunKind::Invitations: return ui_.manual.btnAddFriend;
    case RunKind::Approvals: return ui_.manual.btnAgreeFriend;
    default: return nullptr;
  }
}

void TfrMain::FollowJob(RunKind kind) {
  if (QPushButton* button = JobButton(kind)) button->setEnabled(runs_->CanStartJob(kind));
}

void TfrMain::ConnectMenus() {
  const MainMenuWidgets& menus = ui_.menus;
  connect(menus.saveAction, &QAction::triggered, this, &TfrMain::SaveRunSettingsCommand);
  for (std::size_t i = 0; i < menus.windowActions.size(); ++i) {
    connect(menus.windowActions[i], &QAction::triggered, this,
            [this, which = static_cast<Window>(i)] { ShowAttachedWindow(which); });
  }
  connect(menus.exitAction, &QAction::triggered, this, &TfrMain::RequestExit);
  if (services_.testNotices) {
    QAction* test = menus.testNoticesAction;
    noticeTest_ = std::make_unique<NoticeTest>(
        services_.testNotices, [this](const QString& lines) { services_.showMessage(lines); },
        [test](bool running) { test->setEnabled(!running); });
    test->setVisible(true);
    connect(test, &QAction::triggered, this, [this] { noticeTest_->Start(); });
  }
  connect(menus.voteAction, &QAction::triggered, this, [this] { companions_.StartVote(accountsShown_); });
  const QString home = MakerHome();
  connect(menus.helpAction, &QAction::triggered, this, [this, home] { services_.openAddress(home); });
  if (menus.siteAction) {
    connect(menus.siteAction, &QAction::triggered, this, [this, home] { services_.openAddress(home); });
  }

  const QList<QAction*> levels = menus.priceLevels->actions();
  for (int level = 1; level <= levels.size(); ++level) {
    connect(levels.at(level - 1), &QAction::triggered, this, [this, level] { SetPriceLevel(level); });
  }
  connect(ui_.house.clbHouseFn, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    ui_.menus.priceLevelMenu->popup(ui_.house.clbHouseFn->viewport()->mapToGlobal(at));
  });
}

// The creation steps of the main window, in their order.
void TfrMain::Create() {
  scheduler_.SetSiteDownAfter(settings_.Number(keys::kNotifySiteDownAfterS));
  scheduler_.StartClock();  // 1: the clock
  // 2: the version check, on a worker once the proxy is known (after 10).
  // 3: the main account's user ID lives with the parking run.
  // 4: the text guard of the manual boxes comes with them (MakeManualPage).
  ui_.pages->setCurrentIndex(kAutoPage);  // 5
  ShowPaneOfPage(kAutoPage);
  LoadAccounts(*services_.accounts);  // 6
  ShowAccounts();
  LoadRunSettingsIntoControls();  // 7
  tray_->Show();                  // 8
  // 9: the run flags, the house countdown and the clock ticks start cleared.
  runs_->SetProxy(services_.discoverProxy());               // 10
  makerNotices_->CheckVersionAtStart();                     // 2
  setWindowTitle(kProductName + QLatin1Char(' ') + kWindowVersion);  // 11
  scheduler_.StartTimers();                                 // 12
  ReadInstallOption();                                      // 13
  SetPriceLevel(1);                                         // 14
  makerNotices_->ShowBuiltIn(kBuiltInNotice);  // 15
  ui_.noticeLine->StartScrolling();
  options_->Refresh();
  SchedulerChanged();
}

void TfrMain::ShowAccounts() {
  accountsShown_ = services_.accounts->Snapshot();
  FillManualAccounts();
  for (CheckListBox* list : {ui_.parking.clbUser, ui_.house.clbHouseUser}) {
    const QSignalBlocker blocker(list);
    list->clear();
    for (const QString& email : accountsShown_.emails) list->AddCheckItem(email, true);
  }
  options_->Refresh();
}

// The manual e-mail box lists the accounts shown, none chosen.
void TfrMain::FillManualAccounts() {
  QComboBox* user = ui_.manual.cbbUser;
  if (!user) return;
  const QSignalBlocker userBlocker(user);
  user->clear();
  for (const QString& email : accountsShown_.emails) user->addItem(email);
  user->setCurrentIndex(-1);
  user->setEditText(QString());
}

void TfrMain::ReloadAccounts() {
  LoadAccounts(*services_.accounts);
  ShowAccounts();
  if (ui_.manual.edtPsd) ui_.manual.edtPsd->clear();
}

void TfrMain::SetAutoInstallApps(bool on) { options_->SetAutoInstallApps(on); }

void TfrMain::LoadRunSettingsIntoControls() {
  RunSettings settings = options_->RunSettingsOfControls();
  if (LoadRunSettings(services_.storage, settings) != StorageResult::Done) TickDefaults(lists_, settings);
  options_->ApplyRunSettings(settings);
}

void TfrMain::SaveRunSettingsCommand() {
  if (SaveRunSettings(services_.storage, options_->RunSettingsOfControls()) != StorageResult::Done) {
    services_.showWarning(QStringLiteral("保存失败！"));
  }
}

// A missing value, or one that is no flag, counts as false.
void TfrMain::ReadInstallOption() {
  const auto options = OpenStartupOptions(services_.startupOptionsFile);
  // The stored flag means "do not add", so it is negated: a flag that is on gives false, and a
  // missing flag turns installing on.
  options_->SetAutoInstallApps(!StartupFlagOn(*options, startup::kAddToolBar));
}

StartupOptions TfrMain::ReadStartupOptions() {
  // Opened anew on each call, so the answer is what is stored now and not what was read at the
  // start.
  const auto options = OpenStartupOptions(services_.startupOptionsFile);
  return {StartupFlagOn(*options, startup::kAutoCar), StartupFlagOn(*options, startup::kAutoHouse),
          StartupFlagOn(*options, startup::kAutoMin)};
}

void TfrMain::AttachWindowMaker(Window which, WindowMaker make) {
  const auto index = static_cast<std::size_t>(which);
  windowMakers_[index] = std::move(make);
  ui_.menus.windowActions[index]->setEnabled(windows_[index] != nullptr || windowMakers_[index] != nullptr);
}

void TfrMain::AttachWindow(Window which, QWidget* window) {
  windows_[static_cast<std::size_t>(which)] = window;
  if (window) places_->Keep(*window);
  ui_.menus.windowActions[static_cast<std::size_t>(which)]->setEnabled(window != nullptr);
}

// ---------------------------------------------------------------- log panes

void TfrMain::ShowLogLine(const QString& text, int channel, LogColor color) {
  try {
    switch (channel) {
      case kParkingPane:
        AppendRichLine(*ui_.logs.reCarInfo, text, color);
        break;
      case kHousePane:
        AppendRichLine(*ui_.logs.reHouseInfo, text, color);
        break;
      case kHarvestPane:
        // This pane takes plain text, so the colour is dropped; a line for an unknown channel is
        // not shown at all.
        AppendPlainLine(*ui_.logs.moHavestInfo, text);
        break;
      default:
        break;
    }
  } catch (...) {  // a line that cannot be shown is lost; the caller goes on
  }
}

// Goes through the run controller instead of straight to a pane; the controller was given
// ShowLogLine as its way to the panes.
void TfrMain::Log(const QString& text, int channel, LogColor color) { runs_->AppendLog(text, channel, color); }

void TfrMain::ShowPaneOfPage(int page) {
  if (page == kManualPage) MakeManualPage();
  ShowAreaOfPage(ui_, page);
  if (page == kStatsPage && stats_) stats_->PageShown();
}

// ---------------------------------------------------------------- runs

// A run walks the accounts the lists show, whose ticks it reads: the account
// manager may be changing the store meanwhile, and its changes reach the runs
// when it closes and the lists are rebuilt.
bool TfrMain::StartParkingRun(RunMode mode) {
  // StartParkingRun of the controller takes no mode, so the mode has to be set before the call.
  options_->SetRunMode(mode);
  return runs_->StartParkingRun(accountsShown_);
}

bool TfrMain::StartHouseRun() { return runs_->StartHouseRun(accountsShown_); }

void TfrMain::StopRun(RunKind kind) {
  if (runs_->StopRun(kind)) SchedulerChanged();
}

void TfrMain::ManualCommand(ManualAction action) {
  // Tested before the request is taken, so a click that cannot start a run does not replace the
  // request of one already under way.
  if (!scheduler_.CanStartParkingRun()) return;
  options_->TakeManualRequest(action);
  scheduler_.StartManualParkingRun();
}

void TfrMain::CheckSite() {
  // An empty site/root answers nothing (the red line as for any site that
  // does not answer); it is also told once as a notice.
  if (!siteUnsetTold_ && runs_->ClientSettingsNow().siteRoot.trimmed().isEmpty()) {
    siteUnsetTold_ = true;
    Notify({NoticeEvent::SiteUnreachable, QString(), std::nullopt, clock_->UnixSeconds(),
            QStringLiteral("未设置站点地址 (site/root)")});
  }
  RunInBackground<bool>(
      this, [check = services_.checkSite, client = runs_->ClientSettingsNow()] { return check(client); },
      [this](bool reachable) { scheduler_.SiteCheckAnswered(reachable); });
}

void TfrMain::QueryClock() {
  QueryBeijingTime(this, settings_.Text(keys::kClockServer), *clock_,
                   [this](const QDateTime& time) { scheduler_.SetBeijingClock(time); });
}

void TfrMain::StartNoticeWorker() { makerNotices_->StartPass(); }

// ---------------------------------------------------------------- fruit selling

// "全部出售": the selling job over the accounts ticked in the house account
// list.
void TfrMain::SellAllFruit() {
  JobRequest request;
  request.accounts = accountsShown_;
  // The ticks are taken at the click together with the accounts, and tick i belongs to account i.
  // Changes in the list after that do not reach the job.
  request.accountTicks = ui_.house.clbHouseUser->CheckedStates();
  StartJob(RunKind::Selling, std::move(request), *ui_.house.btnSell);
}

// The button stays disabled until the job's end hook gives it back (on every
// path); a job not started gives it back at once.
void TfrMain::StartJob(RunKind kind, JobRequest request, QPushButton& button) {
  // Must come before StartJob: if a short job had already ended and enabled the button, disabling
  // it afterwards would leave it grey with no hook left to come.
  button.setEnabled(false);
  if (!runs_->StartJob(kind, std::move(request))) button.setEnabled(true);
}

// ---------------------------------------------------------------- friends

// The manual account (the e-mail trimmed) and the invitation text of this
// moment.
JobRequest TfrMain::ManualFriendsRequest() {
  JobRequest request;
  {
    // While this scope lives, the guard lets text queries through. The block ends right after the
    // two guarded boxes are read, and the message box, which is not guarded, is read outside it.
    const OwnTextReadScope ownRead(textGuard_);
    request.email = TrimSpacesAndControls(ui_.manual.cbbUser->currentText());
    request.password = ui_.manual.edtPsd->text();
  }
  request.message = ui_.manual.edtAddFriend->text();
  return request;
}

// "添加好友": the invitation job; an empty e-mail or password is the job's to
// answer, in the pane.
void TfrMain::InviteFriends() { StartJob(RunKind::Invitations, ManualFriendsRequest(), *ui_.manual.btnAddFriend); }

// "同意好友": nothing at all while the e-mail or password is empty; otherwise
// the approval job, on a worker of its own so that the window stays
// responsive through its pauses.
void TfrMain::AcceptFriendRequests() {
  JobRequest request = ManualFriendsRequest();
  if (request.email.isEmpty() || request.password.isEmpty()) return;
  // ManualFriendsRequest fills in the invitation text for both jobs, and approvals do not use one.
  request.message.clear();
  StartJob(RunKind::Approvals, std::move(request), *ui_.manual.btnAgreeFriend);
}

// ---------------------------------------------------------------- options

void TfrMain::SetPriceLevel(int level) {
  options_->SetStealPriceLevel(level);
  // The level must lie between 1 and the number of actions. Checking an action from code emits
  // toggled but not triggered, so this does not call SetPriceLevel again.
  ui_.menus.priceLevels->actions().at(level - 1)->setChecked(true);
}

// ---------------------------------------------------------------- scheduler view

void TfrMain::Notify(const Notice& notice) {
  if (services_.history) services_.history->Deliver(notice);
}

void TfrMain::SchedulerChanged() {
  if (!ui_.statusPanels[0]) return;  // not built yet
  const SchedulerView& view = scheduler_.View();
  ui_.statusPanels[0]->setText(view.parkingPanel);
  ui_.statusPanels[1]->setText(view.housePanel);
  ui_.statusPanels[2]->setText(view.clockPanel);
  statusBar()->setToolTip(view.clockHint);
  ui_.parking.btnAuto->setText(view.parkingButtonCaption);
  ui_.house.btnHouseAuto->setText(view.houseButtonCaption);
  for (QPushButton* button : {ui_.parking.btnAuto, ui_.manual.btnParking, ui_.manual.btnPostCar, ui_.manual.btnShow}) {
    if (button) button->setEnabled(view.parkingControlsEnabled);  // the manual ones once made
  }
  ui_.house.btnHouseAuto->setEnabled(view.houseButtonEnabled);
  const bool parkingStoppable = scheduler_.ParkingBusy() && runs_ && !runs_->Stopping(RunKind::Parking);
  const bool houseStoppable = scheduler_.HouseBusy() && runs_ && !runs_->Stopping(RunKind::House);
  ui_.parking.btnStop->setEnabled(parkingStoppable);
  ui_.house.btnHouseStop->setEnabled(houseStoppable);
  tray_->SetStopsEnabled(parkingStoppable, houseStoppable);
  ui_.menus.mmSet->menuAction()->setEnabled(view.settingsMenuEnabled);
  tray_->SetNormal(view.trayIconNormal);
}

void TfrMain::SelectPage(int page) { ui_.pages->setCurrentIndex(page); }

// ---------------------------------------------------------------- tray and window

QIcon TfrMain::CurrentTrayIcon() const { return tray_->CurrentIcon(); }

QMenu* TfrMain::TrayMenu() const { return tray_->Menu(); }

void TfrMain::RestoreFromTray() {
  // showNormal brings the window back from both the hidden and the minimised state, the two that
  // closeEvent can leave it in.
  showNormal();
  raise();
  activateWindow();
}

void TfrMain::ShowAttachedWindow(Window which) {
  const auto index = static_cast<std::size_t>(which);
  if (!windows_[index] && windowMakers_[index]) {
    std::unique_ptr<QWidget> made = windowMakers_[index]();
    AttachWindow(which, made.get());
    madeWindows_.push_back(std::move(made));
  }
  if (QWidget* window = windows_[index]) {
    if (!window->isVisible()) PlaceOn(*window, this);
    window->show();
    window->raise();
    window->activateWindow();
  }
}

// Uses close() rather than hide() so that closeEvent can choose between hiding and minimising.
void TfrMain::HideToTray() { close(); }

void TfrMain::RequestExit() {
  // Set before close(), because closeEvent runs inside that call and reads the flag.
  exitRequested_ = true;
  close();
}

// Without a tray on the desktop a hidden window could not be brought back (and
// a second start is refused), so there closing minimises it instead.
void TfrMain::closeEvent(QCloseEvent* event) {
  if (!exitRequested_) {
    if (services_.trayAvailable()) {
      hide();
      ReleaseWindowSurface(*this);
    } else {
      showMinimized();
    }
    event->ignore();
    return;
  }
  tray_->Hide();
  event->accept();
  emit Ended();
}

void TfrMain::showEvent(QShowEvent* event) {
  ShowMakerFeatures();
  QMainWindow::showEvent(event);
  shown_ = true;
  FollowShown();
}

// Hidden to the tray, or minimised (the window system's hide event).
void TfrMain::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  shown_ = false;
  FollowShown();
}

void TfrMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) FollowShown();
}

void TfrMain::FollowShown() { scheduler_.SetHidden(!shown_ || isMinimized()); }

void TfrMain::ShowNotice(LogColor textColor, LogColor backColor, const QString& link, const QString& text) {
  ui_.noticeLine->ShowNotice(textColor, backColor, link, text);
}

void TfrMain::ShowMakerFeatures() {
  const bool shown = companions_.IsMakerAccount(accountsShown_);
  ui_.menus.voteAction->setVisible(shown);
  if (!ui_.manual.cbbUser) return;  // the manual page is not made yet
  ui_.manual.edtAddFriend->setVisible(shown);
  ui_.manual.btnAgreeFriend->setVisible(shown);
}

void TfrMain::OpenAccountInBrowser(const CheckListBox& list) {
  const QList<QListWidgetItem*> selected = list.selectedItems();
  if (selected.isEmpty()) return;
  const int row = list.row(selected.front());
  // The row indexes the snapshot, not the list, so it is checked against the number of accounts
  // there before both the e-mail and the password are taken from it.
  if (row < 0 || row >= accountsShown_.count()) return;
  companions_.OpenInBrowser(accountsShown_.emails.at(row), accountsShown_.passwords.at(row));
}

}  // namespace vantuo
