#include "dialog_rig.h"

#include "shell/check_list_box.h"
#include "shell/tfr_user.h"

#include <QComboBox>
#include <QTabWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace vantuo::testing {
namespace {

constexpr int kWaitMs = 5000;

const QString kA = QStringLiteral("a@example.com");
const QString kB = QStringLiteral("b@example.com");
const QString kC = QStringLiteral("c@example.com");
const QString kD = QStringLiteral("d@example.com");

class AccountManagerTest : public DialogTest {
 protected:
  // The window and the account manager, wired as the program wires them.
  TfrUser& OpenManager() {
    // Window and dialog are created once for each test, so a second call shows the same TfrUser
    // again and AccountsSaved stays connected only once. References from an earlier call remain
    // valid.
    if (!window) OpenWindow();
    if (!manager) {
      manager = std::make_unique<TfrUser>(stores.accounts, Messages(), window.get());
      QObject::connect(manager.get(), &TfrUser::AccountsSaved, window.get(), &TfrMain::ReloadAccounts);
    }
    manager->show();
    return *manager;
  }

  CheckListBox& List() { return *Child<CheckListBox>(*manager, "clbUser"); }
  // The user opens the window's 手动 page: its controls are made then.
  void ShowManualPage() { Child<QTabWidget>(*window, "PageControl1")->setCurrentIndex(kManualPage); }
  QStringList Emails(const CheckListBox& list) const {
    QStringList emails;
    for (int row = 0; row < list.count(); ++row) emails << list.item(row)->text();
    return emails;
  }
  AccountList SavedAccounts() const {
    AccountStore fresh(location);
    EXPECT_EQ(fresh.Load(), StorageResult::Done);
    return fresh.Snapshot();
  }
  // The e-mails of the window's three lists, each with its ticks.
  void ExpectWindowLists(const QStringList& emails) {
    ShowManualPage();
    auto* manual = Child<QComboBox>(*window, "cbbUser");
    QStringList items;
    for (int i = 0; i < manual->count(); ++i) items << manual->itemText(i);
    EXPECT_EQ(items, emails);
    for (const char* name : {"clbUser", "clbHouseUser"}) {
      auto* list = Child<CheckListBox>(*window, name);
      EXPECT_EQ(Emails(*list), emails) << name;
      EXPECT_EQ(list->CheckedStates(), QVector<bool>(emails.size(), true)) << name;
    }
  }
  QString Add(const QString& email, const QString& password) {
    Child<QLineEdit>(*manager, "edtUser")->setText(email);
    Child<QLineEdit>(*manager, "edtPsd")->setText(password);
    const qsizetype before = events.size();
    Child<QPushButton>(*manager, "btnAdd")->click();
    return events.size() > before ? events.last().mid(8) : QString();
  }

  // Members of the derived class go before those of the base, so the dialog is destroyed while the
  // window it was given still exists.
  std::unique_ptr<TfrUser> manager;
};

TEST_F(AccountManagerTest, AddingTakesTheEmailTrimmedAndThePasswordAsTyped) {
  SaveAccounts({kA});
  TfrUser& dialog = OpenManager();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("帐户管理"));
  auto* password = Child<QLineEdit>(dialog, "edtPsd");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  password->setText(QStringLiteral("pw"));
  EXPECT_EQ(password->displayText(), QStringLiteral("**"));
  const struct {
    QString email;
    QString password;
    QString message;
  } steps[] = {
      {QString(), QStringLiteral("pw"), QStringLiteral("添加失败！Email和密码不能为空。")},
      {QStringLiteral("  "), QStringLiteral("pw"), QStringLiteral("添加失败！Email和密码不能为空。")},
      {QStringLiteral("n@example.com"), QString(), QStringLiteral("添加失败！Email和密码不能为空。")},
      {kA, QStringLiteral("other"), QStringLiteral("添加失败！此帐户已经存在。")},
      {QStringLiteral("  b@example.com \t"), QStringLiteral(" pass word "), QString()},
      {QStringLiteral("A@example.com"), QStringLiteral("x"), QString()},  // another letter case is another account
      {QStringLiteral("c:d@example.com"), QStringLiteral("x"), QStringLiteral("输入有误！")},  // the file could not give it back
  };
  for (const auto& step : steps) {
    EXPECT_EQ(Add(step.email, step.password), step.message) << step.email.toStdString();
    const bool added = step.message.isEmpty();
    EXPECT_EQ(Child<QLineEdit>(dialog, "edtUser")->text(), added ? QString() : step.email) << step.email.toStdString();
    EXPECT_EQ(Child<QLineEdit>(dialog, "edtPsd")->text(), added ? QString() : step.password) << step.email.toStdString();
  }
  EXPECT_EQ(Emails(List()), (QStringList{kA, kB, QStringLiteral("A@example.com")}));
  dialog.close();
  const AccountList saved = SavedAccounts();
  EXPECT_EQ(saved.emails, (QStringList{kA, kB, QStringLiteral("A@example.com")}));
  EXPECT_EQ(saved.passwords.at(1), QStringLiteral(" pass word "));
}

