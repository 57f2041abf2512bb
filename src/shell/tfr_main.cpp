#include "shell/tfr_main.h"

#include "games/built_in_games.h"
#include "session/scraping.h"
#include "platform/startup_options.h"
#include "session/site_session.h"
#include "shell/about_window.h"
#include "shell/check_list_box.h"
#include "shell/companion_programs.h"
#include "shell/log_panes.h"
#include "shell/maker_notices.h"
#include "shell/network_clock.h"
#include "shell/notice_line.h"
#include "shell/options_presenter.h"
#include "shell/run_controller.h"
#include "shell/stats_page.h"
#include "shell/tray_controller.h"
#include "shell/background.h"
#include "shell/tray_icons.h"
#include "storage/run_settings.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace vantuo {

namespace {

constexpr int kWindowWidth = 560;
constexpr int kPagesHeight = 196;
constexpr int kLogAreaHeight = 300;
constexpr int kHarvestPaneHeight = 48;
constexpr int kManualPage = 0;
constexpr int kAutoPage = 1;
constexpr int kHousePage = 2;
constexpr int kStatsPage = 3;
constexpr int kPagesSpacing = 4;
constexpr double kOpacity = 220.0 / 255.0;

const QString kBuiltInNotice =
    QStringLiteral("欢迎使用万拓网助手！停车和住房两个周期按时自动运行，关闭窗口后程序在托盘中继续工作。");

// The games as they declare their option lists; never run.
GameRegistry GamesForCaptions() {
  HouseCycleState unused;
  return BuiltInGames({unused});
}

const QStringList kPriceLevels = {
    QStringLiteral("100元以上"),  QStringLiteral("300元以上"),  QStringLiteral("500元以上"),
    QStringLiteral("1000元以上"), QStringLiteral("3000元以上"),
};

const QString kAccountListHint = QStringLiteral("双击帐户去自己的万拓网");

QPushButton* Button(const QString& caption, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

QSpinBox* HoursBox(int maximum, int initial, const QString& name, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(1, maximum);
  box->setValue(initial);
  box->setToolTip(QStringLiteral("范围：1~%1").arg(maximum));
  return box;
}

QTextEdit* RichPane(const QString& name, QWidget* parent) {
  auto* pane = new QTextEdit(parent);
  pane->setObjectName(name);
  pane->setReadOnly(true);
  pane->setLineWrapMode(QTextEdit::NoWrap);
  pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane->setFont(SongFont(12));
  pane->setTextColor(ColorOfLogValue(kBlue));
  pane->setUndoRedoEnabled(false);
  return pane;
}

// The cycle box, its hours and "小时" in one row.
QWidget* CycleRow(QCheckBox* loop, QSpinBox* hours, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(loop);
  layout->addWidget(hours);
  layout->addWidget(new QLabel(QStringLiteral("小时"), row));
  layout->addStretch();
  return row;
}

bool StartDetached(const QString& program, const QStringList& arguments, const QString& folder) {
  return QProcess::startDetached(program, arguments, folder);
}

}  // namespace

QFont SongFont(int pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                    QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Droid Sans Fallback")});
  font.setPixelSize(pixelSize);
  return font;
}

TfrMain::TfrMain(ShellServices services, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      services_(std::move(services)),
      settings_(*services_.settings),
      scheduler_(*this, clock_, secondTimer_, parkingTimer_, startupTimer_) {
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
  BuildWindow();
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
  if (services_.history) services_.history->RemoveNoticeSink(tray_);
  runs_->Close();
}

RunHost& TfrMain::runHost() { return *runs_; }

void TfrMain::BuildControllers() {
  runs_ = std::make_unique<RunController>(
      this, scheduler_,
      PaneSink{[this](const QString& text, int channel, LogColor color) { ShowLogLine(text, channel, color); },
               [this] { RemoveLastPaneLine(*reCarInfo_); },
               [this](const QString& fragment) { RemoveRecentPaneLines(*reCarInfo_, fragment); }},
      settings_, clock_, services_.logFile);
  runs_->MakeRuns(services_);
  // Each one-off job's button is disabled while its job runs.
  for (const auto& [kind, button] : {std::pair{RunKind::Selling, btnSell_}, std::pair{RunKind::Invitations, btnAddFriend_},
                                     std::pair{RunKind::Approvals, btnAgreeFriend_}}) {
    runs_->WatchJob(kind, [button](bool running) { button->setEnabled(!running); });
    button->setEnabled(runs_->CanStartJob(kind));
  }
  if (services_.history) {
    runs_->SetRecorder(services_.history);
    stats_ = std::make_unique<StatsPresenter>(*services_.history, *statsPage_,
                                              [this] { return services_.accounts->Snapshot().emails; });
    runs_->SetRunEndedHandler([this](RunKind) { stats_->RunEnded(); });
  }
  options_ = new OptionsPresenter({clbUser_, clbFn_, clbHouseUser_, clbHouseFn_, cbLoop_, cbHouseLoop_, seLoopTime_,
                                   seHouseLoopTime_, edtSlave_, edtAddFriend_, cbbUser_, edtPsd_},
                                  textGuard_, *runs_, this);
  makerNotices_ = std::make_unique<MakerNotices>(
      settings_, [this] { return runs_->ClientSettingsNow().proxy; },
      MakerNoticeView{[this](const MakerNotice& notice) {
                        noticeLine_->ShowNotice(notice.textColor, notice.backColor, notice.link, notice.text);
                      },
                      [this](const QString& text, int channel, LogColor color) { Log(text, channel, color); },
                      [this](const QString& text) { services_.showMessage(text); },
                      [this](const QString& address) { services_.openAddress(address); }});
  tray_ = new TrayController(this, {[this] { RestoreFromTray(); }, [this] { RequestExit(); },
                                    [this] {
                                      scheduler_.TrayIconClicked();
                                      RestoreFromTray();
                                    }});
  if (services_.history) services_.history->AddNoticeSink(tray_);
}

// ---------------------------------------------------------------- creation

void TfrMain::BuildWindow() {
  setObjectName(QStringLiteral("frMain"));
  setFont(SongFont(12));
  setWindowOpacity(kOpacity);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->setSpacing(kPagesSpacing);

  pages_ = new QTabWidget(central);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  pages_->addTab(BuildManualPage(), QStringLiteral("手动"));
  const GameRegistry games = GamesForCaptions();
  pages_->addTab(BuildParkingPage(games.OptionCaptions(RunKind::Parking)), QStringLiteral("自动"));
  pages_->addTab(BuildHousePage(games.OptionCaptions(RunKind::House)), QStringLiteral("住房"));
  pages_->addTab(BuildStatsPage(), QStringLiteral("统计"));
  pages_->setFixedHeight(kPagesHeight);
  layout->addWidget(pages_);
  logArea_ = BuildLogArea();
  layout->addWidget(logArea_);

  noticeLine_ = new NoticeLine([this](const QString& link) { services_.openAddress(link); }, central);
  layout->addWidget(noticeLine_);
  setCentralWidget(central);

  BuildStatusBar();
  BuildMenus();
  BuildPriceLevelMenu();

  central->setFixedWidth(kWindowWidth);
  adjustSize();
  setFixedSize(sizeHint());
  layout->activate();  // the notice line knows its width before it is first shown
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

QWidget* TfrMain::BuildManualPage() {
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->setHorizontalSpacing(10);

  cbbUser_ = new QComboBox(page);
  cbbUser_->setObjectName(QStringLiteral("cbbUser"));
  cbbUser_->setEditable(true);
  cbbUser_->setInsertPolicy(QComboBox::NoInsert);
  edtPsd_ = new QLineEdit(page);
  edtPsd_->setObjectName(QStringLiteral("edtPsd"));
  edtPsd_->setEchoMode(QLineEdit::Password);
  edtPsd_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"

  btnParking_ = Button(QStringLiteral("停 车"), QStringLiteral("btnParking"), page);
  btnParking_->setDefault(true);
  btnPostCar_ = Button(QStringLiteral("贴 条"), QStringLiteral("btnPostCar"), page);
  btnShow_ = Button(QStringLiteral("查 看"), QStringLiteral("btnShow"), page);
  btnAddFriend_ = Button(QStringLiteral("添加好友"), QStringLiteral("btnAddFriend"), page);
  edtAddFriend_ = new QLineEdit(page);
  edtAddFriend_->setObjectName(QStringLiteral("edtAddFriend"));
  btnAgreeFriend_ = Button(QStringLiteral("同意好友"), QStringLiteral("BtnAgreefriend"), page);

  grid->addWidget(new QLabel(QStringLiteral("Email:"), page), 0, 0);
  grid->addWidget(cbbUser_, 0, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("密 码:"), page), 1, 0);
  grid->addWidget(edtPsd_, 1, 1, 1, 3);
  grid->addWidget(btnParking_, 2, 1);
  grid->addWidget(btnPostCar_, 2, 2);
  grid->addWidget(btnShow_, 2, 3);
  grid->addWidget(btnAddFriend_, 3, 1);
  grid->addWidget(edtAddFriend_, 3, 2);
  grid->addWidget(btnAgreeFriend_, 3, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(3, 1);
  return page;
}

QWidget* TfrMain::BuildParkingPage(const QStringList& optionCaptions) {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(6, 6, 6, 6);

  clbUser_ = new CheckListBox(page);
  clbUser_->setObjectName(QStringLiteral("clbUser"));
  clbUser_->setToolTip(kAccountListHint);
  clbFn_ = new CheckListBox(page);
  clbFn_->setObjectName(QStringLiteral("clbFn"));
  for (const QString& option : optionCaptions) clbFn_->AddCheckItem(option);
  clbFn_->setFixedWidth(120);

  cbLoop_ = new QCheckBox(QStringLiteral("循环周期:"), page);
  cbLoop_->setObjectName(QStringLiteral("cbLoop"));
  cbLoop_->setChecked(true);
  seLoopTime_ = HoursBox(12, 6, QStringLiteral("seLoopTime"), page);
  btnAuto_ = Button(QStringLiteral("自动执行"), QStringLiteral("btnAuto"), page);
  edtSlave_ = new QLineEdit(QStringLiteral("我的奴隶"), page);
  edtSlave_->setObjectName(QStringLiteral("edtSlave"));
  edtSlave_->setToolTip(QStringLiteral("奴隶绰号"));

  auto* side = new QVBoxLayout;
  side->addWidget(CycleRow(cbLoop_, seLoopTime_, page));
  side->addWidget(btnAuto_);
  side->addWidget(edtSlave_);
  side->addStretch();

  row->addWidget(clbUser_, 1);
  row->addWidget(clbFn_);
  row->addLayout(side);
  return page;
}

QWidget* TfrMain::BuildHousePage(const QStringList& optionCaptions) {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(6, 6, 6, 6);

  clbHouseUser_ = new CheckListBox(page);
  clbHouseUser_->setObjectName(QStringLiteral("clbHouseUser"));
  clbHouseUser_->setToolTip(kAccountListHint);
  clbHouseFn_ = new CheckListBox(page);
  clbHouseFn_->setObjectName(QStringLiteral("clbHouseFn"));
  for (const QString& option : optionCaptions) clbHouseFn_->AddCheckItem(option);
  clbHouseFn_->setFlow(QListView::TopToBottom);  // two columns
  clbHouseFn_->setWrapping(true);
  clbHouseFn_->setResizeMode(QListView::Adjust);
  clbHouseFn_->setFixedWidth(214);
  clbHouseFn_->setContextMenuPolicy(Qt::CustomContextMenu);

  cbHouseLoop_ = new QCheckBox(QStringLiteral("循环周期:"), page);
  cbHouseLoop_->setObjectName(QStringLiteral("cbHouseLoop"));
  cbHouseLoop_->setChecked(true);
  seHouseLoopTime_ = HoursBox(24, 1, QStringLiteral("seHouseLoopTime"), page);
  btnHouseAuto_ = Button(QStringLiteral("自动执行"), QStringLiteral("btnHouseAuto"), page);
  btnSell_ = Button(QStringLiteral("全部出售"), QStringLiteral("btnSell"), page);

  auto* side = new QVBoxLayout;
  side->addWidget(CycleRow(cbHouseLoop_, seHouseLoopTime_, page));
  side->addWidget(btnHouseAuto_);
  side->addWidget(btnSell_);
  side->addStretch();

  row->addWidget(clbHouseUser_, 1);
  row->addWidget(clbHouseFn_);
  row->addLayout(side);
  return page;
}

QWidget* TfrMain::BuildStatsPage() {
  statsPage_ = new StatsPage;
  return statsPage_;
}

QWidget* TfrMain::BuildLogArea() {
  auto* area = new QWidget;
  area->setFixedHeight(kLogAreaHeight);
  auto* stack = new QGridLayout(area);
  stack->setContentsMargins(0, 0, 0, 0);

  pnlCar_ = new QWidget(area);
  pnlCar_->setObjectName(QStringLiteral("pnlCar"));
  auto* carLayout = new QVBoxLayout(pnlCar_);
  carLayout->setContentsMargins(0, 0, 0, 0);
  reCarInfo_ = RichPane(QStringLiteral("reCarInfo"), pnlCar_);
  carLayout->addWidget(reCarInfo_);

  pnlHouse_ = new QWidget(area);
  pnlHouse_->setObjectName(QStringLiteral("pnlHouse"));
  auto* houseLayout = new QVBoxLayout(pnlHouse_);
  houseLayout->setContentsMargins(0, 0, 0, 0);
  houseLayout->setSpacing(2);
  reHouseInfo_ = RichPane(QStringLiteral("reHouseInfo"), pnlHouse_);
  moHavestInfo_ = new QPlainTextEdit(pnlHouse_);
  moHavestInfo_->setObjectName(QStringLiteral("moHavestInfo"));
  moHavestInfo_->setReadOnly(true);
  moHavestInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  moHavestInfo_->setFixedHeight(kHarvestPaneHeight);
  moHavestInfo_->setUndoRedoEnabled(false);
  houseLayout->addWidget(reHouseInfo_);
  houseLayout->addWidget(moHavestInfo_);

  stack->addWidget(pnlCar_, 0, 0);
  stack->addWidget(pnlHouse_, 0, 0);
  return area;
}

void TfrMain::BuildStatusBar() {
  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("StatusBar1"));
  bar->setSizeGripEnabled(false);
  const int widths[] = {130, 130, 100};
  for (int i = 0; i < 3; ++i) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFixedWidth(widths[i]);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(panel);
    statusPanels_[static_cast<size_t>(i)] = panel;
  }
  setStatusBar(bar);
}

void TfrMain::BuildMenus() {
  QMenuBar* bar = menuBar();
  mmSet_ = bar->addMenu(QStringLiteral("设置(&S)"));
  mmSet_->setObjectName(QStringLiteral("mmSet"));
  QAction* save = mmSet_->addAction(QStringLiteral("保存停车/住房设置(&C)"));
  save->setObjectName(QStringLiteral("mmSave"));
  connect(save, &QAction::triggered, this, &TfrMain::SaveRunSettingsCommand);

  const auto windowItem = [this](QMenu* menu, Window which, const QString& caption, const QString& name) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    action->setEnabled(false);  // until its window is attached
    connect(action, &QAction::triggered, this, [this, which] {
      if (QWidget* window = windows_[static_cast<size_t>(which)]) {
        window->show();
        window->raise();
        window->activateWindow();
      }
    });
    windowActions_[static_cast<size_t>(which)] = action;
  };
  windowItem(mmSet_, Window::StartupOptions, QStringLiteral("自动运行设置(&S)"), QStringLiteral("mmAutoRun"));
  windowItem(mmSet_, Window::Accounts, QStringLiteral("帐户管理(&M)"), QStringLiteral("mmUser"));
  windowItem(mmSet_, Window::SlaveWhitelist, QStringLiteral("朋友买卖白名单(&F)"), QStringLiteral("mmSlave"));
  windowItem(mmSet_, Window::BitePriority, QStringLiteral("优先咬的朋友(&B)"), QStringLiteral("mmBite"));
  windowItem(mmSet_, Window::BiteRest, QStringLiteral("咬人优先休息的朋友"), QStringLiteral("mmBite2"));
  windowItem(mmSet_, Window::BiteShield, QStringLiteral("咬人保护"), QStringLiteral("mmBite1"));
  mmSet_->addSeparator();
  QAction* exit = mmSet_->addAction(QStringLiteral("退出程序(&X)"));
  exit->setObjectName(QStringLiteral("mmExit"));
  connect(exit, &QAction::triggered, this, &TfrMain::RequestExit);
  mmVote_ = mmSet_->addAction(QStringLiteral("投票系统(&V)"));
  mmVote_->setObjectName(QStringLiteral("mmVote"));
  mmVote_->setVisible(false);
  connect(mmVote_, &QAction::triggered, this, [this] { companions_.StartVote(accountsShown_); });

