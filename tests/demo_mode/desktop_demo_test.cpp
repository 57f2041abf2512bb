#include "demosite/demo_launch.h"

#include "demosite/demo_site.h"
#include "platform/settings.h"
#include "session/site_session.h"
#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

constexpr int kWaitMs = 30000;

// The lines the program writes before its window opens, read as they come.
QStringList ReadLines(QProcess& program, int count) {
  QStringList lines;
  QElapsedTimer waited;
  waited.start();
  while (lines.size() < count && waited.elapsed() < kWaitMs) {
    if (!program.canReadLine() && !program.waitForReadyRead(1000)) continue;
    while (program.canReadLine()) lines << QString::fromUtf8(program.readLine()).trimmed();
  }
  return lines;
}

// `vantuo --demo` as a newcomer starts it: the window on the built-in demo
// site, a fresh temporary folder holding the demo accounts, and nothing of
// the user's own data folder or start-up options touched.
TEST(DesktopDemo, TheWindowPlaysOnTheDemoSiteInAFreshFolder) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("runtime"))));

  QProcess program;
  program.setProcessEnvironment(environment);
  program.setProcessChannelMode(QProcess::SeparateChannels);
  program.start(QStringLiteral(VANTUO_PROGRAM), {QStringLiteral("--demo")});
  ASSERT_TRUE(program.waitForStarted(kWaitMs));
  const QStringList lines = ReadLines(program, 2);
  ASSERT_EQ(lines.size(), 2) << program.readAllStandardError().toStdString();
  ASSERT_TRUE(lines[0].startsWith(QStringLiteral("demo site: http://127.0.0.1:")));
  ASSERT_TRUE(lines[1].startsWith(QStringLiteral("data folder: ")));
  const QString root = lines[0].mid(11);
  const QString folder = lines[1].mid(13);
  // Ended by a signal, the program cannot remove its folder itself.
  const auto cleanup = qScopeGuard([&] {
    program.kill();
    program.waitForFinished(kWaitMs);
    QDir(folder).removeRecursively();
  });

  ClientSettings client;
  client.siteRoot = root;
  EXPECT_TRUE(CheckSiteReachable(client));
  AccountStore accounts(StorageLocation::InFolder(folder, Settings()));
  ASSERT_EQ(accounts.Load(), StorageResult::Done);
  DemoLaunch sameSeed;
  ASSERT_TRUE(sameSeed.Start(QString()));
  QStringList demoEmails;
  for (const demo::DemoAccount& account : sameSeed.site().Accounts()) demoEmails << account.email;
  EXPECT_EQ(accounts.Snapshot().emails, demoEmails);
  EXPECT_TRUE(folder.startsWith(QDir::tempPath()));
  EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("data/vantuo"))));
  EXPECT_EQ(program.state(), QProcess::Running);
}

// The window on a data folder a vantuo-cli run holds: refused at once with
// the holder named on standard error (and in a message box), before it sends
// a single request to its site.
TEST(DesktopDemo, TheWindowBesideARunIsRefusedBeforeAnyRequest) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  DemoLaunch played;  // the run's site, and a fresh folder of its accounts
  ASSERT_TRUE(played.Start(QString()));
  const QString folder = played.dataDir();
  const StorageLocation location = StorageLocation::InFolder(folder, Settings());
  ASSERT_TRUE(played.FillFreshFolder(location));
  RunSettings cycles;
  ApplySectionBody(QStringLiteral("1").leftJustified(20, QLatin1Char('0')) + QStringLiteral("11"), cycles.parking);
  ASSERT_EQ(SaveRunSettings(location, cycles), StorageResult::Done);
  demo::DemoSite windowSite(demo::DemoOptions{.seed = 3, .accountCount = 2});
  ASSERT_TRUE(windowSite.Start());

  QProcess run;
  run.start(QStringLiteral(VANTUO_CLI_PROGRAM), {QStringLiteral("--data-dir"), folder, QStringLiteral("--site"),
                                                 played.siteRoot(), QStringLiteral("run")});
  const auto stopRun = qScopeGuard([&] {
    run.kill();
    run.waitForFinished(kWaitMs);
  });
  ASSERT_TRUE(run.waitForStarted(kWaitMs));
  QElapsedTimer waited;
  waited.start();
  while (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("vantuo.lock")))) {
    ASSERT_LT(waited.elapsed(), kWaitMs);
    run.waitForReadyRead(50);
  }

  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  ASSERT_TRUE(QDir().mkpath(home.filePath(QStringLiteral("runtime"))));
  QProcess window;
  window.setProcessEnvironment(environment);
  QElapsedTimer refusing;
  refusing.start();
  window.start(QStringLiteral(VANTUO_PROGRAM),
               {QStringLiteral("--data-dir"), folder, QStringLiteral("--site"), windowSite.root()});
  const auto closeWindow = qScopeGuard([&] {
    window.kill();  // its message box waits for a click
    window.waitForFinished(kWaitMs);
  });
  ASSERT_TRUE(window.waitForStarted(kWaitMs));
  const QString refusal = QStringLiteral("vantuo: the data folder is in use by vantuo-cli (pid %1)\n").arg(run.processId());
  QString err;
  while (!err.contains(refusal) && refusing.elapsed() < kWaitMs) {
    window.waitForReadyRead(50);
    err += QString::fromUtf8(window.readAllStandardError());
  }
  EXPECT_LT(refusing.elapsed(), 1000) << err.toStdString();
  EXPECT_TRUE(err.contains(refusal)) << err.toStdString();
  EXPECT_TRUE(windowSite.Requests().isEmpty());
}

}  // namespace
}  // namespace vantuo
