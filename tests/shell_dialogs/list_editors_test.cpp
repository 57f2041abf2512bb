#include "dialog_rig.h"

#include "shell/check_list_box.h"
#include "shell/qt_translations.h"
#include "shell/tfr_bite1.h"
#include "shell/tfr_friend_list.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace vantuo::testing {
namespace {

// Typed characters as the keyboard sends them, also those QTest has no key for.
void Type(QWidget* box, const QString& text) {
  for (const QChar c : text) {
    // ASCII characters get the code of their capital, which is also the Qt key code: 'a' becomes
    // 0x41, Qt::Key_A. Other characters, such as a full-width digit, get key 0, so the box can
    // judge them only by the event's text.
    const int key = c.unicode() < 0x80 ? QChar(c).toUpper().unicode() : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    // sendEvent delivers before it returns, so the events may live on the stack. postEvent would
    // need them on the heap.
    QCoreApplication::sendEvent(box, &press);
    QCoreApplication::sendEvent(box, &release);
  }
}

class ListEditorTest : public DialogTest {
 protected:
  TfrFriendList& OpenSlaveEditor() {
    if (!slave) {
      slave = std::make_unique<TfrFriendList>(QStringLiteral("frSlave"), QStringLiteral("朋友买卖白名单"),
                                              FileOf(stores.slaveWhitelist), Messages());
    }
    slave->show();
    return *slave;
  }
  TfrBite1& OpenShieldEditor() {
    if (!shield) shield = std::make_unique<TfrBite1>(stores.biteShield, Messages());
    shield->show();
    return *shield;
  }

  // Types text into the ID box and presses the add button; the message it
  // answered with (empty for none).
  QString AddId(QWidget& editor, const char* box, const char* button, const QString& typed) {
    // setText sends no key events and so goes round the key filter of the box. That is how texts
    // such as "-5" or "x1" get as far as the add button.
    Child<QLineEdit>(editor, box)->setText(typed);
    // The event log is shared by messages and opened links, so only its growth during this click
    // counts. An entry reads "message:" plus the text, and mid(8) cuts off that prefix of eight
    // characters.
    const qsizetype before = events.size();
    Child<QPushButton>(editor, button)->click();
    return events.size() > before ? events.last().mid(8) : QString();
  }

  FriendIdList SavedSlaves() const {
    SlaveWhitelistStore fresh(location);
    EXPECT_EQ(fresh.Load(), StorageResult::Done);
    return fresh.Snapshot();
  }

  static QStringList Texts(const CheckListBox& list) {
    QStringList texts;
    for (int row = 0; row < list.count(); ++row) texts << list.item(row)->text();
    return texts;
  }

  static QStringList TreeLines(const QTreeWidget& tree) {
    // Flattens the tree into lines, with two blanks before a child: a node "1" with children "2"
    // and "3" gives "1", "  2", "  3". The indent is what tells a protected ID from a protecting
    // one in the comparisons. Deeper levels would not be listed.
    QStringList lines;
    for (int top = 0; top < tree.topLevelItemCount(); ++top) {
      const QTreeWidgetItem* node = tree.topLevelItem(top);
      lines << node->text(0);
      for (int child = 0; child < node->childCount(); ++child) lines << QStringLiteral("  ") + node->child(child)->text(0);
    }
    return lines;
  }

