// The main window's layout: one builder per page, the log area, the status
// bar and the menus, each handing back the widgets it made.

#include "shell/main_window_layout.h"

#include "shell/check_list_box.h"
#include "shell/log_panes.h"
#include "shell/named_button.h"
#include "shell/notice_line.h"
#include "shell/password_box.h"
#include "shell/stats_page.h"
#include "storage/run_settings.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace vantuo {

namespace {

// Builds the main window's widget tree and hands back raw pointers into it; the Qt parents own the
// widgets, so the returned structs are of no use once the window is gone. BuildMainWindow drives
// the work: tabs, log area and notice line go into one central widget, the status bar and menus
// onto the window itself, and the size is fixed last. The page builders fill the structs passed to
// them by reference. ShowAreaOfPage later switches what lies under the tabs and relies on the same
// height constants as the layout.
constexpr int kWindowWidth = 560;
constexpr int kPagesHeight = 196;
constexpr int kLogAreaHeight = 300;
constexpr int kHarvestPaneHeight = 48;
// Used both as the layout's spacing and in the sum ShowAreaOfPage makes for the stats page; the
// two must stay equal or the window's contents would no longer fit its fixed size.
constexpr int kPagesSpacing = 4;
// About 0.863; setWindowOpacity takes a fraction from 0.0 to 1.0.
constexpr double kOpacity = 220.0 / 255.0;

// The order carries meaning: BuildPriceLevelMenu shows entry n - 1 as level n.
const QStringList kPriceLevels = {
    QStringLiteral("100元以上"),  QStringLiteral("300元以上"),  QStringLiteral("500元以上"),
    QStringLiteral("1000元以上"), QStringLiteral("3000元以上"),
};

const QString kAccountListHint = QStringLiteral("双击帐户去自己的万拓网");

// A page of the cycle tabs: the accounts, the options, then the side column.
QHBoxLayout* PageRow(QWidget* page) {
  // Giving page to the constructor installs the layout on it, so widgets added to the row end up
  // on that page without a setLayout call.
  auto* row = new QHBoxLayout(page);
  row->setContentsMargins(6, 6, 6, 6);
  return row;
}

CheckListBox* AccountsBox(const QString& name, QWidget* page) {
  auto* list = new CheckListBox(page);
  list->setObjectName(name);
  list->setToolTip(kAccountListHint);
  return list;
}

CheckListBox* OptionsBox(const QString& name, const QStringList& captions, QWidget* page) {
  auto* list = new CheckListBox(page);
  list->setObjectName(name);
  for (const QString& caption : captions) list->AddCheckItem(caption);
  return list;
}

QCheckBox* LoopBox(const QString& name, QWidget* page) {
  auto* box = new QCheckBox(QStringLiteral("循环周期:"), page);
  box->setObjectName(name);
  // Nothing is connected yet while the builders run, so this initial state sets off no handler.
  box->setChecked(true);
  return box;
}

QSpinBox* HoursBox(const CycleHours& hours, const QString& name, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  box->setObjectName(name);
  box->setRange(1, hours.most);
  box->setValue(hours.initial);
  box->setToolTip(QStringLiteral("范围：1~%1").arg(hours.most));
  return box;
}

QTextEdit* RichPane(const QString& name, QWidget* parent) {
  auto* pane = new QTextEdit(parent);
  pane->setObjectName(name);
  pane->setReadOnly(true);
  // Each log line stays on one row however long it is, and the horizontal scroll bar reaches its
  // end.
  pane->setLineWrapMode(QTextEdit::NoWrap);
  // Both bars are shown permanently, so the visible text area keeps its size when a long line or
  // one line too many arrives.
  pane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pane->setFont(SongFont(12));
  // Sets the current character format, which text inserted without a colour of its own takes on.
  pane->setTextColor(ColorOfLogValue(kBlue));
  // A log that is appended to and trimmed would otherwise pile up undo steps that a read-only pane
  // has no use for.
  pane->setUndoRedoEnabled(false);
  return pane;
}

// A cycle's start button with its stop button beside it.
QWidget* StartStopRow(QPushButton* start, QPushButton* stop, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(start, 1);
  layout->addWidget(stop);
  stop->setEnabled(false);
  return row;
}

// The cycle box, its hours and "小时" in one row.
QWidget* CycleRow(QCheckBox* loop, QSpinBox* hours, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  // loop and hours were made with the page as their parent; adding them to a layout installed on
  // row moves them under row, which then shows, hides and deletes them.
  layout->addWidget(loop);
  layout->addWidget(hours);
  layout->addWidget(new QLabel(QStringLiteral("小时"), row));
  layout->addStretch();
  return row;
}

QWidget* BuildParkingPage(const QStringList& optionCaptions, ParkingPageWidgets& parking) {
  auto* page = new QWidget;
  auto* row = PageRow(page);

  parking.clbUser = AccountsBox(QStringLiteral("clbUser"), page);
  parking.clbFn = OptionsBox(QStringLiteral("clbFn"), optionCaptions, page);
  parking.clbFn->setFixedWidth(120);

  parking.cbLoop = LoopBox(QStringLiteral("cbLoop"), page);
  parking.seLoopTime = HoursBox(kParkingHours, QStringLiteral("seLoopTime"), page);
  parking.btnAuto = NamedButton(QStringLiteral("自动执行"), QStringLiteral("btnAuto"), page);
  parking.btnStop = NamedButton(QStringLiteral("停止"), QStringLiteral("btnStop"), page);
  parking.edtSlave = new QLineEdit(QStringLiteral("我的奴隶"), page);
  parking.edtSlave->setObjectName(QStringLiteral("edtSlave"));
  parking.edtSlave->setToolTip(QStringLiteral("奴隶绰号"));

  auto* side = new QVBoxLayout;
  side->addWidget(CycleRow(parking.cbLoop, parking.seLoopTime, page));
  side->addWidget(StartStopRow(parking.btnAuto, parking.btnStop, page));
  side->addWidget(parking.edtSlave);
  side->addStretch();

  row->addWidget(parking.clbUser, 1);
  row->addWidget(parking.clbFn);
  row->addLayout(side);
  return page;
}

QWidget* BuildHousePage(const QStringList& optionCaptions, HousePageWidgets& house) {
  auto* page = new QWidget;
  auto* row = PageRow(page);

  house.clbHouseUser = AccountsBox(QStringLiteral("clbHouseUser"), page);
  house.clbHouseFn = OptionsBox(QStringLiteral("clbHouseFn"), optionCaptions, page);
  house.clbHouseFn->setFlow(QListView::TopToBottom);  // two columns
  house.clbHouseFn->setWrapping(true);
  house.clbHouseFn->setResizeMode(QListView::Adjust);
  house.clbHouseFn->setFixedWidth(214);
  house.clbHouseFn->setContextMenuPolicy(Qt::CustomContextMenu);

  house.cbHouseLoop = LoopBox(QStringLiteral("cbHouseLoop"), page);
  house.seHouseLoopTime = HoursBox(kHouseHours, QStringLiteral("seHouseLoopTime"), page);
  house.btnHouseAuto = NamedButton(QStringLiteral("自动执行"), QStringLiteral("btnHouseAuto"), page);
  house.btnHouseStop = NamedButton(QStringLiteral("停止"), QStringLiteral("btnHouseStop"), page);
  house.btnSell = NamedButton(QStringLiteral("全部出售"), QStringLiteral("btnSell"), page);

  auto* side = new QVBoxLayout;
  side->addWidget(CycleRow(house.cbHouseLoop, house.seHouseLoopTime, page));
  side->addWidget(StartStopRow(house.btnHouseAuto, house.btnHouseStop, page));
  side->addWidget(house.btnSell);
  side->addStretch();

  row->addWidget(house.clbHouseUser, 1);
  row->addWidget(house.clbHouseFn);
  row->addLayout(side);
  return page;
}

LogAreaWidgets BuildLogArea() {
  LogAreaWidgets logs;
  // Parentless until BuildMainWindow adds it to the central layout; both panels and their panes
  // hang below it, so hiding area hides them all.
  logs.area = new QWidget;
  logs.area->setFixedHeight(kLogAreaHeight);
  auto* stack = new QGridLayout(logs.area);
  stack->setContentsMargins(0, 0, 0, 0);

  logs.pnlCar = new QWidget(logs.area);
  logs.pnlCar->setObjectName(QStringLiteral("pnlCar"));
  auto* carLayout = new QVBoxLayout(logs.pnlCar);
  carLayout->setContentsMargins(0, 0, 0, 0);
  logs.reCarInfo = RichPane(QStringLiteral("reCarInfo"), logs.pnlCar);
  carLayout->addWidget(logs.reCarInfo);

  logs.pnlHouse = new QWidget(logs.area);
  logs.pnlHouse->setObjectName(QStringLiteral("pnlHouse"));
  auto* houseLayout = new QVBoxLayout(logs.pnlHouse);
  houseLayout->setContentsMargins(0, 0, 0, 0);
  houseLayout->setSpacing(2);
  logs.reHouseInfo = RichPane(QStringLiteral("reHouseInfo"), logs.pnlHouse);
  logs.moHavestInfo = new QPlainTextEdit(logs.pnlHouse);
  logs.moHavestInfo->setObjectName(QStringLiteral("moHavestInfo"));
  logs.moHavestInfo->setReadOnly(true);
  logs.moHavestInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  logs.moHavestInfo->setFixedHeight(kHarvestPaneHeight);
  logs.moHavestInfo->setUndoRedoEnabled(false);
  // The harvest pane has a fixed height, so this pane gets the rest of the area: 300 - 48 - 2 of
  // spacing = 250 pixels.
  houseLayout->addWidget(logs.reHouseInfo);
  houseLayout->addWidget(logs.moHavestInfo);

  // Both panels share cell (0, 0), so each fills the whole area when it is shown. Neither is
  // hidden here: ShowAreaOfPage has to run before the window appears for just one of them to be
  // seen.
  stack->addWidget(logs.pnlCar, 0, 0);
  stack->addWidget(logs.pnlHouse, 0, 0);
  return logs;
}

std::array<QLabel*, 3> BuildStatusBar(QMainWindow& window) {
  std::array<QLabel*, 3> panels{};
  auto* bar = new QStatusBar(&window);
  bar->setObjectName(QStringLiteral("StatusBar1"));
  // The window gets a fixed size, so a grip for resizing it would do nothing.
  bar->setSizeGripEnabled(false);
  const int widths[] = {130, 130, 100};
  // The index ties width, object name and array position together: i = 2 makes the 100-pixel label
  // StatusPanel2, returned as panels[2].
  for (int i = 0; i < 3; ++i) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFixedWidth(widths[i]);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(panel);
    panels[static_cast<std::size_t>(i)] = panel;
  }
  window.setStatusBar(bar);
  return panels;
}

