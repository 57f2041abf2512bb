#pragma once

#include <QStringList>
#include <ostream>
#include <vector>

#include "demosite/demo_site.h"
#include "demosite/parking_game.h"
#include "games/parking/parking_module.h"
#include "support/game_runs.h"
#include "run/clock.h"
#include "run/run_context.h"
#include "support/recording_host.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vantuo::testing {

// The demo clock stands here during every run of these tests (Unix seconds).
inline constexpr qint64 kDemoNow = 1'700'000'000;

// The run's clock reads the demo site's clock, so that the client and the site
// reckon the age of a car alike (the 15-minute rule, minutes in the report).
class DemoSiteClock final : public Clock {
 public:
  explicit DemoSiteClock(const demo::DemoSite& site) : site_(site) {}
  qint64 UnixSeconds() const override { return site_.Now(); }
  QDateTime LocalTime() const override { return QDateTime::fromSecsSinceEpoch(site_.Now()); }
  void Sleep(int) override {}

 private:
  const demo::DemoSite& site_;
};

// A car as a test puts it into the world.
struct NewCar {
  QString model;             // shown as car_name
  qint64 colour = 16711680;  // 0xRRGGBB in decimal, as in the logo's file name
  qint64 moneyMinute = 1;
  QString lotUid{};  // empty: it stands nowhere
  qint64 parkid = 0;
  qint64 secondsAgo = 3600;  // since it was parked there, or left its last space
};

// A demo site with a seeded world of a few accounts, its clock fixed at
// kDemoNow and the parking game installed for every account; a recording host
// and a run context at pause scale 0 on the site's clock, whose pauses are
// kept; and the helpers to shape the parking world and to read back the
// requests the site received.
class DemoParkingRig {
 public:
  explicit DemoParkingRig(int accountCount = 3);
  DemoParkingRig(const DemoParkingRig&) = delete;
  DemoParkingRig& operator=(const DemoParkingRig&) = delete;

  // --- The world ---

  const demo::DemoAccount& Account(int index) const { return accounts_.at(index); }
  QString Uid(int index) const { return Account(index).uid; }
  QString Email(int index) const { return Account(index).email; }

  // Runs f(ParkingWorld&) under the site's lock and returns what it returns.
  template <class F>
  auto Shape(F&& f) {
    return site.WithWorld([this, &f](demo::World&) { return f(parking_->parking()); });
  }
  // Runs f(ParkingModule&) under the site's lock: queues the game's faults.
  template <class F>
  void Faults(F&& f) {
    site.WithWorld([this, &f](demo::World&) { f(*parking_); });
  }

  // Account index keeps no car, gets a fresh empty lot of four spaces (the
  // last one reserved) and no friend; the test gives it what it needs.
  void ClearAccount(int index);
  // A player who is no account of the site, with a lot of four free spaces.
  QString AddPlayer(const QString& uid, const QString& name, qint64 sceneMoney = 100);
  // A fresh lot for uid: spaces new parkids, the reserved ones with some of
  // bits 16 to 23 set. Cars at the old spaces then stand nowhere.
  QVector<qint64> NewLot(const QString& uid, int spaces, const QVector<int>& reserved = {});
  void SetFriends(const QString& uid, const QVector<demo::ParkingFriendLink>& friends);
  void SetSceneMoney(const QString& uid, qint64 sceneMoney);
  QString AddCar(const QString& ownerUid, const NewCar& car);
  QVector<qint64> LotOf(const QString& uid);
  qint64 Cash(const QString& uid);
  QString NameOf(const QString& uid);
  std::optional<demo::ParkingCar> Car(const QString& carid);

  // --- Runs ---

  // The site's accounts, as the account manager would list them.
  AccountList SiteAccounts() const;
  RunOptions Automatic(const QVector<int>& tickedAccounts, const QStringList& tickedOptions) const;
  RunOptions Manual(ManualAction action, const QString& email, const QString& password) const;
  // Reports runs to the site's hit counter with these identifiers.
  void CountOnSite(const QString& i, const QString& c);

  // One run on this thread, start to end. Checks what every run must hold:
  // BeginParkingRun first and EndParkingRun last, once each, and no password
  // in any pane line.
  void Run(const RunOptions& options);
  void Run(const RunOptions& options, const AccountList& accounts);

  // --- What happened ---

  // Every request the site received, one short text each (see Brief).
  QStringList Trace() const;
  // The game's requests only: home-page reads, friend lots, parks, tickets.
  QStringList GameTrace() const;
  // The game's requests made while email was logged in.
  QStringList GameTraceOf(const QString& email) const;
  // Every request made while email was logged in.
  QStringList TraceOf(const QString& email) const;
  // How often email logged in successfully.
  int LogIns(const QString& email) const;
  // The e-mails of the successful log-ins, in order.
  QStringList LogInOrder() const;
  // The parking pane without time stamps.
  QStringList Lines() const { return host.Texts(kParkingPane); }

  demo::DemoSite site;
  RecordingHost host;
  DemoSiteClock clock{site};
  Settings settings;
  RunContext context{host, clock, settings, 0.0};
  ParkingState state;
  std::vector<int> pauses;

 private:
  demo::ParkingModule* parking_ = nullptr;
  QVector<demo::DemoAccount> accounts_;
};

// A request as the tests compare them:
//   "home"                                   the parking home page (GET /app/app.php?aid=1040...)
//   "lot PUID", "nlot PUID"                  a friend's or a neighbour's lot
//   "park PARK_UID/PARKID/CARID/NEIGHBOR"    a move
//   "ticket PARKID"                          a ticket
//   "login EMAIL", "logout", "counter QUERY"
//   "METHOD PATH"                            anything else
QString Brief(const demo::DemoRequest& request);
bool IsGameBrief(const QString& brief);

// What the parking pane shows for one account turn around body.
QStringList TurnLines(const QString& email, const QStringList& body);
// The requests of one account turn around game (application not entered).
QStringList TurnTrace(const QString& email, const QStringList& game);

// "Park A into lot L at space P" as Brief writes it.
QString ParkBrief(const QString& lotUid, qint64 parkid, const QString& carid, bool neighbor = false);
QString TicketBrief(qint64 parkid);

inline const QString kSeparator = QString(38, QLatin1Char('*'));

}  // namespace vantuo::testing