  const QString home = settings_.Text(keys::kMakerHome).trimmed();
  QMenu* help = bar->addMenu(QStringLiteral("帮助(&H)"));
  help->setObjectName(QStringLiteral("mmHelpMenu"));
  QAction* helpItem = help->addAction(QStringLiteral("帮助(&H)"));
  helpItem->setObjectName(QStringLiteral("mmHelp"));
  helpItem->setEnabled(!home.isEmpty());
  connect(helpItem, &QAction::triggered, this, [this, home] { services_.openAddress(home); });
  windowItem(help, Window::About, QStringLiteral("关于(&A)"), QStringLiteral("mmAbout"));

  if (!home.isEmpty()) {
    QAction* site = bar->addAction(home);
    site->setObjectName(QStringLiteral("mmSite"));
    connect(site, &QAction::triggered, this, [this, home] { services_.openAddress(home); });
  }
}

void TfrMain::BuildPriceLevelMenu() {
  priceLevelMenu_ = new QMenu(this);
  priceLevelMenu_->setObjectName(QStringLiteral("pmPriceLevel"));
  priceLevels_ = new QActionGroup(this);
  priceLevels_->setExclusive(true);
  for (int level = 1; level <= kPriceLevels.size(); ++level) {
    QAction* item = priceLevelMenu_->addAction(kPriceLevels.at(level - 1));
    item->setCheckable(true);
    item->setChecked(level == 1);
    priceLevels_->addAction(item);
    connect(item, &QAction::triggered, this, [this, level] { SetPriceLevel(level); });
  }
  connect(clbHouseFn_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { priceLevelMenu_->popup(clbHouseFn_->viewport()->mapToGlobal(at)); });
}