// An item that shows a window made apart from the main window.
void AddWindowAction(MainMenuWidgets& menus, QMenu& menu, MenuWindow which, const QString& caption,
                     const QString& name) {
  QAction* action = menu.addAction(caption);
  action->setObjectName(name);
  action->setEnabled(false);  // until its window is attached
  // The slot is the enumerator's value, not the position in the menu: StartupOptions is the first
  // of these items to be added but lands in slot 2. A new enumerator needs kMenuWindowCount raised
  // with it, because operator[] of std::array checks no bounds.
  menus.windowActions[static_cast<std::size_t>(which)] = action;
}

void BuildSettingsMenu(QMenuBar& bar, MainMenuWidgets& menus) {
  QMenu* settings = bar.addMenu(QStringLiteral("设置(&S)"));
  menus.mmSet = settings;
  settings->setObjectName(QStringLiteral("mmSet"));
  menus.saveAction = settings->addAction(QStringLiteral("保存停车/住房设置(&C)"));
  menus.saveAction->setObjectName(QStringLiteral("mmSave"));
  AddWindowAction(menus, *settings, MenuWindow::StartupOptions, QStringLiteral("自动运行设置(&S)"),
                  QStringLiteral("mmAutoRun"));
  AddWindowAction(menus, *settings, MenuWindow::Accounts, QStringLiteral("帐户管理(&M)"), QStringLiteral("mmUser"));
  AddWindowAction(menus, *settings, MenuWindow::SlaveWhitelist, QStringLiteral("朋友买卖白名单(&F)"),
                  QStringLiteral("mmSlave"));
  AddWindowAction(menus, *settings, MenuWindow::BitePriority, QStringLiteral("优先咬的朋友(&B)"),
                  QStringLiteral("mmBite"));
  AddWindowAction(menus, *settings, MenuWindow::BiteRest, QStringLiteral("咬人优先休息的朋友"),
                  QStringLiteral("mmBite2"));
  AddWindowAction(menus, *settings, MenuWindow::BiteShield, QStringLiteral("咬人保护"), QStringLiteral("mmBite1"));
  menus.testNoticesAction = settings->addAction(QStringLiteral("测试通知(&T)"));
  menus.testNoticesAction->setObjectName(QStringLiteral("mmTestNotices"));
  menus.testNoticesAction->setVisible(false);
  settings->addSeparator();
  menus.exitAction = settings->addAction(QStringLiteral("退出程序(&X)"));
  menus.exitAction->setObjectName(QStringLiteral("mmExit"));
  menus.voteAction = settings->addAction(QStringLiteral("投票系统(&V)"));
  menus.voteAction->setObjectName(QStringLiteral("mmVote"));
  menus.voteAction->setVisible(false);
}