TEST_F(AccountManagerTest, TheChosenMainAccountMovesToTheFrontEverywhere) {
  SaveAccounts({kA, kB, kC, kD});
  TfrUser& dialog = OpenManager();
  List().SetChecked(1, true);
  List().SetChecked(2, true);
  List().setCurrentRow(2);
  Child<QPushButton>(dialog, "btnTop")->click();
  EXPECT_EQ(Emails(List()), (QStringList{kC, kA, kB, kD}));
  EXPECT_EQ(List().CheckedStates(), (QVector<bool>{true, false, true, false}));  // B and C keep their marks
  EXPECT_EQ(List().currentRow(), 0);
  ExpectWindowLists({kA, kB, kC, kD});  // until the dialog closes
  dialog.close();
  const AccountList saved = SavedAccounts();
  EXPECT_EQ(saved.emails, (QStringList{kC, kA, kB, kD}));
  EXPECT_EQ(saved.passwords, (QStringList{QStringLiteral("pw-") + kC, QStringLiteral("pw-") + kA,
                                          QStringLiteral("pw-") + kB, QStringLiteral("pw-") + kD}));
  ExpectWindowLists({kC, kA, kB, kD});
}

TEST_F(AccountManagerTest, TheFirstOrNoSelectionChangesNothing) {
  SaveAccounts({kA, kB});
  TfrUser& dialog = OpenManager();
  // Row -1 stands for no selection, row 0 for an account that is already in front.
  for (const int row : {-1, 0}) {
    List().clearSelection();
    if (row >= 0) List().setCurrentRow(row);
    Child<QPushButton>(dialog, "btnTop")->click();
    EXPECT_EQ(Emails(List()), (QStringList{kA, kB})) << row;
  }
  dialog.close();
  EXPECT_EQ(SavedAccounts().emails, (QStringList{kA, kB}));
}

TEST_F(AccountManagerTest, DeletingTakesTheCheckedOnes) {
  SaveAccounts({kA, kB, kC, kD});
  TfrUser& dialog = OpenManager();
  // Rows 2 and 3 are neighbours on purpose: a deletion that walks forward while the rows shift
  // would skip the second of them.
  List().SetChecked(0, true);
  List().SetChecked(2, true);
  List().SetChecked(3, true);
  Child<QPushButton>(dialog, "btnDel")->click();
  EXPECT_EQ(Emails(List()), QStringList{kB});
  EXPECT_TRUE(ShownMessages().isEmpty());
  dialog.close();
  const AccountList saved = SavedAccounts();
  EXPECT_EQ(saved.emails, QStringList{kB});
  EXPECT_EQ(saved.passwords, QStringList{QStringLiteral("pw-") + kB});
  ExpectWindowLists({kB});
}

TEST_F(AccountManagerTest, SelectAllAndDeleteLeavesNoAccountAnywhere) {
  SaveAccounts({kA, kB, kC});
  TfrUser& dialog = OpenManager();
  Child<QPushButton>(dialog, "btnAll")->click();
  EXPECT_EQ(List().CheckedStates(), QVector<bool>(3, true));
  Child<QPushButton>(dialog, "btnDel")->click();
  dialog.close();
  // Saving an empty list has to replace the old file, or the three accounts would come back at the
  // next load.
  EXPECT_EQ(SavedAccounts(), AccountList{});
  ExpectWindowLists({});
}