void TfrMain::ConnectControls() {
  options_->ConnectControls();
  connect(cbbUser_, &QComboBox::currentTextChanged, this, [this] {
    if (options_) options_->ManualUserChanged(accountsShown_);
  });

  connect(pages_, &QTabWidget::currentChanged, this, &TfrMain::ShowPaneOfPage);
  connect(btnParking_, &QPushButton::clicked, this, [this] { ManualCommand(ManualAction::Park); });
  connect(btnPostCar_, &QPushButton::clicked, this, [this] { ManualCommand(ManualAction::Ticket); });
  connect(btnShow_, &QPushButton::clicked, this, [this] { ManualCommand(ManualAction::Report); });
  connect(edtPsd_, &QLineEdit::returnPressed, btnParking_, &QPushButton::click);
  connect(cbbUser_->lineEdit(), &QLineEdit::returnPressed, btnParking_, &QPushButton::click);
  connect(btnAuto_, &QPushButton::clicked, this, [this] { scheduler_.ParkingAutoClicked(); });
  connect(btnHouseAuto_, &QPushButton::clicked, this, [this] { scheduler_.HouseAutoClicked(); });
  connect(btnSell_, &QPushButton::clicked, this, &TfrMain::SellAllFruit);
  connect(btnAddFriend_, &QPushButton::clicked, this, &TfrMain::InviteFriends);
  connect(btnAgreeFriend_, &QPushButton::clicked, this, &TfrMain::AcceptFriendRequests);
  connect(clbUser_, &CheckListBox::DoubleClicked, this, [this] { OpenAccountInBrowser(*clbUser_); });
  connect(clbHouseUser_, &CheckListBox::DoubleClicked, this, [this] { OpenAccountInBrowser(*clbHouseUser_); });
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // The end of the desktop session ends the program without a prompt.
    connect(app, &QGuiApplication::commitDataRequest, this, [this] { exitRequested_ = true; });
  }
}

