/*
 * Checks how autostart and the startup flags are kept: autostart as a desktop entry, the flags as
 * values in an INI file. The text tests pass whole entries as strings, while the file tests save
 * and load inside a temporary folder and then look at both files directly. Options() builds a new
 * object for each call, so what one step saves reaches the next through the files. Save has two
 * results to check, the entry written or deleted and the flags stored, and Load has to bring both
 * together in one set of boxes.
 */
#include "platform/startup_options.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

// A file that cannot be opened gives a null string, so a missing entry shows up in the caller's
// comparison and not here.
QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A failed ASSERT returns from this helper only, so the calling test goes on with the failure
// recorded. The folder is made first because QFile does not create missing folders.
void WriteText(const QString& path, const QString& text) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

// Program paths with every character the Exec key treats specially come back
// from the entry as they went in.
TEST(AutostartEntryText, ExecNamesTheProgramQuotedAndEscaped) {
  // Two layers of escaping add up in the file. Inside the quotes a double quote, backtick, dollar
  // sign or backslash gets a backslash in front, and then each backslash is doubled as in any
  // string value. So a"b turns into a\"b and then a\\"b, and a single backslash ends as four. A
  // percent sign is doubled because it would otherwise begin a field code, while ; & and | need
  // nothing inside quotes.
  const struct {
    QString program;
    QString exec;  // the value as it stands in the file
  } cases[] = {
      {QStringLiteral("/usr/bin/vantuo"), QStringLiteral("\"/usr/bin/vantuo\"")},
      {QStringLiteral("/opt/万拓 网/vantuo"), QStringLiteral("\"/opt/万拓 网/vantuo\"")},
      {QStringLiteral("/home/a\"b/vantuo"), QStringLiteral("\"/home/a\\\\\"b/vantuo\"")},
      {QStringLiteral("/tmp/$HOME/`x`/vantuo"), QStringLiteral("\"/tmp/\\\\$HOME/\\\\`x\\\\`/vantuo\"")},
      {QStringLiteral("/tmp/back\\slash/vantuo"), QStringLiteral("\"/tmp/back\\\\\\\\slash/vantuo\"")},
      {QStringLiteral("/tmp/100%/vantuo"), QStringLiteral("\"/tmp/100%%/vantuo\"")},
      {QStringLiteral("/tmp/a;b&c|d/vantuo"), QStringLiteral("\"/tmp/a;b&c|d/vantuo\"")},
  };
  for (const auto& c : cases) {
    const QString entry = AutostartEntryText(c.program);
    // The newlines on both sides make this the whole line, so an argument after the program would
    // fail the check.
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=") + c.exec + QLatin1Char('\n'))) << entry.toStdString();
    EXPECT_EQ(ProgramOfDesktopEntry(entry), std::optional<QString>(c.program)) << c.program.toStdString();
  }
}

// Only the Exec key of the [Desktop Entry] group counts, and only its first word, with quotes
// removed, is the program. A hidden entry or an unclosed quote gives no program at all, not a
// partial path.
TEST(AutostartEntryText, TheProgramOfEntriesWrittenByOthers) {
  const struct {
    const char* name;
    QString entry;
    std::optional<QString> program;
  } cases[] = {
      {"unquoted with arguments", QStringLiteral("[Desktop Entry]\nExec=/usr/bin/vantuo --data-dir x\n"),
       QStringLiteral("/usr/bin/vantuo")},
      {"blanks around the key", QStringLiteral("[Desktop Entry]\nExec = \"/a b/vantuo\" %u\n"),
       QStringLiteral("/a b/vantuo")},
      {"hidden", QStringLiteral("[Desktop Entry]\nExec=/usr/bin/vantuo\nHidden=true\n"), std::nullopt},
      {"in another group", QStringLiteral("[Desktop Action x]\nExec=/usr/bin/vantuo\n"), std::nullopt},
      {"no Exec", QStringLiteral("[Desktop Entry]\nName=vantuo\n"), std::nullopt},
      {"unclosed quote", QStringLiteral("[Desktop Entry]\nExec=\"/usr/bin/vantuo\n"), std::nullopt},
      {"localised key is not Exec", QStringLiteral("[Desktop Entry]\nExec[zh]=/x\nExec=/y\n"), QStringLiteral("/y")},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgramOfDesktopEntry(c.entry), c.program) << c.name;
}

TEST(AutostartEntry, TheDefaultFileHonoursXdgConfigHome) {
  // The environment belongs to the whole process, so the old value is put back at the end. A null
  // value means the variable was unset, which is how the last step leaves it anyway.
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", "/srv/config");
  EXPECT_EQ(AutostartEntry::DefaultEntryFile(), QStringLiteral("/srv/config/autostart/vantuo.desktop"));
  qputenv("XDG_CONFIG_HOME", "relative/config");  // not absolute: ignored
  EXPECT_EQ(AutostartEntry::DefaultEntryFile(), QDir::homePath() + QStringLiteral("/.config/autostart/vantuo.desktop"));
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(AutostartEntry::DefaultEntryFile(), QDir::homePath() + QStringLiteral("/.config/autostart/vantuo.desktop"));
  if (!saved.isNull()) qputenv("XDG_CONFIG_HOME", saved);
}

class StartupOptionsFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder.isValid()); }

  QString OptionsPath() const { return folder.filePath(QStringLiteral("QMV/vantuo.conf")); }
  QString EntryPath() const { return folder.filePath(QStringLiteral("config/autostart/vantuo.desktop")); }
  QString Program() const { return folder.filePath(QStringLiteral("bin/vantuo")); }
  StartupOptionsFile Options(const QString& program) const {
    return StartupOptionsFile(OptionsPath(), AutostartEntry(EntryPath(), program));
  }
  // Reads the flag through its own QSettings, past the class under test. Flags are compared as the
  // strings "0" and "1".
  QVariant Stored(const char* name) const {
    return QSettings(OptionsPath(), QSettings::IniFormat).value(QString::fromLatin1(name));
  }

  QTemporaryDir folder;
};

TEST_F(StartupOptionsFileTest, NoEntriesGiveFourUncheckedBoxesAndSavingWritesFourZeros) {
  // All five boxes start checked, so Load must clear them itself. Missing files count as unchecked
  // boxes, not as a failure.
  StartupBoxes boxes{true, true, true, true, true};
  EXPECT_EQ(Options(Program()).Load(boxes), StartupOptionsStatus::Done);
  EXPECT_EQ(boxes, StartupBoxes{});
  EXPECT_EQ(Options(Program()).Save(boxes), StartupOptionsStatus::Done);
  for (const char* name : {"AutoCar", "AutoHouse", "AutoMin", "AddToolBar"}) {
    EXPECT_EQ(Stored(name), QVariant(QStringLiteral("0"))) << name;
  }
  EXPECT_FALSE(QFileInfo::exists(EntryPath()));
}

TEST_F(StartupOptionsFileTest, CheckedBoxesComeBackAndTheEntryNamesTheProgram) {
  // The third value is autoCar, the only box left off here, so a flag stored under the wrong key
  // would show.
  const StartupBoxes checked{true, true, false, true, true};
  EXPECT_EQ(Options(Program()).Save(checked), StartupOptionsStatus::Done);
  EXPECT_EQ(ProgramOfDesktopEntry(ReadText(EntryPath())), std::optional<QString>(Program()));
  EXPECT_EQ(Stored("AutoHouse"), QVariant(QStringLiteral("1")));
  EXPECT_EQ(Stored("AutoCar"), QVariant(QStringLiteral("0")));
  StartupBoxes boxes;
  EXPECT_EQ(Options(Program()).Load(boxes), StartupOptionsStatus::Done);
  EXPECT_EQ(boxes, checked);
}

// The program has been moved: the entry starts the old path.
TEST_F(StartupOptionsFileTest, AStaleEntryShowsUncheckedAndSavingDeletesIt) {
  // The single value is autoRun, and the other boxes keep their defaults.
  ASSERT_EQ(Options(Program()).Save({true}), StartupOptionsStatus::Done);
  // Same entry file, different program: the entry exists but names a path that is no longer this
  // program's.
  const StartupOptionsFile moved = Options(folder.filePath(QStringLiteral("elsewhere/vantuo")));
  StartupBoxes boxes{true};
  EXPECT_EQ(moved.Load(boxes), StartupOptionsStatus::Done);
  EXPECT_FALSE(boxes.autoRun);
  EXPECT_EQ(moved.Save(boxes), StartupOptionsStatus::Done);
  EXPECT_FALSE(QFileInfo::exists(EntryPath()));
}

// Root may write anywhere, so a file stands where the autostart folder should.
TEST_F(StartupOptionsFileTest, AnUnwritableAutostartFolderFailsTheSaveButNotTheFlags) {
  WriteText(folder.filePath(QStringLiteral("config/autostart")), QStringLiteral("not a folder"));
  // The two halves of a save are independent in this direction: the entry cannot be written, yet
  // AutoCar, the third value, still reaches the options file.
  EXPECT_EQ(Options(Program()).Save({true, false, true, false, false}), StartupOptionsStatus::Failed);
  EXPECT_EQ(Stored("AutoCar"), QVariant(QStringLiteral("1")));
}

TEST_F(StartupOptionsFileTest, AnUnwritableOptionsFileFailsTheSave) {
  ASSERT_TRUE(QDir().mkpath(OptionsPath()));  // a folder where the file should be
  EXPECT_EQ(Options(Program()).Save({}), StartupOptionsStatus::Failed);
}

TEST_F(StartupOptionsFileTest, AValueThatIsNoFlagEndsTheLoadThere) {
  {
    // The inner scope matters: destroying this QSettings writes the values out before Load reads
    // them.
    QSettings options(OptionsPath(), QSettings::IniFormat);
    options.setValue(QStringLiteral("AutoCar"), 5);  // any non-zero number is on
    options.setValue(QStringLiteral("AutoHouse"), QStringLiteral("yes"));
    options.setValue(QStringLiteral("AutoMin"), 1);
  }
  // The last two boxes start opposite to what a full load would give: AutoMin is stored as 1 but
  // starts off, and AddToolBar is not stored but starts on. If Load went on after the bad value,
  // one of them would change.
  StartupBoxes boxes{false, false, false, false, true};
  EXPECT_EQ(Options(Program()).Load(boxes), StartupOptionsStatus::Failed);
  EXPECT_TRUE(boxes.autoCar);
  EXPECT_FALSE(boxes.autoHouse);
  EXPECT_FALSE(boxes.autoMin);    // not reached: as it was
  EXPECT_TRUE(boxes.addToolBar);  // not reached: as it was

  // Read one at a time, flags have no failure to report: 5 is on, while "yes" and the absent
  // AddToolBar are both off.
  const QSettings options(OptionsPath(), QSettings::IniFormat);
  EXPECT_TRUE(StartupFlagOn(options, startup::kAutoCar));
  EXPECT_FALSE(StartupFlagOn(options, startup::kAutoHouse));
  EXPECT_FALSE(StartupFlagOn(options, startup::kAddToolBar));
}

}  // namespace
}  // namespace vantuo
