// The systemd user unit: written where systemd looks for it, naming this
// program and the data folder whatever characters the folder's path holds,
// and deleted again.

#include "support/program_run.h"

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
#include <unistd.h>

namespace vantuo::cli {
namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

// How systemd splits a line into words (the forms SystemdArgument and
// SystemdPathArgument write: quoted words with "\\" and "\"" escapes, "%%",
// and "$$" where variables expand, as in Exec lines).
QStringList ExecWords(const QString& line, bool variables = true) {
  QStringList words;
  QString word;
  bool inWord = false;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line.at(i);
    if (quoted) {
      if (c == QLatin1Char('\\') && i + 1 < line.size()) {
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
  for (QString& each : words) {
    each.replace(S("%%"), S("%"));
    if (variables) each.replace(S("$$"), S("$"));
  }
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

TEST(SystemdPathArgument, KeepsADollarAsItIsWhereNoVariableExpands) {
  struct Case {
    const char* text;
    const char* written;  // nullptr: refused
  };
  const Case cases[] = {
      {"/home/a b/数据", "\"/home/a b/数据\""},
      {"/d/%h $HOME ${X}", "\"/d/%%h $HOME ${X}\""},
      {"/d/a\"b'c\\d", "\"/d/a\\\"b'c\\\\d\""},
      {"/d/a\rb", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<QString> written = SystemdPathArgument(S(c.text));
    if (!c.written) {
      EXPECT_FALSE(written) << c.text;
      continue;
    }
    ASSERT_TRUE(written) << c.text;
    EXPECT_EQ(*written, S(c.written)) << c.text;
    EXPECT_EQ(ExecWords(*written, false), QStringList{S(c.text)}) << c.text;
  }
}

TEST(ServiceUnitName, NamesTheDefaultAndNamedServicesAndRefusesOtherNames) {
  EXPECT_EQ(ServiceUnitName(QString()), S("vantuo.service"));
  EXPECT_EQ(ServiceUnitName(S("second_2-b")), S("vantuo-second_2-b.service"));
  for (const char* wrong : {"a/b", "a b", "a.service", "名字", "x@y", ""}) {
    if (!*wrong) continue;  // empty: the default service
    EXPECT_FALSE(ServiceUnitName(S(wrong))) << wrong;
  }
  EXPECT_FALSE(ServiceUnitName(QString(65, QLatin1Char('a'))));
}

TEST(ServiceUnit, AProgramPathSystemdCannotNameIsRefused) {
  for (const char* path : {"/opt/a\"b/vantuo-cli", "/opt/a'b/vantuo-cli", "/opt/a\\b/vantuo-cli",
                           "/opt/$x/vantuo-cli", "relative/vantuo-cli", "/opt/a\nb/vantuo-cli"}) {
    EXPECT_FALSE(IsNameableProgram(S(path))) << path;
  }
  for (const char* path : {"/usr/bin/vantuo-cli", "/home/a b/50% 程序/vantuo-cli"}) {
    EXPECT_TRUE(IsNameableProgram(S(path))) << path;
  }
}

// systemd's exposure score of a user unit (0 shut away, 10 open); 99 when
// it cannot be read.
double ExposureOf(const QString& analyze, const QString& unitPath) {
  QTemporaryDir runtime;  // a user manager's own folder, which the check asks for
  QProcess security;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(S("XDG_RUNTIME_DIR"), runtime.path());
  security.setProcessEnvironment(environment);
  security.start(analyze, {S("security"), S("--user"), S("--offline=yes"), unitPath});
  if (!security.waitForFinished(60000)) return 99;
  static const QRegularExpression overall(S("Overall exposure level for [^:]*: ([0-9.]+)"));
  const QRegularExpressionMatch match = overall.match(QString::fromUtf8(security.readAllStandardOutput()));
  return match.hasMatch() ? match.captured(1).toDouble() : 99;
}

using Outcome = vantuo::testing::ProgramOutcome;

Outcome RunCli(const QStringList& arguments, const QString& configHome) {
  vantuo::testing::ProgramRun run;
  run.waitMs = 60000;
  run.environment.insert(S("XDG_CONFIG_HOME"), configHome);
  return vantuo::testing::RunProgram(QStringLiteral(VANTUO_CLI_PROGRAM), arguments, run);
}

// Install, read the unit back as systemd would, let systemd check it where
// it is installed, remove it with the link "systemctl enable" makes.
TEST(ServiceUnit, InstallWritesAUnitThatRunsThisProgramOnTheDataFolderAndRemoveDeletesIt) {
  QTemporaryDir config;
  QTemporaryDir base;
  const QString data = QDir(base.path()).filePath(S("数据 %h $HOME \"q\" \\x"));
  const QString unitPath = QDir(config.path()).filePath(S("systemd/user/vantuo.service"));

  const Outcome installed = RunCli({S("--data-dir"), data, S("service"), S("install")}, config.path());
  ASSERT_EQ(installed.exitCode, 0) << installed.err.toStdString();
  EXPECT_EQ(installed.out, S("wrote ") + unitPath + S("\nsystemctl --user enable vantuo.service\n"
                                                       "systemctl --user start vantuo.service\n"));
  QFile unit(unitPath);
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(unit.readAll()).split(QLatin1Char('\n'));
  const QStringList exec = lines.filter(QRegularExpression(S("^ExecStart=")));
  ASSERT_EQ(exec.size(), 1);
  const QStringList words = ExecWords(exec.front().mid(QStringLiteral("ExecStart=").size()));
  ASSERT_EQ(words.size(), 4) << exec.front().toStdString();
  EXPECT_EQ(QFileInfo(words.at(0)).canonicalFilePath(), QFileInfo(S(VANTUO_CLI_PROGRAM)).canonicalFilePath());
  EXPECT_TRUE(QDir::isAbsolutePath(words.at(0)));
  EXPECT_EQ(words.mid(1), (QStringList{S("--data-dir"), QDir(data).absolutePath(), S("run")}));
  EXPECT_TRUE(lines.contains(S("Restart=on-failure")));
  EXPECT_TRUE(lines.contains(S("WantedBy=default.target")));
  // The one place the service may write is the data folder, read back as
  // the same path (a "$" as it is: no variable expands there).
  const QStringList writable = lines.filter(QRegularExpression(S("^ReadWritePaths=")));
  ASSERT_EQ(writable.size(), 1);
  EXPECT_EQ(ExecWords(writable.front().mid(QStringLiteral("ReadWritePaths=").size()), false),
            QStringList{QDir(data).absolutePath()});
  EXPECT_TRUE(QFileInfo(data).isDir());  // kept for the service, though empty
  for (const char* line : {"NoNewPrivileges=yes", "PrivateTmp=yes", "ProtectSystem=strict", "ProtectHome=read-only"}) {
    EXPECT_TRUE(lines.contains(S(line))) << line;
  }
  struct stat status {};
  ASSERT_EQ(stat(QFile::encodeName(unitPath).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const QString analyze = QStandardPaths::findExecutable(S("systemd-analyze"));
  if (!analyze.isEmpty()) {
    QProcess verify;
    verify.start(analyze, {S("verify"), unitPath});
    ASSERT_TRUE(verify.waitForFinished(60000));
    EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardError().toStdString();
    EXPECT_LE(ExposureOf(analyze, unitPath), 6.0);
  }

  const Outcome again = RunCli({S("--data-dir"), data, S("service"), S("install")}, config.path());
  EXPECT_TRUE(again.out.contains(S("systemctl --user daemon-reload\n")));  // a unit replaced

  const QString wants = QDir(config.path()).filePath(S("systemd/user/default.target.wants"));
  ASSERT_TRUE(QDir().mkpath(wants));
  ASSERT_TRUE(QFile::link(S("../vantuo.service"), QDir(wants).filePath(S("vantuo.service"))));
  const Outcome removed = RunCli({S("service"), S("remove")}, config.path());
  EXPECT_EQ(removed.exitCode, 0);
  EXPECT_TRUE(removed.out.startsWith(S("removed ") + unitPath + S("\n")));
  EXPECT_FALSE(QFileInfo::exists(unitPath));
  EXPECT_FALSE(QFileInfo(QDir(wants).filePath(S("vantuo.service"))).isSymLink());
  const Outcome nothing = RunCli({S("service"), S("remove")}, config.path());
  EXPECT_EQ(nothing.exitCode, 0);
  EXPECT_EQ(nothing.out, S("no unit at ") + unitPath + S("\n"));
}

// A second service for a second data folder: its own unit name, the site
// given with --site in its ExecStart, removed by its name only.
TEST(ServiceUnit, ANamedServiceCarriesTheSiteAndIsRemovedByItsName) {
  QTemporaryDir config;
  QTemporaryDir data;
  const QString units = QDir(config.path()).filePath(S("systemd/user"));
  const Outcome first = RunCli({S("--data-dir"), data.path(), S("service"), S("install")}, config.path());
  ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
  const Outcome named = RunCli({S("--data-dir"), data.path(), S("--site"), S("http://127.0.0.1:9/a b"), S("service"),
                                S("install"), S("--name"), S("second")},
                               config.path());
  ASSERT_EQ(named.exitCode, 0) << named.err.toStdString();
  EXPECT_TRUE(named.out.contains(S("systemctl --user enable vantuo-second.service\n")));
  QFile unit(QDir(units).filePath(S("vantuo-second.service")));
  ASSERT_TRUE(unit.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(unit.readAll());
  const QStringList exec = text.split(QLatin1Char('\n')).filter(QRegularExpression(S("^ExecStart=")));
  ASSERT_EQ(exec.size(), 1);
  EXPECT_EQ(ExecWords(exec.front().mid(QStringLiteral("ExecStart=").size())).mid(1),
            (QStringList{S("--data-dir"), QDir(data.path()).absolutePath(), S("--site"), S("http://127.0.0.1:9/a b"),
                         S("run")}));
  EXPECT_TRUE(text.contains(S("\"vantuo-cli service remove --name second\" deletes it")));

  const Outcome removed = RunCli({S("service"), S("remove"), S("--name"), S("second")}, config.path());
  EXPECT_EQ(removed.exitCode, 0);
  EXPECT_FALSE(QFileInfo::exists(QDir(units).filePath(S("vantuo-second.service"))));
  EXPECT_TRUE(QFileInfo::exists(QDir(units).filePath(S("vantuo.service"))));
}

// --set may carry a secret (a webhook's token) that the unit file and every
// process list would show: refused, as the names systemd cannot take.
TEST(ServiceUnit, SetAndBadNamesAreRefusedWithNothingWritten) {
  QTemporaryDir config;
  QTemporaryDir data;
  const QList<QStringList> refused{
      {S("--data-dir"), data.path(), S("--set"), S("notify/webhook=https://h/x?token=1"), S("service"), S("install")},
      {S("--data-dir"), data.path(), S("service"), S("install"), S("--name"), S("a/b")},
      {S("--data-dir"), data.path(), S("service"), S("install"), S("--name")},
      {S("--data-dir"), data.path(), S("service"), S("install"), S("--frob"), S("x")},
  };
  for (const QStringList& arguments : refused) {
    const Outcome outcome = RunCli(arguments, config.path());
    EXPECT_EQ(outcome.exitCode, 2) << arguments.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(outcome.err.count(QLatin1Char('\n')), 1) << outcome.err.toStdString();
    EXPECT_FALSE(outcome.err.contains(S("token")));
  }
  EXPECT_FALSE(QFileInfo::exists(QDir(config.path()).filePath(S("systemd"))));
}

// The program itself in a folder whose name holds a quote: systemd could not
// start it, so no unit is written.
TEST(ServiceUnit, InstallRefusesAProgramWhosePathSystemdCannotName) {
  QTemporaryDir config;
  QTemporaryDir data;
  // Beside the program: a hard link stays on its file system and costs nothing.
  QTemporaryDir place(QFileInfo(S(VANTUO_CLI_PROGRAM)).absolutePath() + S("/quote\"XXXXXX"));
  ASSERT_TRUE(place.isValid());
  const QString copy = QDir(place.path()).filePath(S("vantuo-cli"));
  if (::link(VANTUO_CLI_PROGRAM, QFile::encodeName(copy).constData()) != 0) {
    ASSERT_TRUE(QFile::copy(S(VANTUO_CLI_PROGRAM), copy));
  }
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(S("XDG_CONFIG_HOME"), config.path());
  process.setProcessEnvironment(environment);
  process.start(copy, {S("--data-dir"), data.path(), S("service"), S("install")});
  ASSERT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 2);
  EXPECT_TRUE(process.readAllStandardError().contains("systemd cannot start a program whose path holds a quote"));
  EXPECT_FALSE(QFileInfo::exists(QDir(config.path()).filePath(S("systemd/user/vantuo.service"))));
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
