/*
 * Tests the options dialog against real files in the test's own folder: an INI file for four of
 * the boxes and a desktop entry for starting with the system. Showing the dialog reads both, and
 * closing it writes both, whether or not the user changed anything. A box is therefore set between
 * show and close, and the files are examined afterwards with separate objects. Where a main window
 * is open, the dialog also tells it about the install option by a signal.
 */
#include "dialog_rig.h"

#include "shell/tfr_config.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QSettings>

namespace vantuo::testing {
namespace {

class StartupOptionsDialogTest : public DialogTest {
 protected:
  // Both paths lie below the test folder, so the tests do not touch the autostart entries of the
  // user who runs them.
  QString EntryFile() const { return folder.filePath(QStringLiteral("config/autostart/vantuo.desktop")); }
  QString Program() const { return folder.filePath(QStringLiteral("bin/vantuo")); }

  TfrConfig& OpenDialog(const QString& program) {
    // Each call builds a new dialog and destroys the previous one. A reference from an earlier
    // call must not be used after that, which is why tests go on through the dialog member.
    dialog = std::make_unique<TfrConfig>(StartupOptionsFile(startupOptionsFile, AutostartEntry(EntryFile(), program)),
                                         Messages(), window.get());
    // Without a window there is nobody to tell, so the signal stays unconnected and the option
    // only goes to the file.
    if (window) QObject::connect(dialog.get(), &TfrConfig::InstallOptionChosen, window.get(), &TfrMain::SetAutoInstallApps);
    dialog->show();
    return *dialog;
  }
  QCheckBox* Box(const char* name) { return Child<QCheckBox>(*dialog, name); }
  QString Stored(const char* name) const {
    // A missing key gives an empty string, so a comparison with "0" also proves that the key was
    // written.
    return QSettings(startupOptionsFile, QSettings::IniFormat).value(QString::fromLatin1(name)).toString();
  }