// Closing gives the window its lists back as at start: all ticked, the
// password box empty.
TEST_F(AccountManagerTest, ClosingTicksEveryAccountOfTheWindowAgain) {
  SaveAccounts({kA, kB});
  OpenWindow();
  ShowManualPage();
  auto* manual = Child<QComboBox>(*window, "cbbUser");
  manual->setCurrentIndex(1);
  ASSERT_EQ(Child<QLineEdit>(*window, "edtPsd")->text(), QStringLiteral("pw-") + kB);
  for (const char* name : {"clbUser", "clbHouseUser"}) Child<CheckListBox>(*window, name)->SetChecked(0, false);
  TfrUser& dialog = OpenManager();
  dialog.close();
  ExpectWindowLists({kA, kB});
  EXPECT_EQ(Child<QLineEdit>(*window, "edtPsd")->text(), QString());
  EXPECT_EQ(window->runHost().Options().Of(RunKind::Parking).accounts, QVector<bool>(2, true));
}

TEST_F(AccountManagerTest, EachShowingStartsFromTheFile) {
  SaveAccounts({kA});
  TfrUser& dialog = OpenManager();
  Add(kB, QStringLiteral("pw"));
  dialog.close();
  SaveAccounts({kC});  // written meanwhile by someone else (vantuo-cli)
  // This shows the same dialog object again, so its earlier rows A and B have to be replaced by a
  // new load.
  OpenManager();
  EXPECT_EQ(Emails(List()), QStringList{kC});
}

TEST_F(AccountManagerTest, AnUnreadableAccountFileSurvivesAClosingWithoutChanges) {
  SaveAccounts({kA});
  OpenWindow();
  // The file is spoilt after the window has loaded it, so the dialog is the first to meet the
  // unreadable bytes.
  WriteBytes(FilePath("user.db"), QByteArray(200, 'z'));
  TfrUser& dialog = OpenManager();
  EXPECT_EQ(List().count(), 0);
  dialog.close();
  // Closing must not write the empty list over a file that could not be read. The window still
  // reloads, which is why its lists are empty below.
  EXPECT_EQ(ReadBytes(FilePath("user.db")), QByteArray(200, 'z'));
  ExpectWindowLists({});

  OpenManager();
  // With a real change the closing does write, and the new account replaces the unreadable
  // content.
  Add(kB, QStringLiteral("pw"));
  dialog.close();
  EXPECT_EQ(SavedAccounts().emails, QStringList{kB});
  ExpectWindowLists({kB});
}

// A run walks the accounts the window shows (whose ticks it reads), not the
// dialog's changes half-way; those reach the runs once the dialog has closed.
TEST_F(AccountManagerTest, RunsStartedWhileTheDialogIsOpenWalkTheWindowsList) {
  SaveAccounts({kA, kB, kC});
  TfrUser& dialog = OpenManager();
  // C moves to the front, giving C, A, B; row 1 is then A, which is ticked and deleted.
  List().setCurrentRow(2);
  Child<QPushButton>(dialog, "btnTop")->click();
  List().SetChecked(1, true);
  Child<QPushButton>(dialog, "btnDel")->click();  // C, B left in the dialog
  Child<QPushButton>(*window, "btnAuto")->click();
  ASSERT_NE(parkingRun, nullptr);
  ASSERT_EQ(parkingRun->started.size(), 1u);
  EXPECT_EQ(parkingRun->started.back().emails, (QStringList{kA, kB, kC}));
  // The run ends on another thread, so the test waits until the scheduler is free; the next click
  // is meant to start a new run.
  QTRY_VERIFY_WITH_TIMEOUT(!window->scheduler().ParkingBusy(), kWaitMs);

  dialog.close();
  Child<QPushButton>(*window, "btnAuto")->click();  // the run arms no cycle: "自动执行" again
  ASSERT_EQ(parkingRun->started.size(), 2u);
  EXPECT_EQ(parkingRun->started.back().emails, (QStringList{kC, kB}));
}

}  // namespace
}  // namespace vantuo::testing
