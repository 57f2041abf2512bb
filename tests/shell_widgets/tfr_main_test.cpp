#include "shell/tfr_main.h"

#include "shell/check_list_box.h"
#include "shell/log_panes.h"
#include "shell/notice_line.h"
#include "games/built_in_games.h"
#include "run/saved_options.h"
#include "storage/run_settings.h"
#include "support/lamp_game.h"
#include "support/test_clock.h"

#include <QAction>
#include <QBackingStore>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QInputMethodQueryEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so it must sit in QString's own
// namespace; the macros open that namespace when Qt was built with one.
QT_BEGIN_NAMESPACE
// Readable failure messages for Chinese texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vantuo {
namespace {

// The window's games, and their lists, which number its option ticks and
// give its captions.
const GameList kGames = &BuiltInGames;
const GameRegistry& Lists() {
  static HouseCycleState cycle;
  static const GameRegistry games = kGames({cycle});
  return games;
}

constexpr qint64 kHourMs = 3600 * 1000;

// The option ticks of a kind in window order.
QVector<bool> Ticks(const RunOptions& options, RunKind kind) { return Lists().TicksOf(kind, options.Of(kind).ticked); }

// Upper limit in milliseconds. A wait returns as soon as its condition holds, so the full time is
// spent only when something fails.
constexpr int kWaitMs = 5000;

// Lets a worker wait until the test opens it.
class Gate {
 public:
  // A gate stays open: a Wait that comes after Open returns at once, so it doesn't matter which
  // thread arrives first. It can't be closed again, so a script that is to be held needs a new
  // Gate.
  void Open() {
    {
      const std::lock_guard guard(lock_);
      // Changed under the lock, so that a waiter can't test the flag, miss the notification and
      // then sleep for good.
      open_ = true;
    }
    opened_.notify_all();
  }
  void Wait() {
    std::unique_lock guard(lock_);
    // The condition is tested before sleeping and after each wake-up, which covers a gate opened
    // earlier as well as wake-ups without cause.
    opened_.wait(guard, [this] { return open_; });
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_;
  bool open_ = false;
};

// A run that carries out a script on a thread of its own, reaching the window
// only through the host as a real run does.
class ScriptedRun final : public RunStarter {
 public:
  // What the window handed over at one accepted start. The options are read from the host at that
  // moment, so later changes to the controls don't show here.
  struct Started {
    RunOptions options;
    AccountList accounts;
    QString siteRoot;
  };

  // The initial script reports a parking run. For another kind it is replaced here, so that the
  // window receives the begin and end of the kind it started.
  ScriptedRun(RunHost& host, RunKind kind) : host_(host) {
    if (kind != RunKind::Parking) {
      // The kind is captured by value because the script is called long after the constructor has
      // returned.
      script = [kind](RunHost& runHost) {
        runHost.RunBegan(kind);
        runHost.RunEnded(kind);
      };
    }
  }
  ~ScriptedRun() override {
    // Destroying a joinable std::thread ends the program, and the script still uses the host and
    // this object, so destruction waits until the script is through. A script held at a closed
    // gate would block here.
    if (thread_.joinable()) thread_.join();
  }

  // Accepts a start only when no script is running and the test has not set refuse. A refused
  // start leaves no entry, so the size of starts counts accepted runs.
  bool Start(const ClientSettings& client, const AccountList& accounts) override {
    if (running_ || refuse) return false;
    // Read on the caller's thread before the script's thread exists, so the script can't influence
    // what is recorded.
    starts.push_back({host_.Options(), accounts, client.siteRoot});
    return Launch();
  }
  // Follows the same rule as Start for jobs; the request is moved only once it has been accepted.
  bool StartJob(JobRequest request) override {
    if (running_ || refuse) return false;
    jobs.push_back(std::move(request));
    return Launch();
  }
  bool Running() const override { return running_; }

  // A run's least: its start and end hooks.
  std::function<void(RunHost&)> script = [](RunHost& host) {
    host.RunBegan(RunKind::Parking);
    host.RunEnded(RunKind::Parking);
  };
  // Set by a test to act out a run that can't start.
  bool refuse = false;
  std::vector<Started> starts;  // touched on the test's thread only
  std::vector<JobRequest> jobs;

 private:
  bool Launch() {
    // A thread that has finished is still joinable, and assigning over a joinable std::thread ends
    // the program. Callers have already seen running_ as false, so this join waits for a thread's
    // last steps at most.
    if (thread_.joinable()) thread_.join();
    // Set before the thread is made: Running() is then true as soon as the start returns, and a
    // very short script can't have its false overwritten by a late true.
    running_ = true;
    thread_ = std::thread([this, run = script] {  // a copy: the test may set the next script meanwhile
      if (run) run(host_);
      // Cleared only after the script has returned, so Running() may still be true while the
      // window handles RunEnded. Tests therefore wait for the controls and for Running()
      // separately.
      running_ = false;
    });
    return true;
  }

  // Must outlive this object, because the script uses it up to the join in the destructor.
  RunHost& host_;
  // Written by the script's thread and read by the test's, hence atomic.
  std::atomic<bool> running_{false};
  std::thread thread_;
};

class MainWindowTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so nothing is tried in a folder
  // that could not be created.
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }

  TfrMain& Open(const QString& storageFolder = QString()) {
    ShellServices services;
    services.settings = &settings;
    services.storage = StorageLocation::InFolder(storageFolder.isEmpty() ? folder.path() : storageFolder, settings);
    services.accounts = &store;
    services.logFile = logFile;
    services.startupOptionsFile = folder.filePath(QStringLiteral("startup.ini"));
    services.programFolder = folder.path();
    services.time = {&time.clock, nullptr, &time.second, &time.parking, &time.startup};
    services.games = kGames;
    services.makeRun = [this](RunKind kind, RunHost& host, HouseCycleState& cycle,
                              WorkerPool&) -> std::unique_ptr<RunStarter> {
      auto run = std::make_unique<ScriptedRun>(host, kind);
      switch (kind) {
        case RunKind::Parking: parkingRun = run.get(); break;
        case RunKind::House: houseRun = run.get(); break;
        case RunKind::Selling: sellRun = run.get(); break;
        case RunKind::Invitations: inviteRun = run.get(); break;
        case RunKind::Approvals: approveRun = run.get(); break;
      }
      if (kind == RunKind::House) houseCycle = &cycle;
      return run;
    };
    services.trayAvailable = [this] { return trayAvailable; };
    services.discoverProxy = [] { return ProxySettings{}; };
    services.checkSite = [this](const ClientSettings&) { return siteUp.load(); };
    services.startProgram = [this](const QString& program, const QStringList& arguments, const QString&) {
      startedPrograms.push_back({program, arguments});
      return true;
    };
    services.openAddress = [this](const QString& address) { openedAddresses << address; };
    services.showMessage = [this](const QString& text) { messages << text; };
    services.showWarning = [this](const QString& text) { messages << QStringLiteral("warning:") + text; };
    services.testNotices = testNotices;
    window.reset();  // the timers serve one window at a time
    window = std::make_unique<TfrMain>(std::move(services));
    return *window;
  }

