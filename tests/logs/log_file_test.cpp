/*
 * Writes lines through LogFile and reads the day files back with its own parser, in places beside
 * a RecordingHost that receives the same edits. The rule under test is that a line the parking
 * pane takes back never stays in the file, so during a parking run the newest lines are held until
 * they are out of reach or the run ends. Tests that read the file therefore first end the run,
 * flush, or let the log go out of scope. The clock is set by hand and decides which day's file a
 * line belongs to.
 */
#include "logs/log_file.h"
#include "logs/qt_messages.h"
#include "support/recording_host.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantuo {
namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// A clock the test sets.
class SetClock final : public Clock {
 public:
  explicit SetClock(QDateTime now) : now_(std::move(now)) {}
  qint64 UnixSeconds() const override { return now_.toSecsSinceEpoch(); }
  QDateTime LocalTime() const override { return now_; }
  // Moves the time on instead of waiting, so a pause costs the test nothing yet shows in later
  // stamps.
  void Sleep(int ms) override { now_ = now_.addMSecs(ms); }
  void Set(const QDateTime& now) { now_ = now; }

 private:
  QDateTime now_;
};

// Whole seconds on purpose: the stamp in the file has no finer part, and parsed times are compared
// with this value.
const QDateTime kMorning(QDate(2024, 5, 1), QTime(8, 0, 0));

class LogFileTest : public ::testing::Test {
 protected:
  QString FilePath(const QDate& date = kMorning.date()) const {
    return QDir(data.path()).filePath(S("logs/") + LogFile::FileName(date));
  }
  QVector<LogFile::Line> Lines(const QDate& date = kMorning.date()) const {
    QFile file(FilePath(date));
    QVector<LogFile::Line> lines;
    // A missing file counts as no lines, so a test may ask before anything has been written.
    if (!file.open(QIODevice::ReadOnly)) return lines;
    for (const QString& text : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const std::optional<LogFile::Line> line = LogFile::ParseLine(text);
      // A line that does not parse is reported as a failure rather than silently dropped from the
      // result.
      EXPECT_TRUE(line) << text.toStdString();
      if (line) lines.append(*line);
    }
    return lines;
  }
  // The texts the file holds for a tag ("停车", "run", ...).
  QStringList Texts(const QString& tag, const QDate& date = kMorning.date()) const {
    QStringList texts;
    for (const LogFile::Line& line : Lines(date)) {
      if (line.tag == tag) texts.append(line.text);
    }
    return texts;
  }

  // The log itself is not part of the fixture, because some tests must lay out settings or files
  // before it is made.
  QTemporaryDir data;
  SetClock clock{kMorning};
  Settings settings;
};

// The mask drops the file type and keeps the permission and special bits, so a private regular
// file compares equal to 0600. A failed stat gives -1, which equals no mode.
int ModeOf(const QString& path) {
  struct stat status {};
  if (stat(QFile::encodeName(path).constData(), &status) != 0) return -1;
  return static_cast<int>(status.st_mode & 07777);
}

QStringList TextsOf(const QVector<testing::PaneLine>& pane) {
  QStringList texts;
  for (const testing::PaneLine& line : pane) texts.append(line.text);
  return texts;
}

