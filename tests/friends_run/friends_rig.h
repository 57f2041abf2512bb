#pragma once

// A demo site whose friendships and messages the test shapes, and the two
// friends jobs run against it through the run frame on the test's thread. The
// host keeps the panes; the pauses the jobs asked for are kept too.

#include "demosite/demo_site.h"
#include "demosite/friends_game.h"
#include "run/clock.h"
#include "run/game_run.h"
#include "run/run_context.h"
#include "support/recording_host.h"
#include "support/test_client.h"

#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vantuo::testing {

class FixedClock final : public Clock {
 public:
  qint64 UnixSeconds() const override { return 1'700'000'000; }
  QDateTime LocalTime() const override { return QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC); }
  void Sleep(int) override {}
};

class FriendsRig {
 public:
  // The accounts have no friend, no message; nobody else is known yet.
  explicit FriendsRig(int accountCount = 2);
  FriendsRig(const FriendsRig&) = delete;
  FriendsRig& operator=(const FriendsRig&) = delete;

  bool started() const { return started_; }
  QString Uid(int i) const { return accounts_.at(i).uid; }
  QString Email(int i) const { return accounts_.at(i).email; }
  QString Password(int i) const { return accounts_.at(i).password; }
  ClientSettings Client() const { return TestClient(site.root()); }

  // Runs f(World&, FriendsGame&) under the site's lock and returns what it returns.
  template <class F>
  auto Shape(F&& f) {
    return site.WithWorld([this, &f](demo::World& world) { return f(world, *game_); });
  }
  // People "P<first>" to "P<first + count - 1>" (uids first, first + 1, ...), known to the site.
  QStringList People(int first, int count);
  void SetFriends(const QString& uid, const QStringList& friends);

  // The job for account i (its e-mail and password unless given).
  JobRequest Request(int i, const QString& message = {}) const;
  RunOutcome Invite(const JobRequest& request);
  RunOutcome Approve(const JobRequest& request);

  // Every request the site received, "METHOD target", in order.
  QStringList Targets() const;
  // The targets of the GET requests whose path is path.
  QStringList Gets(const QString& path) const;
  QList<QByteArray> BodiesOf(const QString& path) const;
  int CountOf(const QString& method, const QString& path) const;
  // The parking pane's texts without their stamps.
  QStringList Lines() const { return host.Texts(kParkingPane); }

  demo::DemoSite site;
  RecordingHost host;
  FixedClock clock;
  Settings settings;
  RunContext context{host, clock, settings, 0.0};
  QVector<int> pauses;  // as the jobs asked for them

 private:
  QVector<demo::DemoAccount> accounts_;
  demo::FriendsGame* game_ = nullptr;
  bool started_ = false;
};

// The path of a request target (the text before "?").
QString PathOf(const QString& target);

}  // namespace vantuo::testing
