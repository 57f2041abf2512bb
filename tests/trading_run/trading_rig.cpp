#include "trading_run/trading_rig.h"
#include "support/test_client.h"

#include <gtest/gtest.h>

#include "games/built_in_games.h"
#include "games/parking/parking_module.h"
#include "run/game_run.h"

namespace vantuo::testing {
namespace {

constexpr quint32 kSeed = 21;
// OfferFriends grants this, so that cash does not limit a purchase until a test lowers it with
// SetCash.
constexpr qint64 kPlentyOfCash = 100000;

// Shared by the rig's stores and SaveWhitelist, so both work on the same folder.
StorageLocation LocationOf(const QTemporaryDir& folder, const Settings& settings) {
  return StorageLocation::InFolder(folder.path(), settings);
}

// Leaves out ownerUid: ownership is set through Hold, once the person has been added.
demo::SlavePerson PersonOf(const NewFriend& added) {
  demo::SlavePerson person;
  person.uid = added.uid;
  person.name = added.name;
  person.price = added.price;
  person.comfortTypes = added.comfortTypes;
  return person;
}

}  // namespace

// Members are initialised in the order of their declaration, so folder and settings must be
// declared before stores, which is built from them.
TradingRig::TradingRig(const QByteArray& charset, int accountCount)
    : site(demo::DemoOptions{kSeed, accountCount, charset}), stores(LocationOf(folder, settings)) {
  trading_ = site.FindModule<demo::TradingModule>();
  team_ = site.FindModule<demo::TeamModule>();
  EXPECT_NE(trading_, nullptr);
  EXPECT_NE(team_, nullptr);
  EXPECT_TRUE(folder.isValid());
  // Gives every account both applications, since Automatic switches their installation off.
  site.WithWorld([](demo::World& world) {
    for (demo::DemoAccount& account : world.accounts()) {
      account.installedApps.insert(demo::apps::kParking);
      account.installedApps.insert(demo::apps::kFriendTrading);
    }
  });
  EXPECT_TRUE(site.Start());
  accounts_ = site.Accounts();
  // The observer captures this, so the rig must stay at its address while the context can still
  // call it.
  context.SetPauseObserver([this](int ms) { pauses.push_back(ms); });
  cycle.StartCycle();
}

void TradingRig::OfferFriends(int index, const QVector<NewFriend>& friends) {
  const QString uid = Uid(index);
  Trading([&](demo::TradingModule& trading, demo::World& world) {
    // An empty owner sets the slave free. Any left over would count towards the nine that limit
    // purchases.
    for (const QString& held : trading.SlavesOf(uid)) trading.Hold({}, held);
    demo::SlaveAccount* account = trading.Account(world, uid);
    account->cash = kPlentyOfCash;
    account->friends.clear();
    for (const NewFriend& added : friends) {
      trading.AddPerson(PersonOf(added));
      // The nickname given by the earlier owner; a test checks that it survives the purchase.
      if (!added.ownerUid.isEmpty()) trading.Hold(added.ownerUid, added.uid, QStringLiteral("旧绰号"));
      account->friends << added.uid;
    }
  });
}

void TradingRig::HoldSlaves(int index, const QVector<NewFriend>& slaves) {
  const QString uid = Uid(index);
  Trading([&](demo::TradingModule& trading, demo::World&) {
    for (const NewFriend& added : slaves) {
      trading.AddPerson(PersonOf(added));
      // Adds to the slaves already held. The nickname differs from the name, for example 甲 becomes
      // 甲仔.
      trading.Hold(uid, added.uid, added.name + QStringLiteral("仔"));
    }
  });
}

void TradingRig::SetCash(int index, qint64 cash) {
  const QString uid = Uid(index);
  Trading([&](demo::TradingModule& trading, demo::World& world) { trading.Account(world, uid)->cash = cash; });
}

QString TradingRig::Verify(int index) {
  const QString uid = Uid(index);
  return Trading([&](demo::TradingModule& trading, demo::World& world) { return trading.Account(world, uid)->verify; });
}

// In order of issue, so index 0 belongs to the first buy dialog that gave out a token.
QStringList TradingRig::IssuedTokens(int index) {
  const QString uid = Uid(index);
  return Trading(
      [&](demo::TradingModule& trading, demo::World& world) { return trading.Account(world, uid)->issuedTokens; });
}

demo::SlavePerson TradingRig::Person(const QString& uid) {
  return Trading([&](demo::TradingModule& trading, demo::World&) {
    // An unknown uid yields a default person, so a comparison fails instead of a null pointer
    // being read.
    const demo::SlavePerson* person = trading.Person(uid);
    return person ? *person : demo::SlavePerson{};
  });
}

void TradingRig::SaveWhitelist(const QStringList& ids) {
  SlaveWhitelistStore editor(LocationOf(folder, settings));
  ASSERT_EQ(editor.Save(ids), StorageResult::Done);
}

RunOptions TradingRig::Automatic(const QStringList& tickedOptions) const {
  RunOptions options;
  options.runMode = RunMode::Automatic;
  CycleOptions& parking = options.Of(RunKind::Parking);
  parking.accounts = QVector<bool>(accounts_.size(), false);
  parking.accounts[0] = true;
  parking.ticked = QSet<QString>(tickedOptions.begin(), tickedOptions.end());
  options.autoInstallApps = false;
  return options;
}

void TradingRig::Run(const RunOptions& options) {
  host.SetOptions(options);
  AccountList accounts;
  for (const demo::DemoAccount& account : accounts_) accounts.Append(account.email, account.password);
  const GameRegistry games = BuiltInGames({cycle, nullptr, &stores});
  EXPECT_EQ(RunCycle(RunKind::Parking, context, TestClient(site.root()), games, accounts),
            RunOutcome::Finished);
  for (const QString& line : Lines()) {
    for (const demo::DemoAccount& account : accounts_) EXPECT_FALSE(line.contains(account.password)) << line.toStdString();
  }
}

QVector<demo::DemoRequest> TradingRig::RequestsTo(const QString& method, const QString& prefix) const {
  QVector<demo::DemoRequest> found;
  for (const demo::DemoRequest& request : site.Requests()) {
    // A prefix match, so a path also finds targets with a query, such as
    // selslave_dialog.php?verify=...
    if (request.method == method && request.target.startsWith(prefix)) found << request;
  }
  return found;
}

QStringList TradingRig::Bodies(const QString& path) const {
  QStringList bodies;
  for (const demo::DemoRequest& request : RequestsTo(QStringLiteral("POST"), path)) {
    bodies << QString::fromUtf8(request.body);
  }
  return bodies;
}

QStringList TradingRig::Targets() const {
  QStringList targets;
  for (const demo::DemoRequest& request : site.Requests()) targets << request.method + QLatin1Char(' ') + request.target;
  return targets;
}

QStringList TurnLines(const QString& email, const QStringList& body) {
  const QString separator(38, QLatin1Char('*'));
  // An empty body gives the four frame lines of one turn; each body line adds one.
  return QStringList{separator, QStringLiteral("登录成功:") + email} + body +
         QStringList{QStringLiteral("退出成功"), separator};
}

}  // namespace vantuo::testing