  // As members of the derived fixture, both editors are destroyed before the members inherited
  // from DialogTest.
  std::unique_ptr<TfrFriendList> slave;
  std::unique_ptr<TfrBite1> shield;
};

TEST_F(ListEditorTest, TheIdBoxesTakeDigitsAndWhatCtrlVPastes) {
  TfrFriendList& flat = OpenSlaveEditor();
  TfrBite1& tree = OpenShieldEditor();
  struct Box {
    QWidget* editor;
    const char* name;
    std::function<bool()> pasteFlag;
  };
  const Box boxes[] = {{&flat, "edtUid", [&] { return flat.PasteFlag(); }},
                       {&tree, "edtBite", [&] { return tree.PasteFlag(); }},
                       {&tree, "edtShield", [&] { return tree.PasteFlag(); }}};
  const struct {
    const char* typed;
    const char* kept;
  } typing[] = {
      {"12a.3", "123"},
      {"-7 8+", "78"},
      {"０1", "1"},  // a full-width digit is no digit here
  };
  for (const Box& box : boxes) {
    auto* edit = Child<QLineEdit>(*box.editor, box.name);
    for (const auto& t : typing) {
      edit->clear();
      Type(edit, QString::fromUtf8(t.typed));
      EXPECT_EQ(edit->text(), QString::fromLatin1(t.kept)) << box.name << " " << t.typed;
    }
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QStringLiteral("")) << box.name;  // "1" and Backspace

    QTest::keyClicks(edit, QStringLiteral("45"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);  // Ctrl+A selects the text
    EXPECT_EQ(edit->selectedText(), QStringLiteral("45")) << box.name;
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);  // cut is refused
    EXPECT_EQ(edit->text(), QStringLiteral("45")) << box.name;
    EXPECT_FALSE(box.pasteFlag()) << box.name;

    QApplication::clipboard()->setText(QStringLiteral("ab"));
    edit->setCursorPosition(2);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QStringLiteral("45ab")) << box.name;
    EXPECT_TRUE(box.pasteFlag()) << box.name;
    QTest::keyClick(edit, Qt::Key_C);
    EXPECT_FALSE(box.pasteFlag()) << box.name;
    EXPECT_EQ(edit->text(), QStringLiteral("45ab")) << box.name;
    edit->clear();
  }
}

TEST_F(ListEditorTest, PastedLettersAreRefusedByTheAddButton) {
  TfrFriendList& editor = OpenSlaveEditor();
  auto* edit = Child<QLineEdit>(editor, "edtUid");
  QApplication::clipboard()->setText(QStringLiteral("abc"));
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  // Makes sure the letters really are in the box. With an empty box the button would give the same
  // message and the test would prove nothing about letters.
  ASSERT_EQ(edit->text(), QStringLiteral("abc"));
  Child<QPushButton>(editor, "btnAdd")->click();
  EXPECT_EQ(ShownMessages(), QStringList{QStringLiteral("输入有误！")});
  EXPECT_EQ(edit->text(), QStringLiteral("abc"));  // the box keeps its text
  EXPECT_EQ(editor.Ids(), FriendIdList{});
}

// One editor, one add after the other; the duplicate test comes first and
// compares the text as typed.
TEST_F(ListEditorTest, AddingKeepsTheIdAsTypedAndAnswersDuplicatesFirst) {
  ASSERT_EQ(stores.slaveWhitelist.Save(FriendIdList{QStringLiteral("x1")}), StorageResult::Done);
  TfrFriendList& editor = OpenSlaveEditor();
  const struct {
    QString typed;
    QString message;
  } steps[] = {
      {QStringLiteral("0012"), QString()},
      {QStringLiteral("12"), QString()},
      {QStringLiteral("0012"), QStringLiteral("已经添加过！")},
      {QStringLiteral(" 12 "), QStringLiteral("已经添加过！")},
      {QStringLiteral("x1"), QStringLiteral("已经添加过！")},  // a bad stored entry is a duplicate before it is bad
      {QString(), QStringLiteral("输入有误！")},
      {QStringLiteral("0"), QStringLiteral("输入有误！")},
      {QStringLiteral("-5"), QStringLiteral("输入有误！")},
      {QStringLiteral("2147483648"), QStringLiteral("输入有误！")},
      {QStringLiteral("2147483647"), QString()},
  };
  for (const auto& step : steps) {
    EXPECT_EQ(AddId(editor, "edtUid", "btnAdd", step.typed), step.message) << step.typed.toStdString();
    EXPECT_EQ(Child<QLineEdit>(editor, "edtUid")->text(), step.message.isEmpty() ? QString() : step.typed)
        << step.typed.toStdString();
  }
  const FriendIdList expected{QStringLiteral("x1"), QStringLiteral("0012"), QStringLiteral("12"),
                              QStringLiteral("2147483647")};
  EXPECT_EQ(editor.Ids(), expected);
  EXPECT_EQ(Child<CheckListBox>(editor, "clbUid")->CheckedStates(), QVector<bool>(4, false));
  EXPECT_NE(SavedSlaves(), expected);  // nothing written before closing
  editor.close();
  EXPECT_EQ(SavedSlaves(), expected);
}