void BuildHelpMenu(QMenuBar& bar, const QString& makerHome, MainMenuWidgets& menus) {
  QMenu* help = bar.addMenu(QStringLiteral("帮助(&H)"));
  help->setObjectName(QStringLiteral("mmHelpMenu"));
  menus.helpAction = help->addAction(QStringLiteral("帮助(&H)"));
  menus.helpAction->setObjectName(QStringLiteral("mmHelp"));
  menus.helpAction->setEnabled(!makerHome.isEmpty());
  AddWindowAction(menus, *help, MenuWindow::About, QStringLiteral("关于(&A)"), QStringLiteral("mmAbout"));

  if (!makerHome.isEmpty()) {
    // Added to the bar itself, so the address is a clickable item beside the menus. With an empty
    // address siteAction stays null and must be tested before use.
    menus.siteAction = bar.addAction(makerHome);
    menus.siteAction->setObjectName(QStringLiteral("mmSite"));
  }
}

// The right-click menu of clbHouseFn: the price levels as one radio group.
void BuildPriceLevelMenu(QMainWindow& window, MainMenuWidgets& menus) {
  menus.priceLevelMenu = new QMenu(&window);
  menus.priceLevelMenu->setObjectName(QStringLiteral("pmPriceLevel"));
  menus.priceLevels = new QActionGroup(&window);
  // Checking one item clears the others, so checkedAction of the group gives the chosen level.
  menus.priceLevels->setExclusive(true);
  // Levels count from 1 and list entries from 0: level 1 reads entry 0 and is the one checked at
  // the start.
  for (int level = 1; level <= kPriceLevels.size(); ++level) {
    QAction* item = menus.priceLevelMenu->addAction(kPriceLevels.at(level - 1));
    item->setCheckable(true);
    item->setChecked(level == 1);
    // The item joins after its check mark is set; the group takes an action that arrives checked
    // as its current one.
    menus.priceLevels->addAction(item);
  }
}

}  // namespace