  template <typename T>
  T* Child(const char* name) const {
    T* child = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  QAction* MenuItem(const char* name) const { return Child<QAction>(name); }
  // The user opens the 手动 page: its controls are made then.
  void ShowManualPage() const { Child<QTabWidget>("PageControl1")->setCurrentIndex(kManualPage); }

  void SaveAccounts(const QStringList& emails) {
    AccountList accounts;
    for (const QString& email : emails) accounts.Append(email, QStringLiteral("pw-") + email);
    ASSERT_EQ(store.Save(accounts), StorageResult::Done);
  }

  // Colour of the first character of a line, counted from 0.
  static QColor LineColor(const QTextEdit& pane, int line) {
    const QTextBlock block = pane.document()->findBlockByNumber(line);
    QTextCursor cursor(block);
    // charFormat() describes the character before the cursor, so the cursor has to stand behind
    // the first one.
    cursor.movePosition(QTextCursor::NextCharacter);
    return cursor.charFormat().foreground().color();
  }

  QTemporaryDir folder;
  LogFile* logFile = nullptr;
  bool trayAvailable = true;
  std::atomic<bool> siteUp{false};
  Settings settings;
  AccountStore store{StorageLocation::InFolder(folder.path(), settings)};
  ScriptedRun* parkingRun = nullptr;
  ScriptedRun* houseRun = nullptr;
  ScriptedRun* sellRun = nullptr;
  ScriptedRun* inviteRun = nullptr;
  ScriptedRun* approveRun = nullptr;
  HouseCycleState* houseCycle = nullptr;
  struct StartedProgram {
    QString program;
    QStringList arguments;
  };
  std::vector<StartedProgram> startedPrograms;
  QStringList openedAddresses;
  QStringList messages;
  std::function<QStringList()> testNotices;
  testing::SchedulerTestTime time;  // 2024-05-01 10:00:00 when the window opens
  std::unique_ptr<TfrMain> window;  // first to go
};

// The captions of a list box, in its order.
QStringList Captions(const CheckListBox& list) {
  QStringList captions;
  for (int row = 0; row < list.count(); ++row) captions << list.item(row)->text();
  return captions;
}

// The games' default ticks (today's: the first option of each list).
TEST_F(MainWindowTest, WithoutConfigDbTheGamesDefaultTicksAreShown) {
  Open();
  EXPECT_EQ(Child<CheckListBox>("clbFn")->CheckedStates(), Lists().DefaultTicks(RunKind::Parking));
  EXPECT_EQ(Child<CheckListBox>("clbHouseFn")->CheckedStates(), Lists().DefaultTicks(RunKind::House));
  EXPECT_TRUE(Child<QCheckBox>("cbLoop")->isChecked());
  EXPECT_TRUE(Child<QCheckBox>("cbHouseLoop")->isChecked());
  EXPECT_EQ(Child<QSpinBox>("seLoopTime")->value(), 6);
  EXPECT_EQ(Child<QSpinBox>("seHouseLoopTime")->value(), 1);

  const RunOptions options = window->runHost().Options();
  EXPECT_EQ(Ticks(options, RunKind::Parking), Lists().DefaultTicks(RunKind::Parking));
  EXPECT_EQ(Ticks(options, RunKind::House), Lists().DefaultTicks(RunKind::House));
  EXPECT_EQ(options.slaveNickname, QStringLiteral("我的奴隶"));
  EXPECT_TRUE(options.autoInstallApps);
  EXPECT_EQ(options.stealPriceLevel, 1);

  EXPECT_EQ(Child<QTabWidget>("PageControl1")->currentIndex(), 1);
  EXPECT_FALSE(Child<QWidget>("pnlCar")->isHidden());
  EXPECT_TRUE(Child<QWidget>("pnlHouse")->isHidden());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("万拓网助手 V1.0.10Beta5"));
  EXPECT_NEAR(window->windowOpacity(), 220.0 / 255.0, 0.005);
  EXPECT_EQ(window->minimumSize(), window->maximumSize());
  EXPECT_EQ(Child<QLabel>("StatusPanel2")->text(), QStringLiteral("时间: 10:00:00"));  // the scheduler's clock
  auto* notice = Child<QLabel>("lbSMS");
  EXPECT_EQ(notice->x(), Child<QWidget>("Panel3")->width());  // the built-in notice enters from the right
  EXPECT_EQ(notice->palette().color(QPalette::WindowText), QColor(0, 255, 0));
  EXPECT_EQ(Child<QWidget>("Panel3")->palette().color(QPalette::Window), QColor(0, 0, 0));
}

TEST_F(MainWindowTest, ConfigDbSetsTheSixControlsAndHoursStayInRange) {
  struct Case {
    QString parkingHours;
    QString houseHours;
    int shownParkingHours;
    int shownHouseHours;
  };
  const Case cases[] = {
      {QStringLiteral("8"), QStringLiteral("3"), 8, 3},
      {QStringLiteral("99"), QStringLiteral("0"), 12, 1},
      {QStringLiteral("abc"), QString(), 6, 1},
  };
  for (const Case& c : cases) {
    RunSettings saved = BlankRunSettings(Lists());
    saved.parking.options[0] = saved.parking.options[3] = true;
    saved.parking.loop = false;
    saved.parking.loopText = c.parkingHours;
    saved.house.options[6] = true;
    saved.house.loopText = c.houseHours;
    ASSERT_EQ(SaveRunSettings(StorageLocation::InFolder(folder.path(), settings), saved), StorageResult::Done);
    Open();
    EXPECT_EQ(Child<CheckListBox>("clbFn")->CheckedStates(), saved.parking.options);
    EXPECT_EQ(Child<CheckListBox>("clbHouseFn")->CheckedStates(), saved.house.options);  // no "换住房" added
    EXPECT_FALSE(Child<QCheckBox>("cbLoop")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>("cbHouseLoop")->isChecked());
    EXPECT_EQ(Child<QSpinBox>("seLoopTime")->value(), c.shownParkingHours) << c.parkingHours.toStdString();
    EXPECT_EQ(Child<QSpinBox>("seHouseLoopTime")->value(), c.shownHouseHours) << c.houseHours.toStdString();
    EXPECT_EQ(window->runHost().Options().Of(RunKind::Parking).loopHours, c.shownParkingHours);
    window.reset();
  }
}

TEST_F(MainWindowTest, SavingTheRunSettingsWritesConfigDbOrSaysItFailed) {
  Open();
  Child<CheckListBox>("clbFn")->SetChecked(3, true);
  MenuItem("mmSave")->trigger();
  EXPECT_TRUE(messages.isEmpty());
  RunSettings loaded = BlankRunSettings(Lists());
  ASSERT_EQ(LoadRunSettings(StorageLocation::InFolder(folder.path(), settings), loaded), StorageResult::Done);
  EXPECT_EQ(SectionBody(loaded.parking), QStringLiteral("1001000000000000000016"));
  window.reset();

  Open(folder.filePath(QStringLiteral("missing/folder")));
  MenuItem("mmSave")->trigger();
  EXPECT_EQ(messages, QStringList{QStringLiteral("warning:保存失败！")});
}

TEST_F(MainWindowTest, TheNoticeTestRunsOnAWorkerAndShowsEachChannelsLine) {
  Open();
  EXPECT_FALSE(MenuItem("mmTestNotices")->isVisible());  // no channels to test
  window.reset();

  std::binary_semaphore release{0};
  std::atomic<bool> onWorker{false};
  const std::thread::id windowThread = std::this_thread::get_id();
  testNotices = [&] {
    onWorker = std::this_thread::get_id() != windowThread;
    release.acquire();
    return QStringList{QStringLiteral("wecom: ok"), QStringLiteral("email: no connection to the mail server")};
  };
  Open();
  QAction* test = MenuItem("mmTestNotices");
  ASSERT_TRUE(test->isVisible());
  EXPECT_EQ(test->text(), QStringLiteral("测试通知(&T)"));
  test->trigger();
  EXPECT_FALSE(test->isEnabled());  // one test at a time
  EXPECT_TRUE(messages.isEmpty());  // the window goes on meanwhile
  release.release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 5000));
  EXPECT_TRUE(onWorker.load());
  EXPECT_EQ(messages, QStringList{QStringLiteral("wecom: ok\nemail: no connection to the mail server")});
  EXPECT_TRUE(test->isEnabled());
}

