#pragma once

// Parking runs of the built-in games against the demo site's friend trading
// and racing teams: one account ticked, pauses at scale 0 but recorded, the
// whitelist in a real "Slave.db" of a folder of the test's own.

#include <QTemporaryDir>
#include <ostream>
#include <vector>

#include "demosite/demo_site.h"
#include "demosite/team_game.h"
#include "demosite/trading_game.h"
#include "run/game_registry.h"
#include "run/house_cycle_state.h"
#include "run/run_context.h"
#include "storage/list_stores.h"
#include "support/recording_host.h"

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vantuo::testing {

class StandingClock final : public Clock {
 public:
  qint64 UnixSeconds() const override { return 1'700'000'000; }
  QDateTime LocalTime() const override { return QDateTime::fromSecsSinceEpoch(UnixSeconds()); }
  void Sleep(int) override {}
};

// A friend the test adds to the trading world.
struct NewFriend {
  QString uid;
  QString name;
  qint64 price = 100;
  QString ownerUid{};                                 // empty: free
  QStringList comfortTypes{QStringLiteral("1")};
};

class TradingRig {
 public:
  explicit TradingRig(const QByteArray& charset = "utf-8", int accountCount = 2);
  TradingRig(const TradingRig&) = delete;
  TradingRig& operator=(const TradingRig&) = delete;

  QString Uid(int index) const { return accounts_.at(index).uid; }
  QString Email(int index) const { return accounts_.at(index).email; }

  // --- The worlds, under the site's lock ---

  template <class F>
  auto Trading(F&& f) {
    return site.WithWorld([this, &f](demo::World& world) { return f(*trading_, world); });
  }
  template <class F>
  auto Team(F&& f) {
    return site.WithWorld([this, &f](demo::World& world) { return f(*team_, world); });
  }

  // Account index holds nobody, has plenty of cash, and is offered exactly
  // these friends in this order (added to the world).
  void OfferFriends(int index, const QVector<NewFriend>& friends);
  // Account index holds these (added to the world), in this order.
  void HoldSlaves(int index, const QVector<NewFriend>& slaves);
  void SetCash(int index, qint64 cash);
  QString Verify(int index);  // the account's trading token
  QStringList IssuedTokens(int index);
  demo::SlavePerson Person(const QString& uid);

  // Writes "Slave.db" the way the list editor does.
  void SaveWhitelist(const QStringList& ids);

  // --- Runs ---

  // Account 0 ticked, these parking options ticked, applications not entered.
  RunOptions Automatic(const QStringList& tickedOptions) const;
  // One parking run of the built-in games on this thread.
  void Run(const RunOptions& options);

  // --- What happened ---

  // Requests whose target begins with prefix, in order.
  QVector<demo::DemoRequest> RequestsTo(const QString& method, const QString& prefix) const;
  QStringList Bodies(const QString& path) const;  // of the POSTs to path
  QStringList Targets() const;                    // every request, "METHOD target"
  QStringList Lines() const { return host.Texts(kParkingPane); }

  demo::DemoSite site;
  RecordingHost host;
  StandingClock clock;
  Settings settings;
  RunContext context{host, clock, settings, 0.0};
  std::vector<int> pauses;
  QTemporaryDir folder;
  ListStores stores;
  HouseCycleState cycle;

 private:
  QVector<demo::DemoAccount> accounts_;
  demo::TradingModule* trading_ = nullptr;
  demo::TeamModule* team_ = nullptr;
};

// The lines of one account turn around body.
QStringList TurnLines(const QString& email, const QStringList& body);

}  // namespace vantuo::testing
