// Writes DIR/main-stats.png: the main window on its "统计" page over a
// prepared history of four demo accounts and a week of runs (sample data,
// recorded through the history store as the runs record it).
//
//   stats_screenshot DIR      (any platform; QT_QPA_PLATFORM=offscreen works)

#include "shell/tfr_main.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

using namespace vantuo;

// The position here is the account number used by SampleTurn, and main fills the account list from
// the same array, so history and accounts carry the same addresses.
const char* const kAccounts[] = {"zhang.san@example.com", "li.si@example.com", "wang.wu@example.com",
                                 "zhao.liu@example.com"};

TurnRecord SampleTurn(RunKind kind, int account, int day, qint64 at) {
  TurnRecord turn;
  turn.kind = kind;
  turn.email = QString::fromLatin1(kAccounts[account]);
  turn.startedAt = at - 40;
  turn.endedAt = at;
  // The fourth account's password went wrong three days ago.
  turn.loggedIn = account != 3 || day > 2;
  if (turn.loggedIn) {
    const qint64 gained = kind == RunKind::Parking ? 180 + 37 * ((account * 5 + day * 3) % 7) : 40 + 10 * (day % 3);
    const qint64 before = 8000 + 2500 * account + 260 * (6 - day) + (kind == RunKind::House ? 200 : 0);
    turn.cashBefore = before;
    turn.cashAfter = before + gained;
    turn.gained = gained;
    turn.steps = {kind == RunKind::Parking ? QStringLiteral("park") : QStringLiteral("move-house")};
    turn.requests = 14;
    turn.outcome = TurnOutcome::Done;
  } else {
    turn.requests = 3;
    turn.outcome = TurnOutcome::LoginFailed;
    turn.failure = QStringLiteral("登录失败");
  }
  return turn;
}

void PrepareHistory(HistoryStore& store) {
  const QDate today = QDate::currentDate();
  for (int day = 6; day >= 0; --day) {
    for (const RunKind kind : {RunKind::Parking, RunKind::House}) {
      const qint64 start = today.addDays(-day).startOfDay().toSecsSinceEpoch() + (kind == RunKind::Parking ? 8 : 9) * 3600;
      std::unique_ptr<RunRecording> run = store.BeginRun(kind, start);
      for (int account = 0; account < 4; ++account) run->Turn(SampleTurn(kind, account, day, start + 60 * (account + 1)));
      run->End(RunOutcome::Finished, start + 300);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setFont(SongFont(12));
  if (argc < 2) {
    std::fprintf(stderr, "usage: stats_screenshot DIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QTemporaryDir data;
  if (!out.exists() || !data.isValid()) return 1;

  Settings settings;
  const StorageLocation location = StorageLocation::InFolder(data.path(), settings);
  AccountStore accounts(location);
  AccountList list;
  for (const char* email : kAccounts) list.Append(QString::fromLatin1(email), QStringLiteral("sample-password"));
  if (accounts.Save(list) != StorageResult::Done) return 1;
  HistoryStore history(data.path());
  PrepareHistory(history);

  ShellServices services;
  services.settings = &settings;
  services.storage = location;
  services.accounts = &accounts;
  services.history = &history;
  services.startupOptionsFile = QDir(data.path()).filePath(QStringLiteral("startup.ini"));
  services.trayAvailable = [] { return true; };
  services.discoverProxy = [] { return ProxySettings{}; };
  services.checkSite = [](const ClientSettings&) { return true; };
  TfrMain window(std::move(services));
  window.show();
  window.findChild<QTabWidget*>(QStringLiteral("PageControl1"))->setCurrentIndex(3);
  int status = 0;
  QTimer::singleShot(1500, [&] {
    if (!window.grab().save(out.filePath(QStringLiteral("main-stats.png")))) status = 1;
    QCoreApplication::exit(status);
  });
  return QApplication::exec();
}