TEST_F(MainWindowTest, CaptionsAndHints) {
  Open();
  ShowManualPage();
  struct Text {
    const char* control;
    QString text;
  };
  const Text buttons[] = {
      {"btnParking", QStringLiteral("停 车")},    {"btnPostCar", QStringLiteral("贴 条")},
      {"btnShow", QStringLiteral("查 看")},       {"btnAddFriend", QStringLiteral("添加好友")},
      {"BtnAgreefriend", QStringLiteral("同意好友")}, {"btnAuto", QStringLiteral("自动执行")},
      {"btnHouseAuto", QStringLiteral("自动执行")}, {"btnSell", QStringLiteral("全部出售")},
  };
  for (const Text& t : buttons) EXPECT_EQ(Child<QPushButton>(t.control)->text(), t.text) << t.control;
  for (const char* loop : {"cbLoop", "cbHouseLoop"}) {
    EXPECT_EQ(Child<QCheckBox>(loop)->text(), QStringLiteral("循环周期:"));
  }
  const Text hints[] = {
      {"clbUser", QStringLiteral("双击帐户去自己的万拓网")}, {"clbHouseUser", QStringLiteral("双击帐户去自己的万拓网")},
      {"seLoopTime", QStringLiteral("范围：1~12")},          {"seHouseLoopTime", QStringLiteral("范围：1~24")},
      {"edtSlave", QStringLiteral("奴隶绰号")},
  };
  for (const Text& t : hints) EXPECT_EQ(Child<QWidget>(t.control)->toolTip(), t.text) << t.control;
  EXPECT_EQ(Child<QSpinBox>("seLoopTime")->maximum(), 12);
  EXPECT_EQ(Child<QSpinBox>("seHouseLoopTime")->maximum(), 24);
  auto* password = Child<QLineEdit>("edtPsd");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  password->setText(QStringLiteral("pw万"));
  EXPECT_EQ(password->displayText(), QStringLiteral("***"));

  auto* pages = Child<QTabWidget>("PageControl1");
  EXPECT_EQ((QStringList{pages->tabText(0), pages->tabText(1), pages->tabText(2)}),
            (QStringList{QStringLiteral("手动"), QStringLiteral("自动"), QStringLiteral("住房")}));

  // The games' captions in the registry's order (which the stored ticks follow).
  EXPECT_EQ(Captions(*Child<CheckListBox>("clbHouseFn")), Lists().OptionCaptions(RunKind::House));
  EXPECT_EQ(Captions(*Child<CheckListBox>("clbFn")), Lists().OptionCaptions(RunKind::Parking));

  QStringList settingsMenu;
  for (const QAction* action : Child<QMenu>("mmSet")->actions()) {
    if (!action->isSeparator()) settingsMenu << action->text() + (action->isEnabled() ? QString() : QStringLiteral("-"));
  }
  // Windows that are not attached yet stay disabled ("-"), as do the hidden
  // vote item and the notice test of a window given no channels to test.
  EXPECT_EQ(settingsMenu.join(QLatin1Char(',')),
            QStringLiteral("保存停车/住房设置(&C),自动运行设置(&S)-,帐户管理(&M)-,朋友买卖白名单(&F)-,优先咬的朋友(&B)-,"
                           "咬人优先休息的朋友-,咬人保护-,测试通知(&T)-,退出程序(&X),投票系统(&V)-"));
  EXPECT_FALSE(MenuItem("mmVote")->isVisible());
}

TEST_F(MainWindowTest, TheThreeAccountListsAreFilledInOrderAndTicked) {
  SaveAccounts({QStringLiteral("main@example.com"), QStringLiteral("b@example.com"), QStringLiteral("c@example.com")});
  Open();
  ShowManualPage();
  const QStringList emails{QStringLiteral("main@example.com"), QStringLiteral("b@example.com"),
                           QStringLiteral("c@example.com")};
  auto* combo = Child<QComboBox>("cbbUser");
  QStringList comboItems;
  for (int i = 0; i < combo->count(); ++i) comboItems << combo->itemText(i);
  EXPECT_EQ(comboItems, emails);
  for (const char* name : {"clbUser", "clbHouseUser"}) {
    auto* list = Child<CheckListBox>(name);
    QStringList items;
    for (int row = 0; row < list->count(); ++row) items << list->item(row)->text();
    EXPECT_EQ(items, emails) << name;
    EXPECT_EQ(list->CheckedStates(), QVector<bool>(3, true)) << name;
  }
  EXPECT_EQ(window->runHost().Options().Of(RunKind::House).accounts, QVector<bool>(3, true));

  auto* password = Child<QLineEdit>("edtPsd");
  combo->setCurrentIndex(1);
  EXPECT_EQ(password->text(), QStringLiteral("pw-b@example.com"));
  combo->setEditText(QStringLiteral("someone@example.com"));
  EXPECT_EQ(password->text(), QString());
  EXPECT_EQ(window->runHost().Options().manualUserText, QStringLiteral("someone@example.com"));
}

// The window opens on the 自动 page; the 手动 page's controls are made when
// it is first shown, and until then the runs read the empty boxes it would
// show.
TEST_F(MainWindowTest, TheManualPageIsMadeWhenFirstShownAndReadsEmptyUntilThen) {
  const QStringList emails{QStringLiteral("main@example.com"), QStringLiteral("b@example.com")};
  SaveAccounts(emails);
  Open();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(window->findChild<QComboBox*>(QStringLiteral("cbbUser")), nullptr);
  const RunOptions before = window->runHost().Options();
  EXPECT_EQ(before.manualUserText, QString());
  EXPECT_EQ(before.manualPasswordText, QString());
  EXPECT_EQ(before.addFriendText, QString());

  ShowManualPage();
  auto* combo = Child<QComboBox>("cbbUser");
  QStringList comboItems;
  for (int i = 0; i < combo->count(); ++i) comboItems << combo->itemText(i);
  EXPECT_EQ(comboItems, emails);
  EXPECT_EQ(combo->currentText(), QString());
  for (const char* name : {"cbbUser", "edtPsd", "btnParking", "btnPostCar", "btnShow", "btnAddFriend"}) {
    EXPECT_TRUE(Child<QWidget>(name)->isVisible()) << name;
    EXPECT_TRUE(Child<QWidget>(name)->isEnabled()) << name;
  }
  const RunOptions after = window->runHost().Options();
  EXPECT_EQ(after.manualUserText, QString());
  EXPECT_EQ(after.manualPasswordText, QString());
  EXPECT_EQ(after.addFriendText, QString());
  for (const RunKind kind : {RunKind::Parking, RunKind::House}) {
    EXPECT_EQ(after.Of(kind).accounts, before.Of(kind).accounts);
    EXPECT_EQ(after.Of(kind).ticked, before.Of(kind).ticked);
  }

  combo->setCurrentIndex(1);  // wired as from the start
  EXPECT_EQ(Child<QLineEdit>("edtPsd")->text(), QStringLiteral("pw-b@example.com"));
  Child<QLineEdit>("edtAddFriend")->setText(QStringLiteral("一起玩"));
  EXPECT_EQ(window->runHost().Options().manualUserText, QStringLiteral("b@example.com"));
  EXPECT_EQ(window->runHost().Options().manualPasswordText, QStringLiteral("pw-b@example.com"));
  EXPECT_EQ(window->runHost().Options().addFriendText, QStringLiteral("一起玩"));
}

TEST_F(MainWindowTest, NoAccountsLeavesTheListsEmpty) {
  Open();
  ShowManualPage();
  EXPECT_EQ(Child<QComboBox>("cbbUser")->count(), 0);
  EXPECT_EQ(Child<CheckListBox>("clbUser")->count(), 0);
  EXPECT_TRUE(window->runHost().Options().Of(RunKind::Parking).accounts.isEmpty());
}

TEST_F(MainWindowTest, ThePageChoosesThePane) {
  Open();
  auto* pages = Child<QTabWidget>("PageControl1");
  struct Case {
    int page;
    bool carShown;
  };
  // Starting from page 1, every step but the first return to parking would also be caught by a
  // pane that never changes: 2 shows the house pane, 0 and 1 the parking pane.
  for (const Case& c : {Case{2, false}, Case{0, true}, Case{2, false}, Case{1, true}}) {
    pages->setCurrentIndex(c.page);
    EXPECT_EQ(!Child<QWidget>("pnlCar")->isHidden(), c.carShown) << c.page;
    EXPECT_EQ(!Child<QWidget>("pnlHouse")->isHidden(), !c.carShown) << c.page;
  }
}

