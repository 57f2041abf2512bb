// The systemd user unit: written where systemd looks for it, naming this
// program and the data folder whatever characters the folder's path holds,
// and deleted again.

#include "cli/systemd_unit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vantuo::cli {
namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// How systemd splits an Exec line into words (the forms SystemdArgument
// writes: quoted words with "\\" and "\"" escapes, "%%" and "$$").
QStringList ExecWords(const QString& line) {
  QStringList words;
  QString word;
  // Kept apart from word being empty, so that a quoted "" still counts as a word, while several
  // spaces in a row add none.
  bool inWord = false;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line.at(i);
    if (quoted) {
      if (c == QLatin1Char('\\') && i + 1 < line.size()) {
        // Takes the character after the backslash as it is, so an escaped quote does not close the
        // word: "a\"b" gives a"b.
        word += line.at(++i);
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == QLatin1Char(' ')) {
      if (inWord) words << word;
      word.clear();
      inWord = false;
    } else if (c == QLatin1Char('"')) {
      quoted = true;
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words << word;
  // Undoubled only after splitting, word by word: "%%h $$HOME" in quotes is one word and ends as
  // %h $HOME.
  for (QString& each : words) each.replace(S("%%"), S("%")).replace(S("$$"), S("$"));
  return words;
}

TEST(SystemdArgument, QuotesEscapesAndRefusesLineBreaks) {
  struct Case {
    const char* text;
    const char* written;  // nullptr: refused
  };
  // Each case pairs the plain text with its exact written form. Line breaks and tabs are refused,
  // while spaces, semicolons and non-ASCII characters only need the quotes, and an empty text
  // becomes a pair of quotes.
  const Case cases[] = {
      {"/usr/bin/vantuo-cli", "\"/usr/bin/vantuo-cli\""},
      {"/home/a b/数据", "\"/home/a b/数据\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"%h $HOME ${X} ;", "\"%%h $$HOME $${X} ;\""},
      {"", "\"\""},
      {"a\nb", nullptr},
      {"a\tb", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<QString> written = SystemdArgument(S(c.text));
    if (!c.written) {
      EXPECT_FALSE(written) << c.text;
      continue;
    }
    ASSERT_TRUE(written) << c.text;
    EXPECT_EQ(*written, S(c.written)) << c.text;
    // The way back: split again, the written form must give exactly one word, equal to the text it
    // came from.
    EXPECT_EQ(ExecWords(*written), QStringList{S(c.text)}) << c.text;
  }
}

struct Outcome {
  int exitCode = -1;
  QString out;
  QString err;
};

Outcome RunCli(const QStringList& arguments, const QString& configHome) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Points the program at a temporary configuration folder, so that installing and removing never
  // touch the units of the user who runs the tests.
  environment.insert(S("XDG_CONFIG_HOME"), configHome);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(VANTUO_CLI_PROGRAM), arguments);
  process.waitForFinished(60000);
  // A crash becomes -1, which cannot be mistaken for one of the statuses expected below.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

// Install, read the unit back as systemd would, let systemd check it where
// it is installed, remove it with the link "systemctl enable" makes.
TEST(ServiceUnit, InstallWritesAUnitThatRunsThisProgramOnTheDataFolderAndRemoveDeletesIt) {
  QTemporaryDir config;
  QTemporaryDir base;
  // One folder name with spaces, a percent sign, a dollar sign, quotes, a backslash and non-ASCII
  // characters, so each kind of quoting is needed in the same Exec line.
  const QString data = QDir(base.path()).filePath(S("数据 %h $HOME \"q\" \\x"));
  const QString unitPath = QDir(config.path()).filePath(S("systemd/user/vantuo.service"));

  const Outcome installed = RunCli({S("--data-dir"), data, S("service"), S("install")}, config.path());
  ASSERT_EQ(installed.exitCode, 0) << installed.err.toStdString();
  // The full output is compared, so a first install must not mention daemon-reload; that line is
  // looked for after the second install.
  EXPECT_EQ(installed.out, S("wrote ") + unitPath + S("\nsystemctl --user enable vantuo.service\n"
                                                       "systemctl --user start vantuo.service\n"));
  QFile unit(unitPath);
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(unit.readAll()).split(QLatin1Char('\n'));
  const QStringList exec = lines.filter(QRegularExpression(S("^ExecStart=")));
  ASSERT_EQ(exec.size(), 1);
  const QStringList words = ExecWords(exec.front().mid(QStringLiteral("ExecStart=").size()));
  // Four words: program, --data-dir, folder, run. An unquoted space in the folder's path would
  // raise the number.
  ASSERT_EQ(words.size(), 4) << exec.front().toStdString();
  // Canonical paths are compared because the unit may name the program through a link or another
  // spelling; that the path is absolute is checked separately.
  EXPECT_EQ(QFileInfo(words.at(0)).canonicalFilePath(), QFileInfo(S(VANTUO_CLI_PROGRAM)).canonicalFilePath());
  EXPECT_TRUE(QDir::isAbsolutePath(words.at(0)));
  EXPECT_EQ(words.mid(1), (QStringList{S("--data-dir"), QDir(data).absolutePath(), S("run")}));
  EXPECT_TRUE(lines.contains(S("Restart=on-failure")));
  EXPECT_TRUE(lines.contains(S("WantedBy=default.target")));
  struct stat status {};
  ASSERT_EQ(stat(QFile::encodeName(unitPath).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // Where systemd-analyze is not installed, this step is left out and the test goes on.
  const QString analyze = QStandardPaths::findExecutable(S("systemd-analyze"));
  if (!analyze.isEmpty()) {
    QProcess verify;
    verify.start(analyze, {S("verify"), unitPath});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardError().toStdString();
  }

  const Outcome again = RunCli({S("--data-dir"), data, S("service"), S("install")}, config.path());
  EXPECT_TRUE(again.out.contains(S("systemctl --user daemon-reload\n")));  // a unit replaced

  const QString wants = QDir(config.path()).filePath(S("systemd/user/default.target.wants"));
  ASSERT_TRUE(QDir().mkpath(wants));
  // The target is relative to default.target.wants, so ../vantuo.service leads to the installed
  // unit.
  ASSERT_TRUE(QFile::link(S("../vantuo.service"), QDir(wants).filePath(S("vantuo.service"))));
  const Outcome removed = RunCli({S("service"), S("remove")}, config.path());
  EXPECT_EQ(removed.exitCode, 0);
  EXPECT_TRUE(removed.out.startsWith(S("removed ") + unitPath + S("\n")));
  EXPECT_FALSE(QFileInfo::exists(unitPath));
  // Asks for the link itself: exists() follows links and would also be false for one left dangling
  // after the unit was deleted.
  EXPECT_FALSE(QFileInfo(QDir(wants).filePath(S("vantuo.service"))).isSymLink());
  // Removing a second time is no error: status 0 and a line saying that no unit is there.
  const Outcome nothing = RunCli({S("service"), S("remove")}, config.path());
  EXPECT_EQ(nothing.exitCode, 0);
  EXPECT_EQ(nothing.out, S("no unit at ") + unitPath + S("\n"));
}

// The refusal is checked twice, by status 2 and by the unit file being absent, since a command
// could write the file and still report failure.
TEST(ServiceUnit, TheDemoFolderIsNeverInstalled) {
  QTemporaryDir config;
  const Outcome demo = RunCli({S("--demo"), S("service"), S("install")}, config.path());
  EXPECT_EQ(demo.exitCode, 2);
  EXPECT_FALSE(QFileInfo::exists(QDir(config.path()).filePath(S("systemd/user/vantuo.service"))));
}

TEST(ServiceUnit, ARelativeConfigHomeIsIgnored) {
  // UserUnitFolder is called in this process, so the variable is set here and not in a child's
  // environment. A relative value falls back to .config under the home folder, an absolute one is
  // used as given.
  qputenv("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(UserUnitFolder(), QDir::home().filePath(S(".config/systemd/user")));
  qputenv("XDG_CONFIG_HOME", "/abs/config");
  EXPECT_EQ(UserUnitFolder(), S("/abs/config/systemd/user"));
  // Later tests in this process, and the programs they start, would otherwise inherit /abs/config.
  qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vantuo::cli