// The creation steps of the main window, in their order.
void TfrMain::Create() {
  scheduler_.StartClock();  // 1: the clock
  // 2: the version check, on a worker once the proxy is known (after 10).
  // 3: the main account's user ID lives with the parking run.
  textGuard_.Guard(edtPsd_);  // 4
  textGuard_.Guard(cbbUser_);
  textGuard_.Guard(cbbUser_->lineEdit());
  pages_->setCurrentIndex(kAutoPage);  // 5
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
  noticeLine_->StartScrolling();
  options_->Refresh();
  SchedulerChanged();
}

void TfrMain::ShowAccounts() {
  accountsShown_ = services_.accounts->Snapshot();
  {
    const QSignalBlocker userBlocker(cbbUser_);
    cbbUser_->clear();
    for (const QString& email : accountsShown_.emails) cbbUser_->addItem(email);
    cbbUser_->setCurrentIndex(-1);
    cbbUser_->setEditText(QString());
  }
  for (CheckListBox* list : {clbUser_, clbHouseUser_}) {
    const QSignalBlocker blocker(list);
    list->clear();
    for (const QString& email : accountsShown_.emails) list->AddCheckItem(email, true);
  }
  options_->Refresh();
}

void TfrMain::ReloadAccounts() {
  LoadAccounts(*services_.accounts);
  ShowAccounts();
  edtPsd_->clear();
}