TEST_F(MainWindowTest, AWorkersLinesAndPaneEditsKeepTheirOrder) {
  Open();
  std::atomic<bool> done{false};
  // The lines come from a second thread, while the test's thread handles the window's events in
  // the wait below.
  std::thread worker([&] {
    RunHost& host = window->runHost();
    for (int i = 0; i < 200; ++i) {
      // Odd numbers are red and even ones blue, so the first two lines left in the pane show both
      // colours.
      host.AppendLog(QStringLiteral("line %1").arg(i), kParkingPane, i % 2 ? kRed : kBlue);
      if (i % 3 == 2) host.RemoveLastLogLine();  // always the line just logged
    }
    host.AppendLog(QStringLiteral("a car"), kParkingPane, kBlue);
    host.AppendLog(QStringLiteral("keep"), kParkingPane, kBlue);
    host.AppendLog(QStringLiteral("b car"), kParkingPane, kBlue);
    // Takes back "a car" and "b car" but leaves "keep", which stands between them and doesn't
    // contain the text.
    host.RemoveRecentLogLines(QStringLiteral("car"));
    host.AppendLog(QStringLiteral("house"), kHousePane, kRed);
    host.AppendLog(QStringLiteral("harvest"), kHarvestPane, kRed);
    // Pane number 3 belongs to none of the three panes, so this line must appear nowhere.
    host.AppendLog(QStringLiteral("nowhere"), 3, kRed);
    done = true;
  });
  // Waits by handling events before joining. A host call may be waiting for the window's thread,
  // and a join alone would then keep both threads waiting.
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, kWaitMs));
  worker.join();
  // Handles what the worker posted last, so that the panes are complete when they are read.
  QCoreApplication::processEvents();

  QStringList expected;
  for (int i = 0; i < 200; ++i) {
    if (i % 3 != 2) expected << QStringLiteral("line %1").arg(i);
  }
  expected << QStringLiteral("keep");
  auto* parkingPane = Child<QTextEdit>("reCarInfo");
  EXPECT_EQ(PaneLines(*parkingPane), expected);
  EXPECT_EQ(LineColor(*parkingPane, 0), QColor(0, 0, 255));  // 0xFF0000 is blue
  EXPECT_EQ(LineColor(*parkingPane, 1), QColor(255, 0, 0));  // 255 is red
  EXPECT_EQ(PaneLines(*Child<QTextEdit>("reHouseInfo")), QStringList{QStringLiteral("house")});
  EXPECT_EQ(Child<QPlainTextEdit>("moHavestInfo")->toPlainText(), QStringLiteral("harvest"));
}

// The log file gets what the panes show, in the order they showed it, pane
// edits applied: a line taken back from a pane is not in the file either.
const QString kLongFailure = QStringLiteral("[08:00:14]登录失败:") + QString(93, QLatin1Char('m')) +
                             QStringLiteral("@example.com");  // 120 characters

TEST_F(MainWindowTest, TheLogFileHoldsWhatThePanesShow) {
  SystemClock clock;
  LogFile log(folder.path(), settings, clock);
  logFile = &log;
  Open();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    RunHost& host = window->runHost();
    host.RunBegan(RunKind::Parking);
    for (int i = 0; i < 60; ++i) {
      host.AppendLog(QStringLiteral("line %1").arg(i), kParkingPane, kBlue);
      if (i % 3 == 2) host.RemoveLastLogLine();
      if (i % 20 == 0) host.AppendLog(QStringLiteral("house %1").arg(i), kHousePane, kBlue);
    }
    host.AppendLog(QStringLiteral("a car"), kParkingPane, kBlue);
    host.AppendLog(QStringLiteral("keep"), kParkingPane, kBlue);
    host.AppendLog(QStringLiteral("b car"), kParkingPane, kBlue);
    host.RemoveRecentLogLines(QStringLiteral("car"));
    host.AppendLog(QStringLiteral("harvest"), kHarvestPane, kRed);
    host.AppendLog(kLongFailure, kHousePane, kRed);
    host.RunEnded(RunKind::Parking);
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, kWaitMs));
  worker.join();
  QCoreApplication::processEvents();

  QFile file(QDir(folder.path()).filePath(QStringLiteral("logs/") + LogFile::FileName(QDate::currentDate())));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QStringList parking, house, harvest, order;
  for (const QString& text : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const auto line = LogFile::ParseLine(text);
    ASSERT_TRUE(line) << text.toStdString();
    (line->tag == QStringLiteral("停车") ? parking : line->tag == QStringLiteral("住房") ? house : harvest)
        << line->text;
    order << line->text;
  }
  EXPECT_EQ(parking, PaneLines(*Child<QTextEdit>("reCarInfo")));
  EXPECT_EQ(house, PaneLines(*Child<QTextEdit>("reHouseInfo")));
  EXPECT_EQ(harvest, QStringList{Child<QPlainTextEdit>("moHavestInfo")->toPlainText()});
  EXPECT_EQ(order.indexOf(QStringLiteral("house 40")), order.indexOf(QStringLiteral("line 40")) + 1);
  // The 120-character failure line, shortened alike in the pane and the file.
  const QString shortened = kLongFailure.left(98) + QChar(0x2026);
  EXPECT_EQ(house.back(), shortened);
  EXPECT_EQ(PaneLines(*Child<QTextEdit>("reHouseInfo")).back(), shortened);
  window.reset();  // before the log file goes
}

TEST_F(MainWindowTest, AnAutomaticRunTakesTheControlsAndArmsTheCycle) {
  SaveAccounts({QStringLiteral("main@example.com")});
  settings.Set(keys::kSiteRoot, QStringLiteral("http://127.0.0.1:9"));
  Open();
  Gate started;
  Gate finish;
  std::atomic<bool> begun{false};
  parkingRun->script = [&](RunHost& host) {
    host.RunBegan(RunKind::Parking);
    begun = true;
    finish.Wait();
    host.ArmCycle(RunKind::Parking);
    host.RunEnded(RunKind::Parking);
  };
  auto* autoButton = Child<QPushButton>("btnAuto");
  autoButton->click();
  ASSERT_EQ(parkingRun->starts.size(), 1u);
  EXPECT_EQ(parkingRun->starts[0].options.runMode, RunMode::Automatic);
  EXPECT_EQ(parkingRun->starts[0].accounts.emails, QStringList{QStringLiteral("main@example.com")});
  EXPECT_EQ(parkingRun->starts[0].siteRoot, QStringLiteral("http://127.0.0.1:9"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return begun.load(); }, kWaitMs));
  ShowManualPage();  // made while the run is active: its buttons take part too
  for (const char* name : {"btnAuto", "btnParking", "btnPostCar", "btnShow"}) {
    EXPECT_FALSE(Child<QPushButton>(name)->isEnabled()) << name;
  }
  EXPECT_FALSE(Child<QMenu>("mmSet")->menuAction()->isEnabled());

  finish.Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !parkingRun->Running(); }, kWaitMs));
  QCoreApplication::processEvents();
  EXPECT_TRUE(autoButton->isEnabled());
  EXPECT_EQ(autoButton->text(), QStringLiteral("结束自动"));
  EXPECT_TRUE(Child<QMenu>("mmSet")->menuAction()->isEnabled());
  auto* panel = Child<QLabel>("StatusPanel0");
  time.clock.Advance(1000);  // the next tick shows the countdown
  EXPECT_EQ(panel->text(), QStringLiteral("停车倒计时: 06:00:00"));
  time.clock.Advance(1000);
  EXPECT_EQ(panel->text(), QStringLiteral("停车倒计时: 05:59:59"));

  // The next run six hours after the cycle was armed, not before.
  time.clock.Advance(6 * kHourMs - 2000 - 1);
  EXPECT_EQ(parkingRun->starts.size(), 1u);
  time.clock.Advance(1);
  ASSERT_EQ(parkingRun->starts.size(), 2u);
  EXPECT_EQ(parkingRun->starts[1].options.runMode, RunMode::Automatic);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !parkingRun->Running(); }, kWaitMs));
  QCoreApplication::processEvents();

  autoButton->click();
  EXPECT_EQ(autoButton->text(), QStringLiteral("自动执行"));
  EXPECT_EQ(panel->text(), QString());
  time.clock.Advance(7 * kHourMs);  // the stopped cycle starts nothing
  EXPECT_EQ(parkingRun->starts.size(), 2u);
  EXPECT_EQ(panel->text(), QString());
}