TEST_F(ListEditorTest, MovingTakesTheCheckMarkAlong) {
  const struct {
    const char* name;
    int selected;  // -1: none
    bool up;
    QStringList texts;
    QVector<bool> checks;
    int selectedAfter;
  } cases[] = {
      {"down on A", 0, false, {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}, {false, true, false}, 1},
      {"up on C", 2, true, {QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}, {true, false, false}, 1},
      {"up on B", 1, true, {QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("C")}, {false, true, false}, 0},
      {"down on the last", 2, false, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {true, false, false}, 2},
      {"up on the first", 0, true, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {true, false, false}, 0},
      {"down with none selected", -1, false, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {true, false, false}, -1},
      {"up with none selected", -1, true, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {true, false, false}, -1},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(stores.slaveWhitelist.Save(FriendIdList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
              StorageResult::Done);
    TfrFriendList& editor = OpenSlaveEditor();
    auto* list = Child<CheckListBox>(editor, "clbUid");
    list->SetChecked(0, true);
    if (c.selected >= 0) list->setCurrentRow(c.selected);
    Child<QPushButton>(editor, c.up ? "btnUp" : "btnDown")->click();
    EXPECT_EQ(Texts(*list), c.texts) << c.name;
    EXPECT_EQ(list->CheckedStates(), c.checks) << c.name;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    EXPECT_EQ(selected.isEmpty() ? -1 : list->row(selected.front()), c.selectedAfter) << c.name;
    editor.close();
    EXPECT_EQ(SavedSlaves(), c.texts) << c.name;
  }
}

TEST_F(ListEditorTest, DeletingRemovesTheCheckedOnesAndClosingSavesThem) {
  ASSERT_EQ(stores.slaveWhitelist.Save(FriendIdList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                                    QStringLiteral("4")}),
            StorageResult::Done);
  TfrFriendList& editor = OpenSlaveEditor();
  auto* list = Child<CheckListBox>(editor, "clbUid");
  list->SetChecked(0, true);
  list->SetChecked(2, true);
  list->SetChecked(3, true);
  Child<QPushButton>(editor, "btnDel")->click();
  EXPECT_EQ(editor.Ids(), FriendIdList{QStringLiteral("2")});
  EXPECT_TRUE(events.isEmpty());  // no confirmation
  editor.close();
  EXPECT_EQ(SavedSlaves(), FriendIdList{QStringLiteral("2")});

  // Each showing starts from the file, also one written by someone else.
  ASSERT_EQ(SlaveWhitelistStore(location).Save(FriendIdList{QStringLiteral("9")}), StorageResult::Done);
  OpenSlaveEditor();
  EXPECT_EQ(editor.Ids(), FriendIdList{QStringLiteral("9")});
}