void TfrMain::SetAutoInstallApps(bool on) { options_->SetAutoInstallApps(on); }

void TfrMain::LoadRunSettingsIntoControls() {
  RunSettings settings = options_->RunSettingsOfControls();
  if (LoadRunSettings(services_.storage, settings) != kStorageDone) TickFirstOptions(settings);
  options_->ApplyRunSettings(settings);
}

void TfrMain::SaveRunSettingsCommand() {
  if (SaveRunSettings(services_.storage, options_->RunSettingsOfControls()) != kStorageDone) {
    services_.showMessage(QStringLiteral("保存失败！"));
  }
}

// A missing value, or one that is no flag, counts as false.
void TfrMain::ReadInstallOption() {
  const auto options = OpenStartupOptions(services_.startupOptionsFile);
  options_->SetAutoInstallApps(!StartupFlagOn(*options, startup::kAddToolBar));
}

StartupOptions TfrMain::ReadStartupOptions() {
  const auto options = OpenStartupOptions(services_.startupOptionsFile);
  return {StartupFlagOn(*options, startup::kAutoCar), StartupFlagOn(*options, startup::kAutoHouse),
          StartupFlagOn(*options, startup::kAutoMin)};
}

void TfrMain::AttachWindow(Window which, QWidget* window) {
  windows_[static_cast<size_t>(which)] = window;
  windowActions_[static_cast<size_t>(which)]->setEnabled(window != nullptr);
}