ManualPageWidgets BuildManualPage(QWidget& page) {
  ManualPageWidgets manual;
  auto* grid = new QGridLayout(&page);
  grid->setContentsMargins(16, 12, 16, 12);
  grid->setHorizontalSpacing(10);

  manual.cbbUser = new QComboBox(&page);
  manual.cbbUser->setObjectName(QStringLiteral("cbbUser"));
  manual.cbbUser->setEditable(true);
  manual.cbbUser->setInsertPolicy(QComboBox::NoInsert);
  manual.edtPsd = new QLineEdit(&page);
  manual.edtPsd->setObjectName(QStringLiteral("edtPsd"));
  MakePasswordBox(*manual.edtPsd);

  manual.btnParking = NamedButton(QStringLiteral("停 车"), QStringLiteral("btnParking"), &page);
  manual.btnParking->setDefault(true);
  manual.btnPostCar = NamedButton(QStringLiteral("贴 条"), QStringLiteral("btnPostCar"), &page);
  manual.btnShow = NamedButton(QStringLiteral("查 看"), QStringLiteral("btnShow"), &page);
  manual.btnAddFriend = NamedButton(QStringLiteral("添加好友"), QStringLiteral("btnAddFriend"), &page);
  manual.edtAddFriend = new QLineEdit(&page);
  manual.edtAddFriend->setObjectName(QStringLiteral("edtAddFriend"));
  manual.btnAgreeFriend = NamedButton(QStringLiteral("同意好友"), QStringLiteral("BtnAgreefriend"), &page);

  grid->addWidget(new QLabel(QStringLiteral("Email:"), &page), 0, 0);
  grid->addWidget(manual.cbbUser, 0, 1, 1, 3);
  grid->addWidget(new QLabel(QStringLiteral("密 码:"), &page), 1, 0);
  grid->addWidget(manual.edtPsd, 1, 1, 1, 3);
  grid->addWidget(manual.btnParking, 2, 1);
  grid->addWidget(manual.btnPostCar, 2, 2);
  grid->addWidget(manual.btnShow, 2, 3);
  grid->addWidget(manual.btnAddFriend, 3, 1);
  grid->addWidget(manual.edtAddFriend, 3, 2);
  grid->addWidget(manual.btnAgreeFriend, 3, 3);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  grid->setColumnStretch(3, 1);
  // On a page already shown a layout shows its new controls only later.
  if (page.isVisible()) {
    for (QWidget* control : page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) control->show();
  }
  return manual;
}

