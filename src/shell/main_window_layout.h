#pragma once

// View: how the main window is laid out. Builds its four pages of controls,
// the log area, the notice line, the status bar, the main menu and the
// price-level menu, and hands back the widgets it made. It connects nothing:
// the window wires the controls to its controllers.

#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <functional>

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QWidget;

namespace vantuo {

class CheckListBox;
class NoticeLine;
class StatsPage;

// 宋体 where it is installed, else a CJK face of the system.
QFont SongFont(int pixelSize);

// The pages of the tab control, in their order.
inline constexpr int kManualPage = 0;
inline constexpr int kAutoPage = 1;
inline constexpr int kHousePage = 2;
inline constexpr int kStatsPage = 3;

// The windows of the main menu that are created apart from the main window.
enum class MenuWindow { About, Accounts, StartupOptions, SlaveWhitelist, BitePriority, BiteRest, BiteShield };
inline constexpr std::size_t kMenuWindowCount = 7;

// "手动": the manual account and its commands. The window opens on the 自动
// page, and many users never use this one: its controls are made when it is
// first shown (BuildManualPage).
struct ManualPageWidgets {
  QComboBox* cbbUser = nullptr;
  QLineEdit* edtPsd = nullptr;
  QPushButton* btnParking = nullptr;
  QPushButton* btnPostCar = nullptr;
  QPushButton* btnShow = nullptr;
  QPushButton* btnAddFriend = nullptr;
  QLineEdit* edtAddFriend = nullptr;
  QPushButton* btnAgreeFriend = nullptr;  // "BtnAgreefriend"
};

// "自动": the parking run's accounts, options and cycle.
struct ParkingPageWidgets {
  CheckListBox* clbUser = nullptr;
  CheckListBox* clbFn = nullptr;
  QCheckBox* cbLoop = nullptr;
  QSpinBox* seLoopTime = nullptr;
  QPushButton* btnAuto = nullptr;
  QPushButton* btnStop = nullptr;  // "停止": enabled while a parking run is active
  QLineEdit* edtSlave = nullptr;
};

// "住房": the house run's accounts, options and cycle, and the selling job.
struct HousePageWidgets {
  CheckListBox* clbHouseUser = nullptr;
  CheckListBox* clbHouseFn = nullptr;  // its context menu is the price-level menu
  QCheckBox* cbHouseLoop = nullptr;
  QSpinBox* seHouseLoopTime = nullptr;
  QPushButton* btnHouseAuto = nullptr;
  QPushButton* btnHouseStop = nullptr;  // "停止": enabled while a house run is active
  QPushButton* btnSell = nullptr;
};

// The log panes: pnlCar or pnlHouse, one of them shown at a time.
struct LogAreaWidgets {
  QWidget* area = nullptr;
  QWidget* pnlCar = nullptr;
  QWidget* pnlHouse = nullptr;
  QTextEdit* reCarInfo = nullptr;
  QTextEdit* reHouseInfo = nullptr;
  QPlainTextEdit* moHavestInfo = nullptr;
};

// The main menu's items and the price-level menu.
struct MainMenuWidgets {
  QMenu* mmSet = nullptr;
  QAction* saveAction = nullptr;
  QAction* exitAction = nullptr;
  QAction* voteAction = nullptr;  // hidden but for the maker's accounts
  QAction* helpAction = nullptr;  // disabled without the maker's home page
  QAction* siteAction = nullptr;  // null without the maker's home page
  QAction* testNoticesAction = nullptr;  // "测试通知": hidden until the window has a test
  // Indexed by MenuWindow; each disabled until its window is attached.
  std::array<QAction*, kMenuWindowCount> windowActions{};
  QMenu* priceLevelMenu = nullptr;
  QActionGroup* priceLevels = nullptr;  // one item per level, level 1 first and checked
};

struct MainWindowWidgets {
  QTabWidget* pages = nullptr;
  QWidget* manualPage = nullptr;  // the 手动 page, empty until BuildManualPage
  ManualPageWidgets manual;       // all null until then
  ParkingPageWidgets parking;
  HousePageWidgets house;
  StatsPage* statsPage = nullptr;
  LogAreaWidgets logs;
  NoticeLine* noticeLine = nullptr;
  std::array<QLabel*, 3> statusPanels{};  // parking countdown, house countdown, clock
  MainMenuWidgets menus;
};

// What the window shows that comes from elsewhere.
struct MainWindowContent {
  QStringList parkingOptions;  // the captions of clbFn
  QStringList houseOptions;    // the captions of clbHouseFn
  QString makerHome;           // the maker's home page; may be empty
  std::function<void(const QString& link)> openNoticeLink;
};

// Lays the whole window out (fixed size, centred on the primary screen) with
// the manual page current; the manual page has no controls yet.
MainWindowWidgets BuildMainWindow(QMainWindow& window, const MainWindowContent& content);

// Makes the controls of the manual page on page, the empty page of
// MainWindowWidgets::manualPage.
ManualPageWidgets BuildManualPage(QWidget& page);

// Pages 0 and 1 show pnlCar, page 2 pnlHouse; the 统计 page takes the log
// area's place too, and the window keeps its size.
void ShowAreaOfPage(const MainWindowWidgets& widgets, int page);

}  // namespace vantuo
