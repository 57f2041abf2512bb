#pragma once

#include "games/parking/parking_readers.h"
#include "parking/parking_pages.h"
#include "parking/scripted_site.h"
#include "support/recording_host.h"

#include <QHash>
#include <QUrlQuery>

#include <functional>
#include <vector>

namespace vantuo::testing {

// A scripted parking game: each home-page read gets the next of homePages (the
// last one repeats), friend lots come from lots by puid, and the park and
// ticket requests are answered with the error number the functions give (0,
// accepted, unless a test says otherwise). Log-in and log-out always work.
struct ScriptedGame {
  QStringList homePages;
  // Pages of particular accounts, by the e-mail logged in last; homePages for
  // the others. A log-in with an e-mail in refusedLogins never reaches "/home/".
  QHash<QString, QStringList> pagesOf;
  QStringList refusedLogins;
  QString loggedIn;
  QHash<QString, int> readsOf;
  QHash<QString, QString> lots;
  std::function<int(const QUrlQuery& form)> parkErrno = [](const QUrlQuery&) { return 0; };
  std::function<int(const QUrlQuery& form)> ticketErrno = [](const QUrlQuery&) { return 0; };
  std::function<void()> onCounterHit;
  int homeReads = 0;

  ScriptedReply Answer(const SeenRequest& request);
};

bool IsHomeRead(const SeenRequest& request);

// A site serving a scripted game, a session on it (not logged in: the readers
// and actions need none here), a recording host and a context at pause scale 0
// whose pauses are kept.
class ParkingHarness {
 public:
  explicit ParkingHarness(ScriptedGame game);

  ParkingPlay& play() { return play_; }
  QVector<SeenRequest> Requests() const { return site_.Requests(); }
  QVector<SeenRequest> RequestsTo(const QString& path) const { return site_.RequestsTo(path); }
  int HomeReads() const;
  // The form of every request to path, in order.
  QList<QUrlQuery> FormsTo(const QString& path) const;
  QString root() const { return site_.root(); }
  // Change it only before the first request.
  ScriptedGame& game() { return game_; }

  RecordingHost host;
  FixedClock clock;
  Settings settings;
  RunContext context{host, clock, settings, 0.0};
  ParkingState state;
  std::vector<int> pauses;

 private:
  ScriptedGame game_;
  ScriptedSite site_;
  SiteSession session_;
  ParkingPlay play_;
};

// The parking pane's texts without their stamps.
QStringList Lines(const RecordingHost& host);

}  // namespace vantuo::testing