TEST_F(ListEditorTest, TheThreeFlatEditorsWriteTheirOwnFiles) {
  const struct {
    const char* objectName;
    const char* caption;
    std::function<FriendListFile()> file;
    const char* fileName;
  } editors[] = {
      {"frSlave", "朋友买卖白名单", [this] { return FileOf(stores.slaveWhitelist); }, "Slave.db"},
      {"frBite", "优先咬人白名单", [this] { return FileOf(stores.bitePriority); }, "Bite.db"},
      {"frBite2", "咬人优先休息白名单", [this] { return FileOf(stores.biteRest); }, "Bite2.db"},
  };
  int id = 100;
  for (const auto& e : editors) {
    TfrFriendList editor(QString::fromLatin1(e.objectName), QString::fromUtf8(e.caption), e.file(), Messages());
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QString::fromUtf8(e.caption));
    EXPECT_EQ(editor.minimumSize(), editor.maximumSize());
    EXPECT_EQ(AddId(editor, "edtUid", "btnAdd", QString::number(++id)), QString());
    editor.close();
  }
  EXPECT_EQ(SavedSlaves(), FriendIdList{QStringLiteral("101")});
  BitePriorityStore priority(location);
  BiteRestStore rest(location);
  ASSERT_EQ(priority.Load(), StorageResult::Done);
  ASSERT_EQ(rest.Load(), StorageResult::Done);
  EXPECT_EQ(priority.Snapshot(), FriendIdList{QStringLiteral("102")});
  EXPECT_EQ(rest.Snapshot(), FriendIdList{QStringLiteral("103")});
}

// In each flat editor: 12123 ticked and moved down, up and up again is
// the ID 删除 takes; Enter in the ID box adds as the add button does.
TEST_F(ListEditorTest, TheTickedIdIsTheDeletedOneAfterMovesAndEnterAdds) {
  BitePriorityStore priority(location);
  BiteRestStore rest(location);
  const struct {
    const char* objectName;
    std::function<FriendListFile()> file;
    std::function<FriendIdList()> saved;
    std::function<StorageResult(const FriendIdList&)> save;
  } editors[] = {
      {"frSlave", [this] { return FileOf(stores.slaveWhitelist); }, [this] { return SavedSlaves(); },
       [this](const FriendIdList& ids) { return stores.slaveWhitelist.Save(ids); }},
      {"frBite", [this] { return FileOf(stores.bitePriority); },
       [&priority] { EXPECT_EQ(priority.Load(), StorageResult::Done); return priority.Snapshot(); },
       [this](const FriendIdList& ids) { return stores.bitePriority.Save(ids); }},
      {"frBite2", [this] { return FileOf(stores.biteRest); },
       [&rest] { EXPECT_EQ(rest.Load(), StorageResult::Done); return rest.Snapshot(); },
       [this](const FriendIdList& ids) { return stores.biteRest.Save(ids); }},
  };
  for (const auto& e : editors) {
    ASSERT_EQ(e.save({QStringLiteral("11"), QStringLiteral("12123"), QStringLiteral("13"), QStringLiteral("14")}),
              StorageResult::Done);
    TfrFriendList editor(QString::fromLatin1(e.objectName), QStringLiteral("名单"), e.file(), Messages());
    editor.show();
    auto* list = Child<CheckListBox>(editor, "clbUid");
    list->SetChecked(1, true);
    list->setCurrentRow(1);
    for (const char* button : {"btnDown", "btnUp", "btnUp"}) Child<QPushButton>(editor, button)->click();
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("12123")) << e.objectName;
    EXPECT_TRUE(list->IsChecked(0)) << e.objectName;
    Child<QPushButton>(editor, "btnDel")->click();
    auto* box = Child<QLineEdit>(editor, "edtUid");
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("77"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(box->text().isEmpty()) << e.objectName;
    editor.close();
    EXPECT_EQ(e.saved(), (FriendIdList{QStringLiteral("11"), QStringLiteral("13"), QStringLiteral("14"),
                                       QStringLiteral("77")}))
        << e.objectName;
  }
}

