/*
 * Drives parking runs against an in-process demo site and turns the site's request log into short
 * texts that tests can compare. The constructor fixes the clock, seeds the world and starts the
 * site; the shaping helpers then change that world through Shape, which runs each change under the
 * site's lock. Run executes one run on the calling thread and checks the rules common to every
 * run. Afterwards the trace methods reduce the requests through Brief, while the free functions at
 * the end build the expected texts in the same wording, so a change to one side needs the same
 * change to the other.
 */
#include "parking_run/demo_parking_rig.h"
#include "support/test_client.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "demosite/handler.h"

namespace vantuo::testing {
namespace {

constexpr quint32 kSeed = 7;
constexpr char kCarLogoModel[] = "demo_car";

// The first item with the name wins. A missing name gives an empty string, so a brief can't tell
// an absent field from an empty one.
QString ValueOf(const demo::Items& items, const char* name) {
  for (const auto& [key, value] : items) {
    if (key == QLatin1String(name)) return value;
  }
  return {};
}

}  // namespace

DemoParkingRig::DemoParkingRig(int accountCount) : site(demo::DemoOptions{kSeed, accountCount, "utf-8"}) {
  parking_ = site.FindModule<demo::ParkingModule>();
  EXPECT_NE(parking_, nullptr);
  // The clock must be set before Reset, which anchors the seeded cars to it; otherwise their ages
  // would not fit kDemoNow.
  site.SetNow(kDemoNow);
  site.WithWorld([this](demo::World& world) {
    parking_->Reset(world);  // the seeded cars anchored at the fixed clock
    for (demo::DemoAccount& account : world.accounts()) account.installedApps.insert(demo::apps::kParking);
  });
  EXPECT_TRUE(site.Start());
  accounts_ = site.Accounts();
  // Keeps the requested pauses in call order, so tests can compare the waiting pattern, such as
  // 1000 then 50, without waiting for it.
  context.SetPauseObserver([this](int ms) { pauses.push_back(ms); });
}

// The new lot has new parkids, so cars of other players that stood in the old one lose their place
// too. Tests that need known spaces therefore call this first and add cars afterwards.
void DemoParkingRig::ClearAccount(int index) {
  const QString uid = Uid(index);
  Shape([&uid](demo::ParkingWorld& parking) { parking.RemoveCarsOf(uid); });
  NewLot(uid, 4, {3});
  SetFriends(uid, {});
}

QString DemoParkingRig::AddPlayer(const QString& uid, const QString& name, qint64 sceneMoney) {
  Shape([&](demo::ParkingWorld& parking) { parking.AddPlayer({uid, name, 0, sceneMoney, {}, {}}); });
  NewLot(uid, 4);
  return uid;
}

// The entries of reserved are zero-based positions, not parkids: 4 spaces with {3} reserve the
// last one. Positions outside the lot have no effect. The result lists the parkids in lot order,
// so lot[1] is the second space.
QVector<qint64> DemoParkingRig::NewLot(const QString& uid, int spaces, const QVector<int>& reserved) {
  return Shape([&](demo::ParkingWorld& parking) {
    QVector<qint64> lot;
    for (int k = 0; k < spaces; ++k) lot.append(parking.NewParkid(reserved.contains(k)));
    parking.SetLot(uid, lot);
    return lot;
  });
}

void DemoParkingRig::SetFriends(const QString& uid, const QVector<demo::ParkingFriendLink>& friends) {
  Shape([&](demo::ParkingWorld& parking) { parking.SetFriends(uid, friends); });
}

// The uid must belong to a player already in the world, because the result of FindPlayer is
// dereferenced unchecked. LotOf, Cash and NameOf rely on the same rule.
void DemoParkingRig::SetSceneMoney(const QString& uid, qint64 sceneMoney) {
  Shape([&](demo::ParkingWorld& parking) { parking.FindPlayer(uid)->sceneMoney = sceneMoney; });
}

QString DemoParkingRig::AddCar(const QString& ownerUid, const NewCar& car) {
  const QString carid = Shape([&](demo::ParkingWorld& parking) {
    demo::ParkingCar added;
    added.ownerUid = ownerUid;
    added.name = car.model;
    added.logo = demo::CarLogo(QLatin1String(kCarLogoModel), car.colour);
    added.moneyMinute = car.moneyMinute;
    added.parkUid = car.lotUid;
    added.parkid = car.parkid;
    // The age becomes an absolute time on the fixed clock: 3600 seconds ago gives 1699996400. At 7
    // a minute, that hour is the 420 yuan the run tests expect.
    added.ctime = kDemoNow - car.secondsAgo;
    return parking.AddCar(added);
  });
  EXPECT_FALSE(carid.isEmpty()) << car.model.toStdString();
  return carid;
}

QVector<qint64> DemoParkingRig::LotOf(const QString& uid) {
  return Shape([&uid](demo::ParkingWorld& parking) { return parking.FindPlayer(uid)->spaces; });
}

qint64 DemoParkingRig::Cash(const QString& uid) {
  return Shape([&uid](demo::ParkingWorld& parking) { return parking.FindPlayer(uid)->cash; });
}

QString DemoParkingRig::NameOf(const QString& uid) {
  return Shape([&uid](demo::ParkingWorld& parking) { return parking.FindPlayer(uid)->name; });
}

// Returns a copy, so the caller can read it after the site's lock is released; an unknown carid
// gives nullopt.
std::optional<demo::ParkingCar> DemoParkingRig::Car(const QString& carid) {
  return Shape([&carid](demo::ParkingWorld& parking) -> std::optional<demo::ParkingCar> {
    const demo::ParkingCar* car = parking.FindCar(carid);
    return car ? std::optional<demo::ParkingCar>(*car) : std::nullopt;
  });
}

AccountList DemoParkingRig::SiteAccounts() const {
  AccountList list;
  for (const demo::DemoAccount& account : accounts_) list.Append(account.email, account.password);
  return list;
}

// Builds one flag per site account, in the order of SiteAccounts: with three accounts, {0} gives
// true, false, false. Each index must be below the number of accounts.
RunOptions DemoParkingRig::Automatic(const QVector<int>& tickedAccounts, const QStringList& tickedOptions) const {
  RunOptions options;
  options.runMode = RunMode::Automatic;
  CycleOptions& parking = options.Of(RunKind::Parking);
  parking.accounts = QVector<bool>(accounts_.size(), false);
  for (const int index : tickedAccounts) parking.accounts[index] = true;
  parking.ticked = QSet<QString>(tickedOptions.begin(), tickedOptions.end());
  options.autoInstallApps = false;  // exact request counts; tests that want the entry turn it on
  return options;
}

RunOptions DemoParkingRig::Manual(ManualAction action, const QString& email, const QString& password) const {
  RunOptions options;
  options.runMode = RunMode::Manual;
  options.manual = {email, password, action};
  options.autoInstallApps = false;
  return options;
}

void DemoParkingRig::CountOnSite(const QString& i, const QString& c) {
  settings.Set(keys::kCounterHost, site.root());
  settings.Set(keys::kCounterI, i);
  settings.Set(keys::kCounterC, c);
}

void DemoParkingRig::Run(const RunOptions& options) { Run(options, SiteAccounts()); }

void DemoParkingRig::Run(const RunOptions& options, const AccountList& accounts) {
  // The host keeps the hooks of earlier runs, so only those added after this point are checked.
  // This lets a test call Run several times on one rig.
  const qsizetype hooksBefore = host.Hooks().size();
  host.SetOptions(options);
  RunParking(context, TestClient(site.root()), state, accounts);

  const QStringList hooks = host.Hooks().mid(hooksBefore);
  ASSERT_FALSE(hooks.isEmpty());
  EXPECT_EQ(hooks.front(), QStringLiteral("BeginParkingRun"));
  EXPECT_EQ(hooks.back(), QStringLiteral("EndParkingRun"));
  EXPECT_EQ(hooks.count(QStringLiteral("EndParkingRun")), 1);
  QStringList passwords = accounts.passwords;
  passwords << options.manual.password;
  for (const demo::DemoAccount& account : accounts_) passwords << account.password;
  // Every string contains the empty string, so an empty password, as in options without a manual
  // log-in, would make each pane line fail the check below.
  passwords.removeAll(QString());
  for (const int pane : {kParkingPane, kHousePane, kHarvestPane}) {
    for (const PaneLine& line : host.Pane(pane)) {
      for (const QString& password : std::as_const(passwords)) {
        EXPECT_FALSE(line.text.contains(password)) << line.text.toStdString();
      }
    }
  }
}

// Covers all requests the site has logged, not just those of the latest run; the rig never clears
// them between runs.
QStringList DemoParkingRig::Trace() const {
  QStringList trace;
  for (const demo::DemoRequest& request : site.Requests()) trace << Brief(request);
  return trace;
}

QStringList DemoParkingRig::GameTrace() const {
  QStringList trace;
  for (const QString& brief : Trace()) {
    if (IsGameBrief(brief)) trace << brief;
  }
  return trace;
}

QStringList DemoParkingRig::GameTraceOf(const QString& email) const {
  QStringList trace;
  for (const demo::DemoRequest& request : site.Requests()) {
    const QString brief = Brief(request);
    if (request.user == email && IsGameBrief(brief)) trace << brief;
  }
  return trace;
}

QStringList DemoParkingRig::TraceOf(const QString& email) const {
  QStringList trace;
  for (const demo::DemoRequest& request : site.Requests()) {
    if (request.user == email) trace << Brief(request);
  }
  return trace;
}

int DemoParkingRig::LogIns(const QString& email) const { return static_cast<int>(LogInOrder().count(email)); }

// An account that logs in twice appears twice, which is what LogIns counts to detect a second
// pass.
QStringList DemoParkingRig::LogInOrder() const {
  QStringList emails;
  for (const demo::DemoRequest& request : site.Requests()) {
    // A log-in that worked lands on "/home/" in the new session.
    if (request.target == QLatin1String("/home/") && !request.user.isEmpty()) emails << request.user;
  }
  return emails;
}

// Splits the target at the first question mark: "/parking/user.php?puid=5" gives the path
// "/parking/user.php" and the query "puid=5", hence "lot 5". The method must match as well, so a
// POST to that path falls through to "POST /parking/user.php".
QString Brief(const demo::DemoRequest& request) {
  const qsizetype mark = request.target.indexOf(QLatin1Char('?'));
  const QString path = mark < 0 ? request.target : request.target.left(mark);
  const QString queryText = mark < 0 ? QString() : request.target.mid(mark + 1);
  const demo::Items query = demo::DecodeItems(queryText.toUtf8());
  const demo::Items form = demo::DecodeItems(request.body);
  const bool get = request.method == QLatin1String("GET");
  const bool post = request.method == QLatin1String("POST");
  // Only this aid counts as the game's home page; another one falls through to "GET /app/app.php"
  // and stays out of the game traces.
  if (get && path == QLatin1String("/app/app.php") && ValueOf(query, "aid") == QLatin1String("1040")) {
    return QStringLiteral("home");
  }
  if (get && path == QLatin1String("/parking/user.php")) return QStringLiteral("lot ") + ValueOf(query, "puid");
  if (get && path == QLatin1String("/parking/neighbor.php")) return QStringLiteral("nlot ") + ValueOf(query, "puid");
  if (post && path == QLatin1String("/parking/park.php")) {
    // The four values are filled in by a single arg call, so a percent sign inside a submitted
    // value is not taken for a placeholder.
    return QStringLiteral("park %1/%2/%3/%4")
        .arg(ValueOf(form, "park_uid"), ValueOf(form, "parkid"), ValueOf(form, "carid"), ValueOf(form, "neighbor"));
  }
  if (post && path == QLatin1String("/parking/post.php")) return QStringLiteral("ticket ") + ValueOf(form, "parkid");
  if (post && path == QLatin1String("/login/login.php")) return QStringLiteral("login ") + ValueOf(form, "email");
  if (post && path == QLatin1String("/login/logout.php")) return QStringLiteral("logout");
  if (post && path == QLatin1String("/counter.php")) return QStringLiteral("counter ") + queryText;
  return request.method + QLatin1Char(' ') + path;
}

// "home" must match whole, while the others match as prefixes including their space; "login " and
// "logout" therefore stay out although they begin like "lot ".
bool IsGameBrief(const QString& brief) {
  static const QRegularExpression game(QStringLiteral("^(home$|lot |nlot |park |ticket )"));
  return game.match(brief).hasMatch();
}

// Each turn has its own separator at both ends, so two turns joined together show two separators
// in a row.
QStringList TurnLines(const QString& email, const QStringList& body) {
  return QStringList{kSeparator, QStringLiteral("登录成功:") + email} + body +
         QStringList{QStringLiteral("退出成功"), kSeparator};
}

// The two GET entries are the pages on which log-in and log-out land; they appear in Trace but not
// in GameTrace.
QStringList TurnTrace(const QString& email, const QStringList& game) {
  return QStringList{QStringLiteral("login ") + email, QStringLiteral("GET /home/")} + game +
         QStringList{QStringLiteral("logout"), QStringLiteral("GET /")};
}

// Must give the same text as the park branch of Brief: lot 5, space 12, car 8 and no neighbour
// give "park 5/12/8/0".
QString ParkBrief(const QString& lotUid, qint64 parkid, const QString& carid, bool neighbor) {
  return QStringLiteral("park %1/%2/%3/%4")
      .arg(lotUid, QString::number(parkid), carid, neighbor ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TicketBrief(qint64 parkid) { return QStringLiteral("ticket ") + QString::number(parkid); }

}  // namespace vantuo::testing
