#include "garden_run/garden_rig.h"

#include "games/garden/fruit_selling.h"
#include "games/house/house_state.h"
#include "session/site_session.h"

namespace vantuo::testing {

QString GardenPath(const char* name) { return QStringLiteral("/house/garden/") + QLatin1String(name); }

GardenRig::GardenRig(int accountCount) : site(demo::DemoOptions{.seed = 21, .accountCount = accountCount}) {
  site.SetNow(kGardenNow);
  started_ = site.Start();
  game_ = site.FindModule<demo::GardenGame>();
  started_ = started_ && game_;
  site.WithWorld([this](demo::World& world) {
    for (demo::DemoAccount& account : world.accounts()) {
      account.installedApps.insert(demo::apps::kHouse);
      // Cleared first, then given fixed values that expectations build on: the rank of 3 for the
      // seed bought, the 100000 for the money after a sale.
      game_->ClearGarden(world, account.uid);
      demo::DemoGarden* garden = game_->Garden(world, account.uid);
      garden->rank = 3;
      garden->seed41 = false;
      garden->guarded = false;
      garden->money = 100000;
      garden->friends.clear();
    }
    // A copy: a password changed later in the world does not reach it, which is how tests provoke
    // a refused log-in.
    accounts_ = world.accounts();
  });
  Tick({});
}

demo::DemoGarden GardenRig::Garden(const QString& uid) {
  return Shape([&uid](demo::World& world, demo::GardenGame& game) { return *game.Garden(world, uid); });
}

void GardenRig::Plant(const QString& uid, const QVector<Planted>& plots) {
  Shape([&](demo::World& world, demo::GardenGame& game) {
    for (const Planted& plot : plots) game.Plant(world, uid, plot.n, plot.seedId, plot.stage);
  });
}

void GardenRig::AddFriendGarden(int i, const QString& uid, const QString& name) {
  const QString owner = Uid(i);
  Shape([&](demo::World& world, demo::GardenGame& game) {
    game.AddGardener(world, uid, name);
    // The friendship is entered on the owner's side alone; the new gardener's own list is not
    // touched.
    game.Garden(world, owner)->friends.append(uid);
  });
}

QString GardenRig::VerifyOf(int i) { return Garden(Uid(i)).verify; }

void GardenRig::Tick(const QStringList& houseOptions, int priceLevel) {
  RunOptions options;
  CycleOptions& house = options.Of(RunKind::House);
  house.ticked = QSet<QString>(houseOptions.begin(), houseOptions.end());
  house.accounts = QVector<bool>(accounts_.size(), true);
  options.stealPriceLevel = priceLevel;
  host.SetOptions(options);
}

OwnGardenResult GardenRig::TendOwn(int i) {
  SiteSession session(Client());
  // A failed log-in gives NotTended and needs no log-out.
  if (!session.Login(Email(i), Password(i))) return OwnGardenResult::NotTended;
  AccountPlay play{session, context, RunKind::House, Email(i), Password(i), i};
  const OwnGardenResult result = TendOwnGarden(play);
  session.Logout();
  return result;
}

void GardenRig::RunWorker(int i, bool steal, bool help) {
  // Called directly as a function object, without a pool, so the visit takes place within this
  // call.
  THavestThread{Client(), FriendGardenOrder{Email(i), Password(i), steal, help}}(context);
}

void GardenRig::Sell(const QVector<bool>& ticks) {
  JobRequest request;
  request.client = Client();
  for (const demo::DemoAccount& account : accounts_) request.accounts.Append(account.email, account.password);
  request.accountTicks = ticks;
  SellFruit(context, request);
}

QVector<demo::DemoRequest> GardenRig::RequestsOf(int i, const QString& path) const {
  QVector<demo::DemoRequest> matching;
  const QString email = Email(i);
  for (const demo::DemoRequest& request : site.Requests()) {
    // The query is cut off before comparing, so path must be given without one.
    if (request.user == email && request.target.section(QLatin1Char('?'), 0, 0) == path) matching.append(request);
  }
  return matching;
}

QList<QByteArray> GardenRig::BodiesOf(int i, const QString& path) const {
  QList<QByteArray> bodies;
  for (const demo::DemoRequest& request : RequestsOf(i, path)) bodies.append(request.body);
  return bodies;
}

}  // namespace vantuo::testing