// The pane edits of the parking run, applied to held lines as the pane
// applies them: what the pane no longer shows is not in the file.
TEST_F(LogFileTest, PaneEditsReachTheFileAsTheyReachThePane) {
  struct Event {
    char kind;  // 'a' append, 'l' remove last, 'r' remove recent
    // Used by appends alone; both kinds of removal act on the parking pane. For 'r' the text is
    // the fragment to look for.
    int channel;
    const char* text;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
  };
  // In the five-line case the pane ends with 3, ]x:4, 5, 6, 7, so ]x:4 goes while ]x:1, seven
  // lines up, stays. In the last case the harvest line is not counted among the five: ]x:1, ]x:2
  // and ]x:4 go, and ]y:3 and ]x:5 are left.
  const Case cases[] = {
      {"the last line taken back", {{'a', 0, "a"}, {'a', 0, "b"}, {'l', 0, ""}, {'a', 0, "c"}}},
      {"an edit on an empty pane", {{'l', 0, ""}, {'r', 0, "x"}, {'a', 0, "a"}}},
      {"lines of another pane are not the parking pane's last",
       {{'a', 0, "a"}, {'a', 1, "h"}, {'l', 0, ""}, {'a', 0, "b"}}},
      {"remove-recent looks five lines up, no further",
       {{'a', 0, "]x:1"}, {'a', 0, "2"}, {'a', 0, "3"}, {'a', 0, "]x:4"}, {'a', 0, "5"}, {'a', 0, "6"},
        {'a', 0, "7"}, {'r', 0, "]x:"}}},
      {"remove-recent takes every match of the five",
       {{'a', 0, "]x:1"}, {'a', 0, "]x:2"}, {'a', 2, "h"}, {'a', 0, "]y:3"}, {'a', 0, "]x:4"}, {'r', 0, "]x:"},
        {'a', 0, "]x:5"}}},
  };
  for (const Case& c : cases) {
    // Each case needs a folder of its own: the clock stands still, so all of them would append to
    // the same day file.
    QTemporaryDir folder;
    testing::RecordingHost pane;
    {
      LogFile file(folder.path(), settings, clock);
      file.RunBegan(RunKind::Parking);
      for (const Event& e : c.events) {
        if (e.kind == 'a') {
          pane.AppendLog(S(e.text), e.channel, kBlue);
          file.Append(S(e.text), e.channel);
        } else if (e.kind == 'l') {
          pane.RemoveLastLogLine();
          file.RemoveLast();
        } else {
          pane.RemoveRecentLogLines(S(e.text));
          file.RemoveRecent(S(e.text));
        }
      }
      // Lets the held lines go to the file; until then the newest ones could still be taken back.
      file.RunEnded(RunKind::Parking);
    }
    QFile written(QDir(folder.path()).filePath(S("logs/") + LogFile::FileName(kMorning.date())));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
    QStringList parking, house, harvest;
    for (const QString& text : QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const auto line = LogFile::ParseLine(text);
      ASSERT_TRUE(line) << c.name;
      (line->tag == S("停车") ? parking : line->tag == S("住房") ? house : harvest).append(line->text);
    }
    // What the pane shows is the measure here, not a list written out by hand, so both sides must
    // have received the same edits in the same order.
    EXPECT_EQ(parking, TextsOf(pane.Pane(kParkingPane))) << c.name;
    EXPECT_EQ(house, TextsOf(pane.Pane(kHousePane))) << c.name;
    EXPECT_EQ(harvest, TextsOf(pane.Pane(kHarvestPane))) << c.name;
  }
}