// ---------------------------------------------------------------- log panes

void TfrMain::ShowLogLine(const QString& text, int channel, LogColor color) {
  try {
    switch (channel) {
      case kParkingPane:
        AppendRichLine(*reCarInfo_, text, color);
        break;
      case kHousePane:
        AppendRichLine(*reHouseInfo_, text, color);
        break;
      case kHarvestPane:
        AppendPlainLine(*moHavestInfo_, text);
        break;
      default:
        break;
    }
  } catch (...) {  // a line that cannot be shown is lost; the caller goes on
  }
}

void TfrMain::Log(const QString& text, int channel, LogColor color) { runs_->AppendLog(text, channel, color); }

// The statistics take the log area's place too; the window keeps its size.
void TfrMain::ShowPaneOfPage(int page) {
  const bool house = page == kHousePage;
  const bool stats = page == kStatsPage;
  pnlCar_->setVisible(!house);
  pnlHouse_->setVisible(house);
  // One gives way before the other grows: the window never needs more room.
  if (stats) {
    logArea_->setVisible(false);
    pages_->setFixedHeight(kPagesHeight + kPagesSpacing + kLogAreaHeight);
    if (stats_) stats_->PageShown();
  } else {
    pages_->setFixedHeight(kPagesHeight);
    logArea_->setVisible(true);
  }
}

// ---------------------------------------------------------------- runs

// A run walks the accounts the lists show, whose ticks it reads: the account
// manager may be changing the store meanwhile, and its changes reach the runs
// when it closes and the lists are rebuilt.
bool TfrMain::StartParkingRun(RunMode mode) {
  options_->SetRunMode(mode);
  return runs_->StartParkingRun(accountsShown_);
}

bool TfrMain::StartHouseRun() { return runs_->StartHouseRun(accountsShown_); }

void TfrMain::ManualCommand(ManualAction action) {
  if (!scheduler_.CanStartParkingRun()) return;
  options_->TakeManualRequest(action);
  scheduler_.StartManualParkingRun();
}

void TfrMain::CheckSite() {
  RunInBackground<bool>(
      this, [check = services_.checkSite, client = runs_->ClientSettingsNow()] { return check(client); },
      [this](bool reachable) { scheduler_.SiteCheckAnswered(reachable); });
}

void TfrMain::QueryClock() {
  QueryBeijingTime(this, settings_.Text(keys::kClockServer), clock_,
                   [this](const QDateTime& time) { scheduler_.SetBeijingClock(time); });
}

void TfrMain::StartNoticeWorker() { makerNotices_->StartPass(); }

// ---------------------------------------------------------------- fruit selling

// "全部出售": the selling job over the accounts ticked in the house account
// list.
void TfrMain::SellAllFruit() {
  JobRequest request;
  request.accounts = accountsShown_;
  request.accountTicks = clbHouseUser_->CheckedStates();
  StartJob(RunKind::Selling, std::move(request), *btnSell_);
}