QFont SongFont(int pixelSize) {
  QFont font;
  // Qt tries the families in order and uses the first one the system has, hence the same face
  // under its Chinese and its Latin name before the fallbacks for other systems.
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                    QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Droid Sans Fallback")});
  // Sized in pixels rather than points, in step with the fixed pixel widths and heights of the
  // layout.
  font.setPixelSize(pixelSize);
  return font;
}

MainWindowWidgets BuildMainWindow(QMainWindow& window, const MainWindowContent& content) {
  MainWindowWidgets widgets;
  window.setObjectName(QStringLiteral("frMain"));
  window.setFont(SongFont(12));
  window.setWindowOpacity(kOpacity);

  auto* central = new QWidget(&window);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(4, 4, 4, 0);
  layout->setSpacing(kPagesSpacing);

  widgets.pages = new QTabWidget(central);
  widgets.pages->setObjectName(QStringLiteral("PageControl1"));
  widgets.manualPage = new QWidget;  // its controls come with BuildManualPage
  widgets.manualPage->setObjectName(QStringLiteral("pnlManual"));
  widgets.pages->addTab(widgets.manualPage, QStringLiteral("手动"));
  widgets.pages->addTab(BuildParkingPage(content.parkingOptions, widgets.parking), QStringLiteral("自动"));
  widgets.pages->addTab(BuildHousePage(content.houseOptions, widgets.house), QStringLiteral("住房"));
  widgets.statsPage = new StatsPage;
  widgets.pages->addTab(widgets.statsPage, QStringLiteral("统计"));
  widgets.pages->setFixedHeight(kPagesHeight);
  layout->addWidget(widgets.pages);
  widgets.logs = BuildLogArea();
  layout->addWidget(widgets.logs.area);

  widgets.noticeLine = new NoticeLine(content.openNoticeLink, central);
  layout->addWidget(widgets.noticeLine);
  window.setCentralWidget(central);

  widgets.statusPanels = BuildStatusBar(window);
  QMenuBar* bar = window.menuBar();
  BuildSettingsMenu(*bar, widgets.menus);
  BuildHelpMenu(*bar, content.makerHome, widgets.menus);
  BuildPriceLevelMenu(window, widgets.menus);

  central->setFixedWidth(kWindowWidth);
  window.adjustSize();
  window.setFixedSize(window.sizeHint());
  layout->activate();  // the notice line knows its width before it is first shown
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    window.move(screen->availableGeometry().center() - window.rect().center());
  }
  return widgets;
}

void ShowAreaOfPage(const MainWindowWidgets& widgets, int page) {
  const bool house = page == kHousePage;
  const bool stats = page == kStatsPage;
  // On the stats page this leaves pnlCar as the chosen panel inside the hidden area; going on to
  // another page sets both flags afresh.
  widgets.logs.pnlCar->setVisible(!house);
  widgets.logs.pnlHouse->setVisible(house);
  // One gives way before the other grows: the window never needs more room.
  if (stats) {
    widgets.logs.area->setVisible(false);
    // 196 + 4 + 300 = 500 pixels. The gap is included because the layout drops the spacing of a
    // hidden widget along with its height, and the notice line below must not move.
    widgets.pages->setFixedHeight(kPagesHeight + kPagesSpacing + kLogAreaHeight);
  } else {
    widgets.pages->setFixedHeight(kPagesHeight);
    widgets.logs.area->setVisible(true);
  }
}

}  // namespace vantuo