// "全部出售" starts the selling job over the accounts ticked in the house
// account list; the button is disabled while the job runs and comes back at
// its end, or at once when no job could start.
TEST_F(MainWindowTest, TheSellButtonWhileTheSaleRuns) {
  SaveAccounts({QStringLiteral("main@example.com"), QStringLiteral("b@example.com"), QStringLiteral("c@example.com")});
  settings.Set(keys::kSiteRoot, QStringLiteral("http://127.0.0.1:9"));
  Open();
  auto* sell = Child<QPushButton>("btnSell");
  ASSERT_NE(sellRun, nullptr);
  EXPECT_TRUE(sell->isEnabled());
  // Unticking row 1 must give true, false, true. The job still receives all three accounts, with
  // the ticks beside them, so that both are matched by position.
  Child<CheckListBox>("clbHouseUser")->SetChecked(1, false);
  Gate finish;
  std::atomic<bool> begun{false};
  sellRun->script = [&](RunHost& host) {
    host.RunBegan(RunKind::Selling);
    begun = true;
    finish.Wait();
    host.RunEnded(RunKind::Selling);
  };

  sell->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return begun.load(); }, kWaitMs));
  EXPECT_FALSE(sell->isEnabled());
  ASSERT_EQ(sellRun->jobs.size(), 1u);
  EXPECT_EQ(sellRun->jobs[0].accountTicks, (QVector<bool>{true, false, true}));
  EXPECT_EQ(sellRun->jobs[0].accounts.emails.size(), 3);
  EXPECT_EQ(sellRun->jobs[0].client.siteRoot, QStringLiteral("http://127.0.0.1:9"));
  // The sale has a run object of its own; the parking and house runs are not touched.
  EXPECT_TRUE(parkingRun->starts.empty());
  EXPECT_TRUE(houseRun->starts.empty());

  finish.Open();
  EXPECT_TRUE(QTest::qWaitFor([&] { return sell->isEnabled(); }, kWaitMs));

  // The button may come back before the script's thread is quite finished. Waiting here makes sure
  // that the next start is turned down because of refuse and not because the run is still active.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sellRun->Running(); }, kWaitMs));
  sellRun->refuse = true;
  sell->click();
  EXPECT_TRUE(sell->isEnabled());
  EXPECT_EQ(sellRun->jobs.size(), 1u);
}

// "添加好友" and "同意好友" each start their job with the manual account (the
// e-mail trimmed) on a worker; each button is disabled while its job runs and
// comes back at its end. The approval does nothing at all without an e-mail
// or a password.
TEST_F(MainWindowTest, TheFriendsButtonsWhileTheirJobsRun) {
  SaveAccounts({QStringLiteral("main@example.com"), QStringLiteral("b@example.com")});
  settings.Set(keys::kSiteRoot, QStringLiteral("http://127.0.0.1:9"));
  Open();
  ShowManualPage();
  struct Case {
    const char* button;
    ScriptedRun* run;
    RunKind kind;
    QString message;
  };
  ASSERT_NE(inviteRun, nullptr);
  ASSERT_NE(approveRun, nullptr);
  Child<QLineEdit>("edtAddFriend")->setText(QStringLiteral(" 你好 "));
  for (const Case& c : {Case{"btnAddFriend", inviteRun, RunKind::Invitations, QStringLiteral(" 你好 ")},
                        Case{"BtnAgreefriend", approveRun, RunKind::Approvals, QString()}}) {
    auto* button = Child<QPushButton>(c.button);
    EXPECT_TRUE(button->isEnabled()) << c.button;
    Child<QComboBox>("cbbUser")->setEditText(QStringLiteral(" b@example.com\t"));
    Child<QLineEdit>("edtPsd")->setText(QStringLiteral("pw b"));
    Gate finish;
    std::atomic<bool> begun{false};
    c.run->script = [&, kind = c.kind](RunHost& host) {
      host.RunBegan(kind);
      begun = true;
      finish.Wait();
      host.RunEnded(kind);
    };

    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return begun.load(); }, kWaitMs)) << c.button;
    EXPECT_FALSE(button->isEnabled()) << c.button;
    ASSERT_EQ(c.run->jobs.size(), 1u) << c.button;
    EXPECT_EQ(c.run->jobs[0].email, QStringLiteral("b@example.com")) << c.button;
    EXPECT_EQ(c.run->jobs[0].password, QStringLiteral("pw b")) << c.button;
    EXPECT_EQ(c.run->jobs[0].message, c.message) << c.button;
    EXPECT_EQ(c.run->jobs[0].client.siteRoot, QStringLiteral("http://127.0.0.1:9")) << c.button;
    EXPECT_TRUE(parkingRun->starts.empty());

    finish.Open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, kWaitMs)) << c.button;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.run->Running(); }, kWaitMs));

    // A job that cannot start gives the button back at once.
    c.run->refuse = true;
    button->click();
    EXPECT_TRUE(button->isEnabled()) << c.button;
    c.run->refuse = false;
    c.run->script = [kind = c.kind](RunHost& host) {
      host.RunBegan(kind);
      host.RunEnded(kind);
    };
  }

  // Without a password the invitation still starts (its job answers in red),
  // the approval does nothing at all.
  Child<QLineEdit>("edtPsd")->clear();
  Child<QPushButton>("BtnAgreefriend")->click();
  EXPECT_EQ(approveRun->jobs.size(), 1u);
  EXPECT_TRUE(Child<QPushButton>("BtnAgreefriend")->isEnabled());
  Child<QPushButton>("btnAddFriend")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return inviteRun->jobs.size() == 2u && !inviteRun->Running(); }, kWaitMs));
  EXPECT_EQ(inviteRun->jobs[1].password, QString());
}

TEST_F(MainWindowTest, ACycleDueDuringAManualRunStartsWhenTheManualRunHasEnded) {
  Open();
  ShowManualPage();
  parkingRun->script = [](RunHost& host) {
    host.RunBegan(RunKind::Parking);
    host.ArmCycle(RunKind::Parking);
    host.RunEnded(RunKind::Parking);
  };
  Child<QPushButton>("btnAuto")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !parkingRun->Running(); }, kWaitMs));

  Gate finish;
  parkingRun->script = [&](RunHost& host) {
    host.RunBegan(RunKind::Parking);
    finish.Wait();
    host.RunEnded(RunKind::Parking);  // the run's thread is still active while the window handles this
  };
  QCoreApplication::processEvents();
  Child<QPushButton>("btnShow")->click();
  ASSERT_EQ(parkingRun->starts.size(), 2u);
  time.clock.Advance(6 * kHourMs);  // the cycle comes due
  EXPECT_EQ(parkingRun->starts.size(), 2u);

  parkingRun->script = [](RunHost& host) {
    host.RunBegan(RunKind::Parking);
    host.RunEnded(RunKind::Parking);
  };
  finish.Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return parkingRun->starts.size() == 3u; }, kWaitMs));
  EXPECT_EQ(parkingRun->starts[1].options.runMode, RunMode::Manual);
  EXPECT_EQ(parkingRun->starts[2].options.runMode, RunMode::Automatic);
}

TEST_F(MainWindowTest, StartupOptionsTakeEffectOnceTheSiteAnswers) {
  {
    QSettings startup(folder.filePath(QStringLiteral("startup.ini")), QSettings::IniFormat);
    for (const char* name : {"AutoCar", "AutoHouse", "AutoMin", "AddToolBar"}) startup.setValue(QString::fromLatin1(name), 1);
  }
  Open();
  window->show();
  EXPECT_FALSE(window->runHost().Options().autoInstallApps);
  auto* pane = Child<QTextEdit>("reCarInfo");

  time.clock.Advance(10000);  // the start-up check every 10 s
  ASSERT_TRUE(QTest::qWaitFor([&] { return !PaneLines(*pane).isEmpty(); }, kWaitMs));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]网络链接不正常$"))
                  .match(PaneLines(*pane).front())
                  .hasMatch())
      << PaneLines(*pane).front().toStdString();
  EXPECT_EQ(LineColor(*pane, 0), QColor(255, 0, 0));
  EXPECT_TRUE(parkingRun->starts.empty());
  EXPECT_TRUE(houseRun->starts.empty());
  EXPECT_TRUE(window->isVisible());

  siteUp = true;
  time.clock.Advance(10000);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !parkingRun->starts.empty(); }, kWaitMs));
  EXPECT_EQ(parkingRun->starts[0].options.runMode, RunMode::Automatic);
  EXPECT_EQ(houseRun->starts.size(), 1u);
  EXPECT_EQ(Child<QTabWidget>("PageControl1")->currentIndex(), 2);
  EXPECT_FALSE(Child<QWidget>("pnlHouse")->isHidden());
  EXPECT_TRUE(window->isHidden());
  EXPECT_EQ(PaneLines(*pane).size(), 1);
}