// Without a message function of its own an editor tells a refusal in a
// warning box, whose button Qt's translation names "确定" also on a system
// of another language.
TEST_F(ListEditorTest, ARefusalIsAWarningBoxWithAChineseButton) {
  ASSERT_TRUE(InstallQtTranslations(*QCoreApplication::instance(), QLocale(QLocale::English, QLocale::UnitedStates)));
  TfrFriendList editor(QStringLiteral("frSlave"), QStringLiteral("朋友买卖白名单"), FileOf(stores.slaveWhitelist), {});
  editor.show();
  QString text;
  QString button;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      text = box->text();
      icon = box->icon();
      if (!box->buttons().isEmpty()) button = box->buttons().front()->text();
      box->accept();
    }
  });
  Child<QPushButton>(editor, "btnAdd")->click();  // an empty box
  EXPECT_EQ(text, QStringLiteral("输入有误！"));
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(button, QStringLiteral("确定"));
}

// An editor opens centred over the main window the first time, then where
// it was left, also after a new start (the places file); Escape closes it,
// from the ID box too.
TEST_F(ListEditorTest, AnEditorOpensOverTheMainWindowThenWhereItWasLeft) {
  placesFile = folder.filePath(QStringLiteral("places.ini"));
  QPoint left;
  for (const bool firstStart : {true, false}) {
    TfrMain& main = OpenWindow();
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TfrFriendList editor(QStringLiteral("frSlave"), QStringLiteral("朋友买卖白名单"), FileOf(stores.slaveWhitelist),
                         Messages(), &main);
    main.AttachWindow(TfrMain::Window::SlaveWhitelist, &editor);
    auto* item = main.findChild<QAction*>(QStringLiteral("mmSlave"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(editor.isVisible());
    if (firstStart) {
      const QPoint offCentre = editor.frameGeometry().center() - main.frameGeometry().center();
      EXPECT_LE(offCentre.manhattanLength(), 4) << offCentre.x() << "," << offCentre.y();
      editor.move(main.pos() + QPoint(30, 40));
      left = editor.pos();
      QTest::keyClick(&editor, Qt::Key_Escape);
      EXPECT_FALSE(editor.isVisible());
      item->trigger();
    }
    EXPECT_EQ(editor.pos(), left) << firstStart;
    auto* box = Child<QLineEdit>(editor, "edtUid");
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(editor.isVisible()) << firstStart;
    main.AttachWindow(TfrMain::Window::SlaveWhitelist, nullptr);
    window.reset();
  }
}

// A dialog given as a maker is made when its menu item is first used, once.
TEST_F(ListEditorTest, ADialogIsMadeWhenItsMenuItemIsFirstUsed) {
  TfrMain& main = OpenWindow();
  int made = 0;
  main.AttachWindowMaker(TfrMain::Window::SlaveWhitelist, [&] {
    ++made;
    return std::make_unique<TfrFriendList>(QStringLiteral("frSlave"), QStringLiteral("朋友买卖白名单"),
                                           FileOf(stores.slaveWhitelist), Messages(), &main);
  });
  auto* item = main.findChild<QAction*>(QStringLiteral("mmSlave"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_EQ(made, 0);
  item->trigger();
  auto* editor = main.findChild<TfrFriendList*>();
  EXPECT_EQ(editor, nullptr);  // not a child of the main window: a window of its own
  EXPECT_EQ(made, 1);
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == QStringLiteral("frSlave")) {
      EXPECT_TRUE(top->isVisible());
      top->close();
    }
  }
  item->trigger();
  EXPECT_EQ(made, 1);
}

// A file that cannot be read (here: another cipher constant's, or no
// container at all) shows as an empty list; closing the untouched editor
// leaves the file as it is, a list the user made replaces it.
TEST_F(ListEditorTest, AnUnreadableFileOpensEmptyAndSurvivesAClosingWithoutChanges) {
  Settings otherDelta;
  otherDelta.Set(keys::kStorageDelta, QStringLiteral("0x12345678"));
  ASSERT_EQ(SlaveWhitelistStore(StorageLocation::InFolder(folder.path(), otherDelta))
                .Save(FriendIdList{QStringLiteral("7")}),
            StorageResult::Done);
  const QByteArray unreadable = ReadBytes(FilePath("Slave.db"));
  ASSERT_FALSE(unreadable.isEmpty());
  ASSERT_EQ(stores.slaveWhitelist.Save(FriendIdList{QStringLiteral("5")}) , StorageResult::Done);  // the store's old list
  WriteBytes(FilePath("Slave.db"), unreadable);

  TfrFriendList& editor = OpenSlaveEditor();
  EXPECT_EQ(editor.Ids(), FriendIdList{});
  editor.close();
  EXPECT_EQ(ReadBytes(FilePath("Slave.db")), unreadable);

  OpenSlaveEditor();
  EXPECT_EQ(AddId(editor, "edtUid", "btnAdd", QStringLiteral("8")), QString());
  Child<CheckListBox>(editor, "clbUid")->SetChecked(0, true);
  Child<QPushButton>(editor, "btnDel")->click();  // back to the empty list shown: no change after all
  editor.close();
  EXPECT_EQ(ReadBytes(FilePath("Slave.db")), unreadable);

  OpenSlaveEditor();
  EXPECT_EQ(AddId(editor, "edtUid", "btnAdd", QStringLiteral("8")), QString());
  editor.close();
  EXPECT_EQ(SavedSlaves(), FriendIdList{QStringLiteral("8")});

  WriteBytes(FilePath("Bite1.db"), QByteArray("no container at all"));
  TfrBite1& tree = OpenShieldEditor();
  EXPECT_TRUE(tree.Groups().isEmpty());
  tree.close();
  EXPECT_EQ(ReadBytes(FilePath("Bite1.db")), QByteArray("no container at all"));
}

TEST_F(ListEditorTest, TheProtectionTreeAnswersItsThreeMessages) {
  ASSERT_EQ(stores.biteShield.Save(BiteShieldGroups{{QStringLiteral("1"), {QStringLiteral("2")}}}), StorageResult::Done);
  TfrBite1& editor = OpenShieldEditor();
  auto* tree = Child<QTreeWidget>(editor, "tvShield");
  const auto select = [tree](int top, int child) {
    tree->clearSelection();
    if (top < 0) return;
    QTreeWidgetItem* node = tree->topLevelItem(top);
    tree->setCurrentItem(child < 0 ? node : node->child(child));
  };
  const struct {
    const char* name;
    bool protecting;  // btnShield, else btnBite
    int top;
    int child;
    QString typed;
    QString message;
  } steps[] = {
      {"protecting ID, nothing selected", true, -1, -1, QStringLiteral("3"), QStringLiteral("请选择要保护的对象！")},
      {"protecting ID, a protecting ID selected", true, 0, 0, QStringLiteral("3"), QStringLiteral("请选择要保护的对象！")},
      {"no target comes before the number test", true, -1, -1, QStringLiteral("x"), QStringLiteral("请选择要保护的对象！")},
      {"protected ID that stands as protecting ID", false, -1, -1, QStringLiteral("2"), QStringLiteral("已经添加过！")},
      {"protected ID twice", false, -1, -1, QStringLiteral("1"), QStringLiteral("已经添加过！")},
      {"protected ID, pasted letters", false, -1, -1, QStringLiteral("4a"), QStringLiteral("输入有误！")},
      {"protected ID, empty", false, -1, -1, QString(), QStringLiteral("输入有误！")},
      {"protecting ID zero", true, 0, -1, QStringLiteral("0"), QStringLiteral("输入有误！")},
      {"protecting ID under 1", true, 0, -1, QStringLiteral("3"), QString()},
      {"the same protecting ID again", true, 0, -1, QStringLiteral("3"), QString()},
      {"a protected ID of its own", false, 0, 0, QStringLiteral("0044"), QString()},
      {"a protected ID as protecting ID", true, 1, -1, QStringLiteral("1"), QString()},
  };
  for (const auto& step : steps) {
    select(step.top, step.child);
    const char* box = step.protecting ? "edtShield" : "edtBite";
    EXPECT_EQ(AddId(editor, box, step.protecting ? "btnShield" : "btnBite", step.typed), step.message) << step.name;
    EXPECT_EQ(Child<QLineEdit>(editor, box)->text(), step.message.isEmpty() ? QString() : step.typed) << step.name;
  }
  EXPECT_EQ(TreeLines(*tree), (QStringList{QStringLiteral("1"), QStringLiteral("  2"), QStringLiteral("  3"),
                                           QStringLiteral("  3"), QStringLiteral("0044"), QStringLiteral("  1")}));
  for (int top = 0; top < tree->topLevelItemCount(); ++top) EXPECT_TRUE(tree->topLevelItem(top)->isExpanded());
  editor.close();
  BiteShieldStore saved(location);
  ASSERT_EQ(saved.Load(), StorageResult::Done);
  EXPECT_EQ(saved.Snapshot(), (BiteShieldGroups{{QStringLiteral("1"), {QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("3")}},
                                                {QStringLiteral("0044"), {QStringLiteral("1")}}}));
}

TEST_F(ListEditorTest, AProtectedIdWithoutProtectingIdsIsGoneAtTheNextShowing) {
  TfrBite1& editor = OpenShieldEditor();
  EXPECT_EQ(AddId(editor, "edtBite", "btnBite", QStringLiteral("5")), QString());
  EXPECT_EQ(AddId(editor, "edtBite", "btnBite", QStringLiteral("6")), QString());
  auto* tree = Child<QTreeWidget>(editor, "tvShield");
  // New nodes go to the end, so index 1 is "6". Only this one gets a protecting ID, and "5" stays
  // without any.
  tree->setCurrentItem(tree->topLevelItem(1));
  EXPECT_EQ(AddId(editor, "edtShield", "btnShield", QStringLiteral("7")), QString());
  editor.close();
  OpenShieldEditor();
  // The tree pointer is still good, because the second showing refills the widget of the same
  // editor.
  EXPECT_EQ(TreeLines(*tree), (QStringList{QStringLiteral("6"), QStringLiteral("  7")}));
}

TEST_F(ListEditorTest, DeletingANodeTakesItsProtectingIdsAlong) {
  ASSERT_EQ(stores.biteShield.Save(BiteShieldGroups{{QStringLiteral("1"), {QStringLiteral("2"), QStringLiteral("3")}},
                                                    {QStringLiteral("4"), {QStringLiteral("5"), QStringLiteral("6")}}}),
            StorageResult::Done);
  TfrBite1& editor = OpenShieldEditor();
  auto* tree = Child<QTreeWidget>(editor, "tvShield");
  auto* del = Child<QPushButton>(editor, "btnDel");
  tree->clearSelection();
  del->click();  // nothing selected: nothing happens
  EXPECT_EQ(TreeLines(*tree).size(), 6);
  tree->setCurrentItem(tree->topLevelItem(1)->child(0));
  del->click();
  EXPECT_EQ(TreeLines(*tree), (QStringList{QStringLiteral("1"), QStringLiteral("  2"), QStringLiteral("  3"),
                                           QStringLiteral("4"), QStringLiteral("  6")}));
  tree->setCurrentItem(tree->topLevelItem(0));
  del->click();
  EXPECT_EQ(TreeLines(*tree), (QStringList{QStringLiteral("4"), QStringLiteral("  6")}));
  EXPECT_TRUE(events.isEmpty());  // no confirmation
  editor.close();
  BiteShieldStore saved(location);
  ASSERT_EQ(saved.Load(), StorageResult::Done);
  EXPECT_EQ(saved.Snapshot(), (BiteShieldGroups{{QStringLiteral("4"), {QStringLiteral("6")}}}));
}

}  // namespace
}  // namespace vantuo::testing