// The button stays disabled until the job's end hook gives it back (on every
// path); a job not started gives it back at once.
void TfrMain::StartJob(RunKind kind, JobRequest request, QPushButton& button) {
  button.setEnabled(false);
  if (!runs_->StartJob(kind, std::move(request))) button.setEnabled(true);
}

// ---------------------------------------------------------------- friends

// The manual account (the e-mail trimmed) and the invitation text of this
// moment.
JobRequest TfrMain::ManualFriendsRequest() {
  JobRequest request;
  {
    const OwnTextReadScope ownRead(textGuard_);
    request.email = TrimSpacesAndControls(cbbUser_->currentText());
    request.password = edtPsd_->text();
  }
  request.message = edtAddFriend_->text();
  return request;
}

// "添加好友": the invitation job; an empty e-mail or password is the job's to
// answer, in the pane.
void TfrMain::InviteFriends() { StartJob(RunKind::Invitations, ManualFriendsRequest(), *btnAddFriend_); }

// "同意好友": nothing at all while the e-mail or password is empty; otherwise
// the approval job, on a worker of its own so that the window stays
// responsive through its pauses.
void TfrMain::AcceptFriendRequests() {
  JobRequest request = ManualFriendsRequest();
  if (request.email.isEmpty() || request.password.isEmpty()) return;
  request.message.clear();
  StartJob(RunKind::Approvals, std::move(request), *btnAgreeFriend_);
}

// ---------------------------------------------------------------- options

void TfrMain::SetPriceLevel(int level) {
  options_->SetStealPriceLevel(level);
  priceLevels_->actions().at(level - 1)->setChecked(true);
}

// ---------------------------------------------------------------- scheduler view

void TfrMain::SchedulerChanged() {
  if (!statusPanels_[0]) return;  // not built yet
  const SchedulerView& view = scheduler_.View();
  statusPanels_[0]->setText(view.parkingPanel);
  statusPanels_[1]->setText(view.housePanel);
  statusPanels_[2]->setText(view.clockPanel);
  statusBar()->setToolTip(view.clockHint);
  btnAuto_->setText(view.parkingButtonCaption);
  btnHouseAuto_->setText(view.houseButtonCaption);
  for (QPushButton* button : {btnAuto_, btnParking_, btnPostCar_, btnShow_}) {
    button->setEnabled(view.parkingControlsEnabled);
  }
  btnHouseAuto_->setEnabled(view.houseButtonEnabled);
  mmSet_->menuAction()->setEnabled(view.settingsMenuEnabled);
  tray_->SetNormal(view.trayIconNormal);
}

void TfrMain::SelectPage(int page) { pages_->setCurrentIndex(page); }

// ---------------------------------------------------------------- tray and window

QIcon TfrMain::CurrentTrayIcon() const { return tray_->CurrentIcon(); }

QMenu* TfrMain::TrayMenu() const { return tray_->Menu(); }

void TfrMain::RestoreFromTray() {
  showNormal();
  raise();
  activateWindow();
}

void TfrMain::HideToTray() { close(); }

void TfrMain::RequestExit() {
  exitRequested_ = true;
  close();
}

// Without a tray on the desktop a hidden window could not be brought back (and
// a second start is refused), so there closing minimises it instead.
void TfrMain::closeEvent(QCloseEvent* event) {
  if (!exitRequested_) {
    if (services_.trayAvailable()) {
      hide();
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
}

void TfrMain::ShowNotice(LogColor textColor, LogColor backColor, const QString& link, const QString& text) {
  noticeLine_->ShowNotice(textColor, backColor, link, text);
}

void TfrMain::ShowMakerFeatures() {
  const bool shown = companions_.IsMakerAccount(accountsShown_);
  mmVote_->setVisible(shown);
  edtAddFriend_->setVisible(shown);
  btnAgreeFriend_->setVisible(shown);
}

void TfrMain::OpenAccountInBrowser(const CheckListBox& list) {
  const QList<QListWidgetItem*> selected = list.selectedItems();
  if (selected.isEmpty()) return;
  const int row = list.row(selected.front());
  if (row < 0 || row >= accountsShown_.count()) return;
  companions_.OpenInBrowser(accountsShown_.emails.at(row), accountsShown_.passwords.at(row));
}

}  // namespace vantuo