TEST_F(MainWindowTest, TheHouseCycleStartsARunAndCountsDownAfterIt) {
  Open();
  const int work = *Lists().OptionPosition(RunKind::House, QStringLiteral("house.work"));
  Child<CheckListBox>("clbHouseFn")->SetChecked(work, true);
  houseRun->script = [this](RunHost& host) {
    host.RunBegan(RunKind::House);
    houseCycle->MarkSynced();  // a move succeeded
    host.ArmCycle(RunKind::House);
    host.RunEnded(RunKind::House);
  };
  auto* button = Child<QPushButton>("btnHouseAuto");
  button->click();
  ASSERT_EQ(houseRun->starts.size(), 1u);
  EXPECT_EQ(houseRun->starts[0].options.Of(RunKind::House).ticked,
            (QSet<QString>{QStringLiteral("house.move"), QStringLiteral("house.work")}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !houseRun->Running(); }, kWaitMs));
  QCoreApplication::processEvents();
  EXPECT_EQ(button->text(), QStringLiteral("结束自动"));
  EXPECT_TRUE(button->isEnabled());
  auto* panel = Child<QLabel>("StatusPanel1");
  time.clock.Advance(1000);
  EXPECT_EQ(panel->text(), QStringLiteral("住房倒计时: 01:00:00"));

  // The next run on the tick that shows "开始执行", an hour later.
  time.clock.Advance(kHourMs - 1000);
  EXPECT_EQ(panel->text(), QStringLiteral("住房倒计时: 00:00:01"));
  EXPECT_EQ(houseRun->starts.size(), 1u);
  time.clock.Advance(1000);
  EXPECT_EQ(panel->text(), QStringLiteral("开始执行"));
  ASSERT_EQ(houseRun->starts.size(), 2u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !houseRun->Running(); }, kWaitMs));
  QCoreApplication::processEvents();

  button->click();
  EXPECT_EQ(button->text(), QStringLiteral("自动执行"));
  time.clock.Advance(1000);  // the next tick clears the countdown
  EXPECT_EQ(panel->text(), QString());
  time.clock.Advance(2 * kHourMs);
  EXPECT_EQ(houseRun->starts.size(), 2u);
}

// Shown, the clock ticks every second; hidden in the tray it sleeps until
// something comes due (a minute at most), catches up the seconds gone by, and
// still starts the house run at its due time; shown again it ticks each second.
TEST_F(MainWindowTest, HiddenTheSchedulerWakesOnlyWhenSomethingIsDue) {
  Open();
  houseRun->script = [this](RunHost& host) {
    host.RunBegan(RunKind::House);
    houseCycle->MarkSynced();
    host.ArmCycle(RunKind::House);
    host.RunEnded(RunKind::House);
  };
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto* clock = Child<QLabel>("StatusPanel2");
  auto* house = Child<QLabel>("StatusPanel1");
  time.clock.Advance(1000);
  EXPECT_EQ(clock->text(), QStringLiteral("时间: 10:00:01"));
  Child<QPushButton>("btnHouseAuto")->click();  // due at 11:00:02
  ASSERT_TRUE(QTest::qWaitFor([&] { return !houseRun->Running(); }, kWaitMs));
  QCoreApplication::processEvents();

  window->close();  // to the tray
  ASSERT_TRUE(window->isHidden());
  time.clock.Advance(59999);
  EXPECT_EQ(clock->text(), QStringLiteral("时间: 10:00:01"));  // no tick within the minute
  time.clock.Advance(1);
  EXPECT_EQ(clock->text(), QStringLiteral("时间: 10:01:01"));
  EXPECT_EQ(house->text(), QStringLiteral("住房倒计时: 00:59:01"));  // what the wall clock leaves

  time.clock.Advance(kHourMs + 1000 - 60000 - 1);
  EXPECT_EQ(houseRun->starts.size(), 1u);
  time.clock.Advance(1);
  EXPECT_EQ(clock->text(), QStringLiteral("时间: 11:00:02"));
  ASSERT_EQ(houseRun->starts.size(), 2u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !houseRun->Running(); }, kWaitMs));
  QCoreApplication::processEvents();

  window->show();  // the run armed the next hour while hidden
  time.clock.Advance(1000);
  EXPECT_EQ(clock->text(), QStringLiteral("时间: 11:00:03"));
  EXPECT_EQ(house->text(), QStringLiteral("住房倒计时: 01:00:00"));
  time.clock.Advance(1000);
  EXPECT_EQ(clock->text(), QStringLiteral("时间: 11:00:04"));
}

TEST_F(MainWindowTest, ARunThatFailsOrCannotStartGivesTheControlsBack) {
  Open();
  ShowManualPage();
  parkingRun->script = [](RunHost& host) {
    host.RunBegan(RunKind::Parking);
    host.AppendLog(QStringLiteral("failed"), kParkingPane, kRed);
    host.RunEnded(RunKind::Parking);
  };
  auto* autoButton = Child<QPushButton>("btnAuto");
  autoButton->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !parkingRun->Running(); }, kWaitMs));
  QCoreApplication::processEvents();
  EXPECT_TRUE(autoButton->isEnabled());
  EXPECT_EQ(autoButton->text(), QStringLiteral("自动执行"));

  parkingRun->refuse = true;
  Child<QPushButton>("btnParking")->click();
  EXPECT_TRUE(autoButton->isEnabled());
  EXPECT_TRUE(Child<QPushButton>("btnParking")->isEnabled());
  EXPECT_TRUE(Child<QPushButton>("btnHouseAuto")->isEnabled());
  houseRun->refuse = true;
  Child<QPushButton>("btnHouseAuto")->click();
  EXPECT_EQ(houseRun->starts.size(), 0u);
  EXPECT_TRUE(Child<QPushButton>("btnHouseAuto")->isEnabled());
}

TEST_F(MainWindowTest, ManualButtonsReadTheBoxesIntoTheRunsRequest) {
  Open();
  ShowManualPage();
  struct Case {
    const char* button;
    ManualAction action;
  };
  for (const Case& c : {Case{"btnParking", ManualAction::Park}, Case{"btnPostCar", ManualAction::Ticket},
                        Case{"btnShow", ManualAction::Report}}) {
    Child<QComboBox>("cbbUser")->setEditText(QStringLiteral("  who@example.com \t"));
    Child<QLineEdit>("edtPsd")->setText(QStringLiteral(" secret "));
    Child<QPushButton>(c.button)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !parkingRun->Running(); }, kWaitMs));
    const RunOptions& options = parkingRun->starts.back().options;
    EXPECT_EQ(options.runMode, RunMode::Manual) << c.button;
    EXPECT_EQ(options.manual.email, QStringLiteral("who@example.com")) << c.button;
    EXPECT_EQ(options.manual.password, QStringLiteral(" secret ")) << c.button;
    EXPECT_EQ(options.manual.action, c.action) << c.button;
  }
}