// Long runs of moves as the parking run logs them (a car's new line takes
// back the last line when the car wrote it, and the car's lines among the last
// five), banners and lines of the other panes between: the file equals the pane.
TEST_F(LogFileTest, FileEqualsThePaneOverLongRandomRunsOfMoves) {
  // A fixed seed makes a failing round fail again with the same moves.
  QRandomGenerator random(7);
  for (int round = 0; round < 50; ++round) {
    QTemporaryDir folder;
    testing::RecordingHost pane;
    QString lastCar;
    {
      LogFile file(folder.path(), settings, clock);
      file.RunBegan(RunKind::Parking);
      for (int step = 0; step < 300; ++step) {
        const QString car = QStringLiteral("car%1").arg(random.bounded(6));
        // The closing bracket of the stamp and the colon pin the name on both sides: "]car3:" is
        // found in "[08:00:00]car3:->17".
        const QString fragment = QLatin1Char(']') + car + QLatin1Char(':');
        // Of the ten values, 0 is a house line, 8 and 9 are banners and 1 to 7 are moves, so moves
        // make up about seven tenths of the steps.
        const int what = static_cast<int>(random.bounded(10));
        if (what == 0) {
          pane.AppendLog(QStringLiteral("house %1").arg(step), kHousePane, kBlue);
          file.Append(QStringLiteral("house %1").arg(step), kHousePane);
          continue;
        }
        if (what >= 8) {  // a banner or a cash line
          pane.AppendLog(QStringLiteral("[08:00:00]**%1**").arg(step), kParkingPane, kBlue);
          file.Append(QStringLiteral("[08:00:00]**%1**").arg(step), kParkingPane);
          continue;
        }
        // Banners and house lines leave lastCar as it is. After a banner the line taken back may
        // thus be the banner itself, which is fine here as long as pane and file lose the same
        // one.
        if (car == lastCar) {
          pane.RemoveLastLogLine();
          file.RemoveLast();
        }
        // Must follow the removal above, since the five lines looked at are counted from the end
        // as it stands then.
        pane.RemoveRecentLogLines(fragment);
        file.RemoveRecent(fragment);
        const QString line = QStringLiteral("[08:00:00]") + car + QStringLiteral(":->%1").arg(step);
        pane.AppendLog(line, kParkingPane, kBlue);
        file.Append(line, kParkingPane);
        lastCar = car;
      }
      file.RunEnded(RunKind::Parking);
    }
    QFile written(QDir(folder.path()).filePath(S("logs/") + LogFile::FileName(kMorning.date())));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QStringList parking, house;
    for (const QString& text : QString::fromUtf8(written.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      const auto line = LogFile::ParseLine(text);
      (line->tag == S("停车") ? parking : house).append(line->text);
    }
    const QStringList shown = TextsOf(pane.Pane(kParkingPane));
    // Compared by hand so that a failure names the first line that differs instead of printing two
    // long lists.
    if (parking != shown) {
      qsizetype i = 0;
      while (i < parking.size() && i < shown.size() && parking.at(i) == shown.at(i)) ++i;
      ADD_FAILURE() << "round " << round << " at " << i << ": file " << parking.value(i).toStdString() << " pane "
                    << shown.value(i).toStdString() << " sizes " << parking.size() << " " << shown.size();
      return;
    }
    ASSERT_EQ(house, TextsOf(pane.Pane(kHousePane))) << "round " << round;
  }
}

// While a parking run is active its newest lines wait, and the lines of the
// other panes wait behind them: the file keeps the order the panes showed.
TEST_F(LogFileTest, HeldLinesKeepTheOrderAndAllArriveWhenTheRunEnds) {
  LogFile file(data.path(), settings, clock);
  file.Append(S("before"), kParkingPane);  // no parking run: written at once
  EXPECT_EQ(Texts(S("停车")), QStringList{S("before")});

  file.RunBegan(RunKind::Parking);
  file.RunBegan(RunKind::House);
  file.Append(S("p1"), kParkingPane);
  file.Append(S("h1"), kHousePane);
  EXPECT_EQ(Texts(S("停车")), QStringList{S("before")});
  EXPECT_TRUE(Texts(S("住房")).isEmpty());

  // With p1 this makes one parking line more than the log holds, which pushes out exactly p1. h1
  // was waiting only behind p1, so it is written along with it.
  for (int i = 2; i <= LogFile::kHeldParkingLines + 1; ++i) file.Append(QStringLiteral("p%1").arg(i), kParkingPane);
  // p1 is out of reach now, and h1 came after it.
  EXPECT_EQ(Texts(S("停车")), (QStringList{S("before"), S("p1")}));
  EXPECT_EQ(Texts(S("住房")), QStringList{S("h1")});

  RunSummary summary;
  summary.kind = RunKind::Parking;
  summary.outcome = RunOutcome::Finished;
  file.Summary(summary);
  file.RunEnded(RunKind::Parking);
  const QVector<LogFile::Line> lines = Lines();
  // The sum is "before" and h1, then kHeldParkingLines + 1 parking lines, then the summary. The
  // summary was handed over while lines were still held and yet comes last.
  ASSERT_EQ(lines.size(), 2 + LogFile::kHeldParkingLines + 1 + 1);
  EXPECT_EQ(lines.at(2).text, S("h1"));
  EXPECT_EQ(lines.back().tag, S("run"));
  EXPECT_EQ(lines.at(1).at, kMorning);
}

TEST_F(LogFileTest, SummaryLineNamesTheFiguresTheRunKnows) {
  // The last figure is in milliseconds: 12345 is written as 12.3 s, and 400 in the second summary
  // as 0.4 s.
  RunSummary parking{RunKind::Parking, RunOutcome::Finished, 5, 1, 102, 1234, 12345};
  EXPECT_EQ(LogFile::SummaryText(parking),
            S("parking run finished: 5 accounts served, 1 log-ins failed, 102 requests sent, money gained 1234, 12.3 s"));
  // A run without a money figure leaves the phrase out altogether rather than reporting a gain of
  // 0.
  RunSummary house{RunKind::House, RunOutcome::Stopped, 2, 0, 17, std::nullopt, 400};
  EXPECT_EQ(LogFile::SummaryText(house),
            S("house run stopped: 2 accounts served, 0 log-ins failed, 17 requests sent, 0.4 s"));
}

TEST_F(LogFileTest, FilesAndFolderAreOwnerOnly) {
  QDir(data.path()).mkpath(S("logs"));
  QFile wide(FilePath());
  ASSERT_TRUE(wide.open(QIODevice::WriteOnly));
  // Has the form of a real log line because Lines() reports anything it cannot parse; it also
  // makes the count of two below prove that the old content was kept.
  wide.write("2024-05-01 07:00:00 service| earlier\n");
  wide.close();
  // Set explicitly, as the mode of a newly created file depends on the umask. The log then has to
  // narrow a file that already exists.
  ASSERT_EQ(chmod(QFile::encodeName(FilePath()).constData(), 0644), 0);
  {
    LogFile file(data.path(), settings, clock);
    file.Append(S("a"), kHousePane);
  }
  EXPECT_EQ(ModeOf(FilePath()), 0600);
  EXPECT_EQ(Lines().size(), 2);  // appended, not replaced

  // The second half starts without a logs folder, so the modes checked are those the log gives to
  // what it makes itself.
  QTemporaryDir fresh;
  {
    LogFile file(fresh.path(), settings, clock);
    file.Append(S("a"), kHousePane);
  }
  const QString folder = QDir(fresh.path()).filePath(S("logs"));
  EXPECT_EQ(ModeOf(folder), 0700);
  EXPECT_EQ(ModeOf(QDir(folder).filePath(LogFile::FileName(kMorning.date()))), 0600);
}

TEST_F(LogFileTest, NothingIsMadeUntilALineIsWritten) {
  { LogFile file(data.path(), settings, clock); }
  EXPECT_FALSE(QDir(data.path()).exists(S("logs")));
}

// The files of the days before the kept ones go when the log is made and at
// each new day; files that are not day files stay.
TEST_F(LogFileTest, OldDayFilesAreDeletedAtStartAndAtANewDay) {
  // Three days include today: on 1 May the file of 28 April goes and that of 29 April stays. On 2
  // May the oldest day kept is 30 April, so 29 April goes too.
  settings.Set(keys::kLogKeepDays, S("3"));
  QDir(data.path()).mkpath(S("logs"));
  const QDate today = kMorning.date();
  const QStringList names = {LogFile::FileName(today.addDays(-3)), LogFile::FileName(today.addDays(-2)),
                             LogFile::FileName(today), S("vantuo-notes.log"), S("other.txt")};
  for (const QString& name : names) {
    QFile file(QDir(data.path()).filePath(S("logs/") + name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const auto exists = [&](const QString& name) { return QFile::exists(QDir(data.path()).filePath(S("logs/") + name)); };

  LogFile file(data.path(), settings, clock);
  EXPECT_FALSE(exists(names.at(0)));
  for (qsizetype i = 1; i < names.size(); ++i) EXPECT_TRUE(exists(names.at(i))) << names.at(i).toStdString();

  clock.Set(kMorning.addDays(1));
  // No line is written on the new day, so the clean-up has to come from this call alone.
  file.RotateIfNewDay();
  EXPECT_FALSE(exists(names.at(1)));
  EXPECT_TRUE(exists(names.at(2)));
}

TEST_F(LogFileTest, ALineGoesToTheFileOfItsDay) {
  LogFile file(data.path(), settings, clock);
  // The two lines are two seconds apart across midnight. No parking run is active, so both are
  // written at once and can be read without a flush.
  clock.Set(QDateTime(kMorning.date(), QTime(23, 59, 59)));
  file.Append(S("late"), kHousePane);
  clock.Set(QDateTime(kMorning.date().addDays(1), QTime(0, 0, 1)));
  file.Append(S("early"), kHousePane);
  EXPECT_EQ(Texts(S("住房")), QStringList{S("late")});
  EXPECT_EQ(Texts(S("住房"), kMorning.date().addDays(1)), QStringList{S("early")});
}

TEST_F(LogFileTest, PasswordsAreMaskedAndLineBreaksFlattened) {
  LogFile file(data.path(), settings, clock);
  // One secret is the beginning of another, so the longer one has to be masked first; the other
  // way round "se+cret9x" would become "***x". The three-letter one must stay readable.
  file.AddSecrets({S("se+cret9"), S("se+cret9x"), S("abc")});
  file.Append(S("登录失败:se+cret9x@demo se+cret9"), kParkingPane);
  file.Append(S("abc\nnext"), kHousePane);
  file.Flush();
  EXPECT_EQ(Texts(S("停车")), QStringList{S("登录失败:***@demo ***")});
  EXPECT_EQ(Texts(S("住房")), QStringList{S("abc next")});  // too short to tell from text
}

// Qt's own messages become "qt| " lines of the routed log, never standard
// error; once the log is gone they go nowhere.
TEST_F(LogFileTest, QtMessagesGoToTheRoutedLogFileAndNeverToStandardError) {
  QTemporaryDir errFolder;
  const QByteArray errPath = QFile::encodeName(QDir(errFolder.path()).filePath(S("stderr")));
  // Keeps the real standard error so it can be put back. The swap is made on the descriptor, so
  // output that does not pass through Qt is caught as well.
  const int savedErr = ::dup(STDERR_FILENO);
  const int errFile = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(errFile, 0);
  ::dup2(errFile, STDERR_FILENO);
  {
    LogFile file(data.path(), settings, clock);
    RouteQtMessagesTo(&file);
    qWarning("a warning of Qt's");
    file.Flush();
    EXPECT_EQ(Texts(S("qt")), QStringList{S("a warning of Qt's")});
  }
  // The log has been destroyed by now, so the handler must no longer reach for it, nor fall back
  // to standard error.
  qWarning("after the log went");
  ::dup2(savedErr, STDERR_FILENO);
  ::close(savedErr);
  ::close(errFile);
  // Puts Qt's default handler back, so that later tests in this process print their messages as
  // usual.
  qInstallMessageHandler(nullptr);
  QFile err(QString::fromLocal8Bit(errPath));
  ASSERT_TRUE(err.open(QIODevice::ReadOnly));
  EXPECT_EQ(err.readAll(), QByteArray());
}

TEST(LogFileLine, ParsesOnlyWholeLines) {
  const auto line = LogFile::ParseLine(S("2024-05-01 08:00:00 停车| [08:00:00]a|b"));
  ASSERT_TRUE(line);
  EXPECT_EQ(line->at, kMorning);
  EXPECT_EQ(line->tag, S("停车"));
  // The text runs to the end of the line: a further bar belongs to it and does not split it again.
  EXPECT_EQ(line->text, S("[08:00:00]a|b"));
  EXPECT_FALSE(LogFile::ParseLine(S("2024-05-01 停车| a")));
  // The right shape is not enough, the date must exist: month 13 is turned down.
  EXPECT_FALSE(LogFile::ParseLine(S("2024-13-01 08:00:00 停车| a")));
}

}  // namespace
}  // namespace vantuo
