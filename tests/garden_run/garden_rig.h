#pragma once

// A demo site whose gardens the test shapes, and the garden's operations run
// against it on the test's thread: the own garden over a session logged in as
// an account, a friends' garden worker's whole life, a selling job. The host
// keeps the panes; the requests the site received are read back by account.

#include "demosite/demo_site.h"
#include "demosite/garden_game.h"
#include "games/garden/friend_gardens.h"
#include "games/garden/own_garden.h"
#include "run/clock.h"
#include "run/game_module.h"
#include "run/run_context.h"
#include "support/recording_host.h"
#include "support/test_client.h"

#include <QStringList>
#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vantuo::testing {

inline constexpr qint64 kGardenNow = 1'700'000'000;

class FixedClock final : public Clock {
 public:
  qint64 UnixSeconds() const override { return kGardenNow; }
  QDateTime LocalTime() const override { return QDateTime::fromSecsSinceEpoch(kGardenNow, Qt::UTC); }
  void Sleep(int) override {}
};

// A garden plot as a test plants it.
struct Planted {
  int n;
  int seedId;
  demo::CropStage stage;
};

class GardenRig {
 public:
  // Every account has the house application, a bare garden of rank 3 with
  // money to buy seeds, and no friend; the demo clock stands at kGardenNow.
  explicit GardenRig(int accountCount = 3);
  GardenRig(const GardenRig&) = delete;
  GardenRig& operator=(const GardenRig&) = delete;

  bool started() const { return started_; }
  QString Uid(int i) const { return accounts_.at(i).uid; }
  QString Email(int i) const { return accounts_.at(i).email; }
  QString Password(int i) const { return accounts_.at(i).password; }
  QString Name(int i) const { return accounts_.at(i).name; }
  ClientSettings Client() const { return TestClient(site.root()); }

  // Runs f(World&, GardenGame&) under the site's lock and returns what it returns.
  template <class F>
  auto Shape(F&& f) {
    return site.WithWorld([this, &f](demo::World& world) { return f(world, *game_); });
  }
  demo::DemoGarden Garden(const QString& uid);
  void Plant(const QString& uid, const QVector<Planted>& plots);
  // A gardener who is no account, friend of account i (appended to its list).
  void AddFriendGarden(int i, const QString& uid, const QString& name);
  QString VerifyOf(int i);

  // The house options ticked and the price level, as the host hands them out.
  void Tick(const QStringList& houseOptions, int priceLevel = 1);

  // TendOwnGarden for account i over a session of its own.
  OwnGardenResult TendOwn(int i);
  // A friends' garden worker's whole life (THavestThread) for account i, on this thread.
  void RunWorker(int i, bool steal, bool help);
  // The selling job over all accounts, ticked as given.
  void Sell(const QVector<bool>& ticks);

  // The requests of account i to path (the target before "?"), in order.
  QVector<demo::DemoRequest> RequestsOf(int i, const QString& path) const;
  QList<QByteArray> BodiesOf(int i, const QString& path) const;
  // The pane's texts without their stamps.
  QStringList Lines(int channel) const { return host.Texts(channel); }

  demo::DemoSite site;
  RecordingHost host;
  FixedClock clock;
  Settings settings;
  RunContext context{host, clock, settings, 0.0};

 private:
  QVector<demo::DemoAccount> accounts_;
  demo::GardenGame* game_ = nullptr;
  bool started_ = false;
};

// "/house/garden/NAME".
QString GardenPath(const char* name);

}  // namespace vantuo::testing