TEST_F(MainWindowTest, TheOptionCopyFollowsEveryControl) {
  Open();
  ShowManualPage();
  struct Case {
    const char* change;
    std::function<void()> act;
    std::function<bool(const RunOptions&)> seen;
  };
  const Case cases[] = {
      {"cycle box", [&] { Child<QCheckBox>("cbLoop")->setChecked(false); },
       [](const RunOptions& o) { return !o.Of(RunKind::Parking).loop; }},
      {"house hours", [&] { Child<QSpinBox>("seHouseLoopTime")->setValue(5); },
       [](const RunOptions& o) { return o.Of(RunKind::House).loopHours == 5; }},
      {"house option", [&] { Child<CheckListBox>("clbHouseFn")->SetChecked(3, true); },
       [](const RunOptions& o) { return RunOptions::Ticked(Ticks(o, RunKind::House), 3); }},
      {"nickname", [&] { Child<QLineEdit>("edtSlave")->setText(QStringLiteral("小弟")); },
       [](const RunOptions& o) { return o.slaveNickname == QStringLiteral("小弟"); }},
      {"invitation", [&] { Child<QLineEdit>("edtAddFriend")->setText(QStringLiteral("你好")); },
       [](const RunOptions& o) { return o.addFriendText == QStringLiteral("你好"); }},
      {"password", [&] { Child<QLineEdit>("edtPsd")->setText(QStringLiteral("x")); },
       [](const RunOptions& o) { return o.manualPasswordText == QStringLiteral("x"); }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(c.seen(window->runHost().Options())) << c.change;
    c.act();
    EXPECT_TRUE(c.seen(window->runHost().Options())) << c.change;
  }
}

TEST_F(MainWindowTest, PriceLevelMenuIsOneRadioGroup) {
  Open();
  auto* options = Child<CheckListBox>("clbHouseFn");
  // Sends the list's own signal for a right click, which is to open the menu.
  emit options->customContextMenuRequested(QPoint(4, 4));
  QMenu* menu = window->PriceLevelMenu();
  EXPECT_TRUE(menu->isVisible());
  // Closes the popup so that it does not stay open during the rest of the test.
  menu->hide();

  const QList<QAction*> items = menu->actions();
  QStringList captions;
  for (const QAction* item : items) captions << item->text();
  EXPECT_EQ(captions.join(QLatin1Char(',')), QStringLiteral("100元以上,300元以上,500元以上,1000元以上,3000元以上"));
  EXPECT_TRUE(items[0]->isChecked());
  // The level is the item's position plus one: item 0 was the default level 1, and item 3 gives
  // level 4.
  items[3]->trigger();
  for (int i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->isChecked(), i == 3) << i;
  EXPECT_EQ(window->runHost().Options().stealPriceLevel, 4);
}

TEST_F(MainWindowTest, CtrlATicksAndCtrlZUnticksEveryItemOfTheFourLists) {
  SaveAccounts({QStringLiteral("a@example.com"), QStringLiteral("b@example.com")});
  Open();
  for (const char* name : {"clbUser", "clbFn", "clbHouseUser", "clbHouseFn"}) {
    auto* list = Child<CheckListBox>(name);
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(list->CheckedStates(), QVector<bool>(list->count(), false)) << name;
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->CheckedStates(), QVector<bool>(list->count(), true)) << name;
    QTest::keyClick(list, Qt::Key_A);  // without Ctrl: nothing of ours
    EXPECT_EQ(list->CheckedStates(), QVector<bool>(list->count(), true)) << name;
  }
  const int parkingOptions = Lists().OptionCount(RunKind::Parking);
  EXPECT_EQ(Ticks(window->runHost().Options(), RunKind::Parking), QVector<bool>(parkingOptions, true));
  QTest::keyClick(Child<CheckListBox>("clbFn"), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(Ticks(window->runHost().Options(), RunKind::Parking), QVector<bool>(parkingOptions, false));
}

TEST_F(MainWindowTest, ClosingHidesAndExitEnds) {
  Open();
  QSignalSpy ended(window.get(), &TfrMain::Ended);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->close();
  EXPECT_TRUE(window->isHidden());
  EXPECT_EQ(ended.count(), 0);

  QAction* show = window->TrayMenu()->actions().at(0);
  EXPECT_EQ(show->text(), QStringLiteral("显示界面(&S)"));
  show->trigger();
  EXPECT_TRUE(window->isVisible());
  window->close();
  auto* tray = window->findChild<QSystemTrayIcon*>();
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->toolTip(), QStringLiteral("万拓网助手"));
  emit tray->activated(QSystemTrayIcon::Context);  // the right button only opens the menu
  EXPECT_TRUE(window->isHidden());
  emit tray->activated(QSystemTrayIcon::Trigger);  // the left button restores
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isMinimized());

  QStringList stops;  // disabled while no run is active
  for (int i : {1, 2}) {
    const QAction* stop = window->TrayMenu()->actions().at(i);
    stops << stop->text() + (stop->isEnabled() ? QString() : QStringLiteral("-"));
  }
  EXPECT_EQ(stops, (QStringList{QStringLiteral("停止停车(&P)-"), QStringLiteral("停止住房(&H)-")}));
  QAction* exit = window->TrayMenu()->actions().last();
  EXPECT_EQ(exit->text(), QStringLiteral("退出程序(&X)"));
  exit->trigger();
  EXPECT_EQ(ended.count(), 1);
  EXPECT_TRUE(window->isHidden());
}

// The pixels of a part of the window as its surface holds them.
QImage SurfaceOf(QBackingStore& store, const QRect& part) {
  store.beginPaint(QRegion());  // the surface is read between the two
  const QImage surface = static_cast<QImage*>(store.paintDevice())->copy(part);
  store.endPaint();
  return surface.convertToFormat(QImage::Format_RGB32);
}

TEST_F(MainWindowTest, InTheTrayTheWindowHoldsNoSurfaceAndPaintsAllWhenShownAgain) {
  Open();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QBackingStore* store = window->backingStore();
  ASSERT_NE(store, nullptr);
  QTRY_COMPARE(store->size(), window->size());

  window->close();
  EXPECT_TRUE(store->size().isEmpty());

  window->TrayMenu()->actions().at(0)->trigger();  // "显示界面"
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  QTRY_COMPARE(store->size(), window->size());
  auto* tabs = Child<QTabWidget>("PageControl1")->tabBar();
  const QRect tabsInWindow(tabs->mapTo(window.get(), QPoint()), tabs->size());
  EXPECT_EQ(SurfaceOf(*store, tabsInWindow), window->grab(tabsInWindow).toImage().convertToFormat(QImage::Format_RGB32));
}

TEST_F(MainWindowTest, WithoutATrayClosingMinimisesInstead) {
  trayAvailable = false;
  Open();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  window->close();
  EXPECT_FALSE(window->isHidden());
  EXPECT_TRUE(window->isMinimized());
  EXPECT_EQ(window->backingStore()->size(), window->size());  // the minimised window keeps its surface
}

TEST_F(MainWindowTest, MainMenuExitEndsToo) {
  Open();
  QSignalSpy ended(window.get(), &TfrMain::Ended);
  window->show();
  MenuItem("mmExit")->trigger();
  EXPECT_EQ(ended.count(), 1);
}

