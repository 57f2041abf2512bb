#include "shell/tfr_main.h"

#include "games/built_in_games.h"
#include "session/site_session.h"
#include "shell/about_window.h"
#include "shell/check_list_box.h"
#include "shell/log_panes.h"
#include "shell/network_clock.h"
#include "shell/notice_line.h"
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

namespace vantuo {

namespace {

constexpr int kWindowWidth = 560;
constexpr int kPagesHeight = 196;
constexpr int kLogAreaHeight = 300;
constexpr int kHarvestPaneHeight = 48;
constexpr int kManualPage = 0;
constexpr int kAutoPage = 1;
constexpr int kHousePage = 2;
constexpr int kRelaunchMs = 20;
constexpr double kOpacity = 220.0 / 255.0;

const QString kBuiltInNotice =
    QStringLiteral("欢迎使用万拓网助手！停车和住房两个周期按时自动运行，关闭窗口后程序在托盘中继续工作。");

// The captions of a run's option list, as the games declare them.
QStringList OptionCaptions(RunKind kind) {
  HouseCycleState unused;
  return BuiltInGames({unused}).OptionCaptions(kind);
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
  workers_ = std::make_unique<WorkerPool>(*this, clock_, settings_, 1.0);
  if (services_.makeRun) {
    parkingRun_ = services_.makeRun(RunKind::Parking, *this, scheduler_.houseCycle(), *workers_);
    houseRun_ = services_.makeRun(RunKind::House, *this, scheduler_.houseCycle(), *workers_);
    sellRun_ = services_.makeRun(RunKind::Selling, *this, scheduler_.houseCycle(), *workers_);
  }

  BuildWindow();
  ConnectOptionCopy();
  Create();
}

// Runs still active are asked to stop and waited for; a run waiting in a hook
// goes on at once, since nothing is carried out for it any more.
TfrMain::~TfrMain() {
  handOver_.Close();
  workers_->RequestStop();
  parkingRun_.reset();
  houseRun_.reset();
  sellRun_.reset();
  workers_.reset();
}

// ---------------------------------------------------------------- creation

void TfrMain::BuildWindow() {
  setObjectName(QStringLiteral("frMain"));
  setFont(SongFont(12));
  setWindowOpacity(kOpacity);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->setSpacing(4);

  pages_ = new QTabWidget(central);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  pages_->addTab(BuildManualPage(), QStringLiteral("手动"));
  pages_->addTab(BuildParkingPage(), QStringLiteral("自动"));
  pages_->addTab(BuildHousePage(), QStringLiteral("住房"));
  pages_->setFixedHeight(kPagesHeight);
  layout->addWidget(pages_);
  layout->addWidget(BuildLogArea());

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
  // Their workers (invitations, approvals) are not part of this program yet.
  btnAddFriend_->setEnabled(false);
  btnAgreeFriend_->setEnabled(false);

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

QWidget* TfrMain::BuildParkingPage() {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(6, 6, 6, 6);

  clbUser_ = new CheckListBox(page);
  clbUser_->setObjectName(QStringLiteral("clbUser"));
  clbUser_->setToolTip(kAccountListHint);
  clbFn_ = new CheckListBox(page);
  clbFn_->setObjectName(QStringLiteral("clbFn"));
  for (const QString& option : OptionCaptions(RunKind::Parking)) clbFn_->AddCheckItem(option);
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

QWidget* TfrMain::BuildHousePage() {
  auto* page = new QWidget;
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(6, 6, 6, 6);

  clbHouseUser_ = new CheckListBox(page);
  clbHouseUser_->setObjectName(QStringLiteral("clbHouseUser"));
  clbHouseUser_->setToolTip(kAccountListHint);
  clbHouseFn_ = new CheckListBox(page);
  clbHouseFn_->setObjectName(QStringLiteral("clbHouseFn"));
  for (const QString& option : OptionCaptions(RunKind::House)) clbHouseFn_->AddCheckItem(option);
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
  btnSell_->setEnabled(sellRun_ != nullptr);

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
  connect(mmVote_, &QAction::triggered, this, &TfrMain::StartVote);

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

void TfrMain::BuildTray() {
  normalIcon_ = NormalTrayIcon();
  alternateIcon_ = AlternateTrayIcon();
  setWindowIcon(normalIcon_);
  tray_ = new QSystemTrayIcon(normalIcon_, this);
  tray_->setToolTip(kProductName);
  trayMenu_ = new QMenu(this);
  trayMenu_->setObjectName(QStringLiteral("pmTray"));
  QAction* show = trayMenu_->addAction(QStringLiteral("显示界面(&S)"));
  connect(show, &QAction::triggered, this, &TfrMain::RestoreFromTray);
  QAction* exit = trayMenu_->addAction(QStringLiteral("退出程序(&X)"));
  connect(exit, &QAction::triggered, this, &TfrMain::RequestExit);
  tray_->setContextMenu(trayMenu_);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::Trigger) return;
    scheduler_.TrayIconClicked();
    RestoreFromTray();
  });
  tray_->show();
}

void TfrMain::ConnectOptionCopy() {
  for (CheckListBox* list : {clbUser_, clbFn_, clbHouseUser_, clbHouseFn_}) {
    connect(list, &CheckListBox::ChecksChanged, this, &TfrMain::RefreshOptions);
  }
  for (QCheckBox* box : {cbLoop_, cbHouseLoop_}) connect(box, &QCheckBox::toggled, this, &TfrMain::RefreshOptions);
  for (QSpinBox* box : {seLoopTime_, seHouseLoopTime_}) {
    connect(box, &QSpinBox::valueChanged, this, &TfrMain::RefreshOptions);
  }
  for (QLineEdit* box : {edtSlave_, edtAddFriend_, edtPsd_}) {
    connect(box, &QLineEdit::textChanged, this, &TfrMain::RefreshOptions);
  }
  connect(cbbUser_, &QComboBox::currentTextChanged, this, &TfrMain::ManualUserChanged);

  connect(pages_, &QTabWidget::currentChanged, this, &TfrMain::ShowPaneOfPage);
  connect(btnParking_, &QPushButton::clicked, this, [this] { ManualCommand(ManualAction::Park); });
  connect(btnPostCar_, &QPushButton::clicked, this, [this] { ManualCommand(ManualAction::Ticket); });
  connect(btnShow_, &QPushButton::clicked, this, [this] { ManualCommand(ManualAction::Report); });
  connect(edtPsd_, &QLineEdit::returnPressed, btnParking_, &QPushButton::click);
  connect(cbbUser_->lineEdit(), &QLineEdit::returnPressed, btnParking_, &QPushButton::click);
  connect(btnAuto_, &QPushButton::clicked, this, [this] { scheduler_.ParkingAutoClicked(); });
  connect(btnHouseAuto_, &QPushButton::clicked, this, [this] { scheduler_.HouseAutoClicked(); });
  connect(btnSell_, &QPushButton::clicked, this, &TfrMain::SellAllFruit);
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
  // 2: the version check arrives with the maker services.
  // 3: the main account's user ID lives with the parking run.
  textGuard_.Guard(edtPsd_);  // 4
  textGuard_.Guard(cbbUser_);
  textGuard_.Guard(cbbUser_->lineEdit());
  pages_->setCurrentIndex(kAutoPage);  // 5
  ShowPaneOfPage(kAutoPage);
  LoadAccounts(*services_.accounts);  // 6
  ShowAccounts();
  LoadRunSettingsIntoControls();  // 7
  BuildTray();                    // 8
  // 9: the run flags, the house countdown and the clock ticks start cleared.
  proxy_ = services_.discoverProxy();                       // 10
  setWindowTitle(kProductName + QLatin1Char(' ') + kWindowVersion);  // 11
  scheduler_.StartTimers();                                 // 12
  ReadInstallOption();                                      // 13
  SetPriceLevel(1);                                         // 14
  ShowNotice(0x00FF00, 0, settings_.Text(keys::kMakerHome).trimmed(), kBuiltInNotice);  // 15
  noticeLine_->StartScrolling();
  RefreshOptions();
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
  RefreshOptions();
}

RunSettings TfrMain::RunSettingsOfControls() const {
  RunSettings settings;
  settings.parking = {clbFn_->CheckedStates(), cbLoop_->isChecked(), seLoopTime_->text()};
  settings.house = {clbHouseFn_->CheckedStates(), cbHouseLoop_->isChecked(), seHouseLoopTime_->text()};
  return settings;
}

void TfrMain::ApplyRunSettings(const RunSettings& settings) {
  const auto apply = [](const CycleSettings& cycle, CheckListBox& options, QCheckBox& loop, QSpinBox& hours) {
    for (int row = 0; row < options.count(); ++row) options.SetChecked(row, RunOptions::Ticked(cycle.options, row));
    loop.setChecked(cycle.loop);
    bool isNumber = false;
    const int value = cycle.loopText.trimmed().toInt(&isNumber);
    if (isNumber) hours.setValue(value);  // the box keeps a number within its range
  };
  apply(settings.parking, *clbFn_, *cbLoop_, *seLoopTime_);
  apply(settings.house, *clbHouseFn_, *cbHouseLoop_, *seHouseLoopTime_);
}

void TfrMain::LoadRunSettingsIntoControls() {
  RunSettings settings = RunSettingsOfControls();
  if (LoadRunSettings(services_.storage, settings) != kStorageDone) TickFirstOptions(settings);
  ApplyRunSettings(settings);
}

void TfrMain::SaveRunSettingsCommand() {
  if (SaveRunSettings(services_.storage, RunSettingsOfControls()) != kStorageDone) {
    services_.showMessage(QStringLiteral("保存失败！"));
  }
}

namespace {

std::unique_ptr<QSettings> OpenStartupOptions(const QString& file) {
  if (!file.isEmpty()) return std::make_unique<QSettings>(file, QSettings::IniFormat);
  return std::make_unique<QSettings>(QStringLiteral("QMV"), QStringLiteral("vantuo"));
}

// A missing value counts as false.
bool Flag(const QSettings& options, const QString& name) { return options.value(name, false).toBool(); }

}  // namespace

void TfrMain::ReadInstallOption() {
  const auto options = OpenStartupOptions(services_.startupOptionsFile);
  autoInstallApps_ = !Flag(*options, QStringLiteral("AddToolBar"));
}

StartupOptions TfrMain::ReadStartupOptions() {
  const auto options = OpenStartupOptions(services_.startupOptionsFile);
  return {Flag(*options, QStringLiteral("AutoCar")), Flag(*options, QStringLiteral("AutoHouse")),
          Flag(*options, QStringLiteral("AutoMin"))};
}

void TfrMain::AttachWindow(Window which, QWidget* window) {
  windows_[static_cast<size_t>(which)] = window;
  windowActions_[static_cast<size_t>(which)]->setEnabled(window != nullptr);
}

// ---------------------------------------------------------------- log panes

void TfrMain::DeliverLog(const QString& text, int channel, LogColor color) {
  if (QThread::currentThread() == thread()) {
    ShowLogLine(text, channel, color);
    return;
  }
  handOver_.Post([this, text, channel, color] { ShowLogLine(text, channel, color); });
}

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

void TfrMain::RemoveLastLogLine() {
  handOver_.RunAndWait([this] { RemoveLastPaneLine(*reCarInfo_); });
}

void TfrMain::RemoveRecentLogLines(const QString& fragment) {
  handOver_.RunAndWait([this, &fragment] { RemoveRecentPaneLines(*reCarInfo_, fragment); });
}

void TfrMain::Log(const QString& text, int channel, LogColor color) { AppendLog(text, channel, color); }

void TfrMain::ShowPaneOfPage(int page) {
  const bool house = page == kHousePage;
  pnlCar_->setVisible(!house);
  pnlHouse_->setVisible(house);
}

// ---------------------------------------------------------------- run hooks

void TfrMain::RunBegan(RunKind kind) {
  handOver_.RunAndWait([this, kind] {
    if (kind == RunKind::Parking) scheduler_.BeginParkingRun();
    if (kind == RunKind::House) scheduler_.BeginHouseRun();
    if (kind == RunKind::Selling) btnSell_->setEnabled(false);
  });
}

void TfrMain::ArmCycle(RunKind kind) {
  handOver_.RunAndWait([this, kind] {
    if (kind == RunKind::Parking) scheduler_.ArmParkingCycle(cbLoop_->isChecked(), seLoopTime_->value());
    if (kind == RunKind::House) {
      scheduler_.ArmHouseCycle(cbHouseLoop_->isChecked(), seHouseLoopTime_->value(), clbHouseFn_->IsChecked(0));
    }
  });
}

void TfrMain::RunEnded(RunKind kind) {
  handOver_.RunAndWait([this, kind] {
    if (kind == RunKind::Parking) scheduler_.EndParkingRun();
    if (kind == RunKind::House) scheduler_.EndHouseRun();
    if (kind == RunKind::Selling) btnSell_->setEnabled(true);
  });
}

// ---------------------------------------------------------------- runs

ClientSettings TfrMain::ClientSettingsNow() const {
  ClientSettings client;
  client.siteRoot = settings_.Text(keys::kSiteRoot).trimmed();
  client.connectTimeoutMs = settings_.Number(keys::kConnectTimeoutMs);
  client.proxy = proxy_;
  return client;
}

bool TfrMain::StartParkingRun(RunMode mode) {
  runMode_ = mode;
  RefreshOptions();
  return parkingRun_ && Launch(*parkingRun_, [this] { scheduler_.EndParkingRun(); });
}

bool TfrMain::StartHouseRun() {
  return houseRun_ && Launch(*houseRun_, [this] { scheduler_.EndHouseRun(); });
}

// A run that follows at once on the end of the one before can find that run
// still returning from its end hook; it is started as soon as that run's
// thread is done.
bool TfrMain::Launch(RunStarter& run, const std::function<void()>& notStarted) {
  if (!run.Running()) return run.Start(ClientSettingsNow(), services_.accounts->Snapshot());
  QTimer::singleShot(kRelaunchMs, this, [this, &run, notStarted] {
    if (!Launch(run, notStarted)) notStarted();
  });
  return true;
}

void TfrMain::ManualCommand(ManualAction action) {
  if (!scheduler_.CanStartParkingRun()) return;
  {
    const OwnTextReadScope ownRead(textGuard_);
    manualEmail_ = cbbUser_->currentText().trimmed();
    manualPassword_ = edtPsd_->text();
  }
  manualAction_ = action;
  scheduler_.StartManualParkingRun();
}

void TfrMain::CheckSite() {
  RunInBackground<bool>(
      this, [check = services_.checkSite, client = ClientSettingsNow()] { return check(client); },
      [this](bool reachable) { scheduler_.SiteCheckAnswered(reachable); });
}

void TfrMain::QueryClock() {
  QueryBeijingTime(this, settings_.Text(keys::kClockServer), clock_,
                   [this](const QDateTime& time) { scheduler_.SetBeijingClock(time); });
}

// The notice worker arrives with the maker services.
void TfrMain::StartNoticeWorker() {}

// ---------------------------------------------------------------- fruit selling

// "全部出售": the selling job over the accounts ticked in the house account
// list. The button stays disabled until the job's end hook gives it back (on
// every path); a job not started gives it back at once.
void TfrMain::SellAllFruit() {
  if (!sellRun_) return;
  btnSell_->setEnabled(false);
  if (sellRun_->Running()) {
    // The last sale is still returning from its end hook.
    QTimer::singleShot(kRelaunchMs, this, &TfrMain::SellAllFruit);
    return;
  }
  JobRequest request;
  request.client = ClientSettingsNow();
  request.accounts = services_.accounts->Snapshot();
  request.accountTicks = clbHouseUser_->CheckedStates();
  if (!sellRun_->StartJob(std::move(request))) btnSell_->setEnabled(true);
}

// ---------------------------------------------------------------- options

void TfrMain::RefreshOptions() {
  RunOptions options;
  options.parkingAccounts = clbUser_->CheckedStates();
  options.parkingOptions = clbFn_->CheckedStates();
  options.houseAccounts = clbHouseUser_->CheckedStates();
  options.houseOptions = clbHouseFn_->CheckedStates();
  options.parkingLoop = cbLoop_->isChecked();
  options.houseLoop = cbHouseLoop_->isChecked();
  options.parkingLoopHours = seLoopTime_->value();
  options.houseLoopHours = seHouseLoopTime_->value();
  options.slaveNickname = edtSlave_->text();
  options.addFriendText = edtAddFriend_->text();
  {
    const OwnTextReadScope ownRead(textGuard_);
    options.manualUserText = cbbUser_->currentText();
    options.manualPasswordText = edtPsd_->text();
  }
  options.runMode = runMode_;
  options.manualEmail = manualEmail_;
  options.manualPassword = manualPassword_;
  options.manualAction = manualAction_;
  options.autoInstallApps = autoInstallApps_;
  options.stealPriceLevel = stealPriceLevel_;
  SetOptions(options);
}

void TfrMain::ManualUserChanged() {
  {
    const OwnTextReadScope ownRead(textGuard_);
    edtPsd_->clear();
    const QString email = cbbUser_->currentText();
    int index = cbbUser_->currentIndex();
    if (index < 0 || cbbUser_->itemText(index) != email) {
      index = cbbUser_->findText(email, Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    if (index >= 0 && index < accountsShown_.count()) edtPsd_->setText(accountsShown_.passwords.at(index));
  }
  RefreshOptions();
}

void TfrMain::SetPriceLevel(int level) {
  stealPriceLevel_ = level;
  priceLevels_->actions().at(level - 1)->setChecked(true);
  RefreshOptions();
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
  SetTrayIcon(view.trayIconNormal);
}

void TfrMain::SelectPage(int page) { pages_->setCurrentIndex(page); }

// ---------------------------------------------------------------- tray and window

void TfrMain::SetTrayIcon(bool normal) {
  if (!tray_ || normal == trayNormal_) return;
  trayNormal_ = normal;
  tray_->setIcon(normal ? normalIcon_ : alternateIcon_);
}

QIcon TfrMain::CurrentTrayIcon() const { return tray_ ? tray_->icon() : QIcon(); }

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
  if (tray_) tray_->hide();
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
  const QStringList makers = settings_.Text(keys::kMakerAccounts).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  bool shown = false;
  if (accountsShown_.count() > 0) {
    const QString& mainEmail = accountsShown_.emails.front();
    for (const QString& maker : makers) shown = shown || maker.trimmed() == mainEmail;
  }
  mmVote_->setVisible(shown);
  edtAddFriend_->setVisible(shown);
  btnAgreeFriend_->setVisible(shown);
}

QString TfrMain::ProgramPath(const QString& name) const {
  const QString folder =
      services_.programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : services_.programFolder;
  return QDir(folder).filePath(name);
}

// Arguments go to the program as a list, never through a shell.
void TfrMain::OpenAccountInBrowser(const CheckListBox& list) {
  const QList<QListWidgetItem*> selected = list.selectedItems();
  if (selected.isEmpty()) return;
  const int row = list.row(selected.front());
  if (row < 0 || row >= accountsShown_.count()) return;
  const QString program = ProgramPath(QStringLiteral("Browser.exe"));
  services_.startProgram(program,
                         {settings_.Text(keys::kCompanionMarker), accountsShown_.emails.at(row),
                          accountsShown_.passwords.at(row)},
                         QFileInfo(program).absolutePath());
}

void TfrMain::StartVote() {
  QStringList arguments{settings_.Text(keys::kCompanionMarker)};
  const AccountList accounts = services_.accounts->Snapshot();
  for (qsizetype i = 0; i < accounts.count(); ++i) arguments << accounts.emails.at(i) << accounts.passwords.at(i);
  const QString program = ProgramPath(QStringLiteral("Vote.exe"));
  services_.startProgram(program, arguments, QFileInfo(program).absolutePath());
}

}  // namespace vantuo