  std::unique_ptr<TfrConfig> dialog;
};

TEST_F(StartupOptionsDialogTest, NoEntriesShowFiveUncheckedBoxesAndClosingWritesFourZeros) {
  TfrConfig& config = OpenDialog(Program());
  EXPECT_EQ(config.windowTitle(), QStringLiteral("设置"));
  EXPECT_EQ(Child<QGroupBox>(config, "GroupBox1")->title(), QStringLiteral("自动运行"));
  const struct {
    const char* name;
    const char* caption;
  } boxes[] = {{"cbAutoRun", "随Windows一起启动"},
               {"cbAutoMin", "启动时最小化"},
               {"cbAutoCar", "自动开始停车"},
               {"cbAutoHouse", "自动开始住房"},
               {"cbAddToolBar", "不自动添加组件"}};
  for (const auto& b : boxes) {
    EXPECT_EQ(Box(b.name)->text(), QString::fromUtf8(b.caption));
    EXPECT_FALSE(Box(b.name)->isChecked()) << b.name;
  }
  EXPECT_EQ(Box("cbAddToolBar")->toolTip(), QStringLiteral("勾选此项要保证停车、买房子、朋友买卖、咬人组件都已添加完成"));
  config.close();
  // Four keys for five boxes: cbAutoRun has no key, as its state is the existence of a desktop
  // entry that names this program.
  for (const char* name : {"AutoCar", "AutoHouse", "AutoMin", "AddToolBar"}) EXPECT_EQ(Stored(name), QStringLiteral("0"));
  EXPECT_FALSE(QFileInfo::exists(EntryFile()));
  EXPECT_TRUE(ShownMessages().isEmpty());
}

TEST_F(StartupOptionsDialogTest, CheckedBoxesAreWrittenAndShownAgain) {
  TfrConfig& config = OpenDialog(Program());
  for (const char* name : {"cbAutoRun", "cbAutoCar", "cbAutoMin"}) Box(name)->setChecked(true);
  config.close();
  EXPECT_EQ(Stored("AutoCar"), QStringLiteral("1"));
  EXPECT_EQ(Stored("AutoHouse"), QStringLiteral("0"));
  EXPECT_EQ(Stored("AutoMin"), QStringLiteral("1"));
  EXPECT_TRUE(AutostartEntry(EntryFile(), Program()).NamesThisProgram());

  OpenDialog(Program());
  // The three boxes checked above come back as true, and the house and tool bar boxes as false.
  EXPECT_EQ(dialog->Boxes(), (StartupBoxes{true, true, true, false, false}));
}

TEST_F(StartupOptionsDialogTest, AMovedProgramShowsTheEntryUncheckedAndClosingDeletesIt) {
  ASSERT_TRUE(AutostartEntry(EntryFile(), Program()).Write());
  // The entry names the old path and the dialog is given a new one, so the box shows as unchecked.
  // Closing then acts on that state and removes the entry, although the user has not touched the
  // box.
  TfrConfig& config = OpenDialog(folder.filePath(QStringLiteral("moved/vantuo")));
  EXPECT_FALSE(Box("cbAutoRun")->isChecked());
  config.close();
  EXPECT_FALSE(QFileInfo::exists(EntryFile()));
  EXPECT_TRUE(ShownMessages().isEmpty());
}

TEST_F(StartupOptionsDialogTest, AnAutostartFolderThatCannotBeWrittenSaysSettingFailed) {
  ASSERT_TRUE(QDir().mkpath(folder.filePath(QStringLiteral("config"))));
  // An ordinary file takes the name of the folder, so the folder cannot be created and writing the
  // entry fails. Its parent must exist first, or this file could not be written either.
  WriteBytes(folder.filePath(QStringLiteral("config/autostart")), "a file where the folder belongs");
  TfrConfig& config = OpenDialog(Program());
  Box("cbAutoRun")->setChecked(true);
  Box("cbAutoHouse")->setChecked(true);
  config.close();
  EXPECT_EQ(ShownMessages(), QStringList{QStringLiteral("设置失败！")});
  EXPECT_EQ(Stored("AutoHouse"), QStringLiteral("1"));  // the flags are written all the same
}

TEST_F(StartupOptionsDialogTest, TheInstallOptionTakesEffectAtOnce) {
  OpenWindow();
  ASSERT_TRUE(window->runHost().Options().autoInstallApps);
  TfrConfig& config = OpenDialog(Program());
  // The box is worded as a negation: checked means not installing by itself. So "1" in the file
  // goes with autoInstallApps being false.
  Box("cbAddToolBar")->setChecked(true);
  config.close();
  EXPECT_FALSE(window->runHost().Options().autoInstallApps);
  EXPECT_EQ(Stored("AddToolBar"), QStringLiteral("1"));

  OpenDialog(Program());
  EXPECT_TRUE(Box("cbAddToolBar")->isChecked());
  Box("cbAddToolBar")->setChecked(false);
  dialog->close();
  EXPECT_TRUE(window->runHost().Options().autoInstallApps);
}

// A value of another kind stops the load: the boxes after it keep the state
// of the last showing.
TEST_F(StartupOptionsDialogTest, AValueThatIsNoFlagStopsTheLoadThere) {
  TfrConfig& config = OpenDialog(Program());
  Box("cbAddToolBar")->setChecked(true);
  Box("cbAutoMin")->setChecked(true);
  config.close();
  {
    // The block ends the life of this QSettings object, whose destructor writes pending changes.
    // The dialog thus finds the new values when it is shown again.
    QSettings options(startupOptionsFile, QSettings::IniFormat);
    options.setValue(QStringLiteral("AutoHouse"), QStringLiteral("on"));
    options.setValue(QStringLiteral("AutoMin"), 0);
    options.setValue(QStringLiteral("AddToolBar"), 0);
  }
  Box("cbAutoCar")->setChecked(true);
  // The same dialog must be shown again, since a new one would have no earlier state to keep.
  // AutoCar is read as 0 and clears its box, then "on" for AutoHouse ends the load, and the two
  // boxes after it stay checked although the file now says 0 for them.
  dialog->show();
  EXPECT_FALSE(Box("cbAutoCar")->isChecked());  // read: 0
  EXPECT_TRUE(Box("cbAutoMin")->isChecked());   // not reached
  EXPECT_TRUE(Box("cbAddToolBar")->isChecked());
  EXPECT_TRUE(ShownMessages().isEmpty());       // a failed load is not shown
}

}  // namespace
}  // namespace vantuo::testing