TEST_F(MainWindowTest, MakerFeaturesOnlyForAMakerMainAccount) {
  settings.Set(keys::kMakerAccounts, QStringLiteral("maker1@example.com;maker2@example.com"));
  struct Case {
    QStringList accounts;
    bool shown;
  };
  const Case cases[] = {
      {{QStringLiteral("maker2@example.com"), QStringLiteral("x@example.com")}, true},
      {{QStringLiteral("x@example.com"), QStringLiteral("maker1@example.com")}, false},
      {{QStringLiteral("Maker1@example.com")}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    SaveAccounts(c.accounts);
    Open();
    window->show();
    ShowManualPage();  // made while the window is shown
    EXPECT_EQ(MenuItem("mmVote")->isVisible(), c.shown) << c.accounts.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(!Child<QLineEdit>("edtAddFriend")->isHidden(), c.shown);
    EXPECT_EQ(!Child<QPushButton>("BtnAgreefriend")->isHidden(), c.shown);
    EXPECT_FALSE(Child<QPushButton>("btnAddFriend")->isHidden());
    window.reset();
  }
}

TEST_F(MainWindowTest, CompanionProgramsGetTheirArgumentsAsAList) {
  settings.Set(keys::kCompanionMarker, QStringLiteral("MarkerWordXY"));
  // The first account has to be a maker account; otherwise the vote item is disabled, and
  // triggering a disabled action does nothing.
  settings.Set(keys::kMakerAccounts, QStringLiteral("a@example.com"));
  // An address with spaces and shell characters shows whether it arrives as one argument, neither
  // split nor interpreted.
  SaveAccounts({QStringLiteral("a@example.com"), QStringLiteral("b; rm -rf ~ @example.com")});
  Open();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  // The list must be on the visible page before positions of its rows can be used for mouse
  // clicks.
  Child<QTabWidget>("PageControl1")->setCurrentIndex(2);
  auto* list = Child<CheckListBox>("clbHouseUser");

  list->clearSelection();
  // A point 4 pixels above the lower edge, below the two rows, so the double click meets no
  // account.
  const QPoint empty(list->viewport()->width() / 2, list->viewport()->height() - 4);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, empty);
  EXPECT_TRUE(startedPrograms.empty());

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  ASSERT_FALSE(startedPrograms.empty());
  EXPECT_EQ(startedPrograms.back().program, QDir(folder.path()).filePath(QStringLiteral("Browser.exe")));
  // The marker comes first, followed by the address and password of the account that was
  // double-clicked.
  EXPECT_EQ(startedPrograms.back().arguments,
            (QStringList{QStringLiteral("MarkerWordXY"), QStringLiteral("b; rm -rf ~ @example.com"),
                         QStringLiteral("pw-b; rm -rf ~ @example.com")}));

  MenuItem("mmVote")->trigger();
  EXPECT_EQ(startedPrograms.back().program, QDir(folder.path()).filePath(QStringLiteral("Vote.exe")));
  // The vote program gets the marker and then address and password of each account in order, five
  // arguments for two accounts.
  EXPECT_EQ(startedPrograms.back().arguments,
            (QStringList{QStringLiteral("MarkerWordXY"), QStringLiteral("a@example.com"),
                         QStringLiteral("pw-a@example.com"), QStringLiteral("b; rm -rf ~ @example.com"),
                         QStringLiteral("pw-b; rm -rf ~ @example.com")}));
}

TEST_F(MainWindowTest, TheGuardedBoxesGiveNoTextToOutsideQueries) {
  SaveAccounts({QStringLiteral("a@example.com")});
  Open();
  ShowManualPage();
  auto* combo = Child<QComboBox>("cbbUser");
  combo->setCurrentIndex(0);
  for (QWidget* box : {static_cast<QWidget*>(Child<QLineEdit>("edtPsd")), static_cast<QWidget*>(combo->lineEdit())}) {
    QInputMethodQueryEvent query(Qt::ImSurroundingText | Qt::ImCurrentSelection | Qt::ImEnabled);
    QCoreApplication::sendEvent(box, &query);
    EXPECT_EQ(query.value(Qt::ImSurroundingText).toString(), QString()) << box->objectName().toStdString();
    EXPECT_EQ(query.value(Qt::ImCurrentSelection).toString(), QString());
  }
  EXPECT_EQ(window->runHost().Options().manualPasswordText, QStringLiteral("pw-a@example.com"));  // our own read
}

TEST_F(MainWindowTest, TheTrayIconBlinksWhileARunIsActive) {
  Open();
  const qint64 normal = window->CurrentTrayIcon().cacheKey();
  Gate finish;
  parkingRun->script = [&](RunHost& host) {
    host.RunBegan(RunKind::Parking);
    finish.Wait();
    host.RunEnded(RunKind::Parking);
  };
  Child<QPushButton>("btnAuto")->click();
  for (const bool shownNormal : {false, true, false}) {  // one image a tick
    time.clock.Advance(1000);
    EXPECT_EQ(window->CurrentTrayIcon().cacheKey() == normal, shownNormal);
  }
  finish.Open();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !parkingRun->Running(); }, kWaitMs));
  QCoreApplication::processEvents();
  EXPECT_NE(window->CurrentTrayIcon().cacheKey(), normal);  // until the next tick
  time.clock.Advance(1000);  // a tick with no run active
  EXPECT_EQ(window->CurrentTrayIcon().cacheKey(), normal);
}

TEST_F(MainWindowTest, ClosingTheWindowLetsARunWaitingInAHookGoOn) {
  Open();
  std::atomic<bool> ranToTheEnd{false};
  parkingRun->script = [&](RunHost& host) {
    host.RunBegan(RunKind::Parking);
    host.AppendLog(QStringLiteral("after"), kParkingPane, kBlue);
    host.RemoveLastLogLine();
    host.RunEnded(RunKind::Parking);
    ranToTheEnd = true;
  };
  Child<QPushButton>("btnAuto")->click();  // no event is handled before the window goes
  // Destroying the window must release a worker that waits in one of its hooks, or the join in the
  // run's destructor would never return. That join also makes the flag certain when reset() is
  // done.
  window.reset();
  EXPECT_TRUE(ranToTheEnd);
}

// The lamp game and one whose option takes a name the parking game declares.
GameRegistry ClashingGames(const GameEnvironment& environment) {
  GameRegistry games = testing::GamesWithLamp(environment);
  GameModule clash;
  clash.id = QStringLiteral("clash");
  clash.options = {{RunKind::House, QStringLiteral("parking.ticket"), QStringLiteral("贴条")}};
  games.Register(clash);
  return games;
}

// The registry's check before the window is made: games that do not fit
// together are told on standard error and in a warning (the program then
// ends); games that fit are not.
TEST(WindowGames, GamesThatDoNotFitTogetherAreToldBeforeTheWindow) {
  const struct {
    const char* name;
    GameList games;
    QString fault;
  } cases[] = {
      {"the built-in games", GameList(), QString()},
      {"a game of its own", &testing::GamesWithLamp, QString()},
      {"an option declared twice", &ClashingGames, QStringLiteral("option declared twice: parking.ticket")},
  };
  for (const auto& c : cases) {
    ShellServices services;
    services.games = c.games;
    QStringList warnings;
    services.showWarning = [&warnings](const QString& text) { warnings << text; };
    QString errText;
    QTextStream err(&errText);
    EXPECT_EQ(WindowGamesFit(services, err), c.fault.isEmpty()) << c.name;
    if (c.fault.isEmpty()) {
      EXPECT_EQ(errText, QString()) << c.name;
      EXPECT_EQ(warnings, QStringList()) << c.name;
    } else {
      EXPECT_EQ(errText, QStringLiteral("vantuo: the games do not fit together: ") + c.fault + QLatin1Char('\n'))
          << c.name;
      ASSERT_EQ(warnings.size(), 1) << c.name;
      EXPECT_TRUE(warnings.front().endsWith(c.fault)) << warnings.front().toStdString();
    }
  }
}

TEST(NoticeLine, ScrollsFullyOutOnTheLeftThenEntersAgainOnTheRight) {
  QStringList opened;
  NoticeLine line([&](const QString& link) { opened << link; });
  line.resize(200, NoticeLine::kHeight);
  line.ShowNotice(0x0000FF, 0xFF0000, QStringLiteral("http://127.0.0.1/notice"), QStringLiteral("一条很长的通知"));
  QLabel* label = line.label();
  ASSERT_GT(label->width(), 0);
  EXPECT_EQ(label->x(), 200);
  EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  const int steps = 200 + label->width() - 1;
  for (int i = 0; i < steps; ++i) line.ScrollOnePixel();
  EXPECT_EQ(label->x(), -label->width() + 1);  // its last pixel column is still in
  line.ScrollOnePixel();
  EXPECT_EQ(label->x(), 200);

  line.StartScrolling();
  EXPECT_FALSE(line.Scrolling());  // not on the screen yet
  line.show();
  EXPECT_TRUE(line.Scrolling());
  line.hide();
  EXPECT_FALSE(line.Scrolling());
  line.show();
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(label, &enter);
  EXPECT_FALSE(line.Scrolling());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(label, &leave);
  EXPECT_TRUE(line.Scrolling());
  QTest::mouseClick(label, Qt::LeftButton);
  EXPECT_EQ(opened, QStringList{QStringLiteral("http://127.0.0.1/notice")});

  line.ShowNotice(0, 0, QString(), QStringLiteral("无链接"));
  QTest::mouseClick(label, Qt::LeftButton);
  EXPECT_EQ(opened.size(), 1);
}

}  // namespace
}  // namespace vantuo
