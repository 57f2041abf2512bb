#pragma once

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include "demosite/game_module.h"
#include "demosite/handler.h"
#include "demosite/world.h"

namespace vantuo::demo {

// A racing team of the parking game. Its members are demo accounts and people
// who are no account; the captain is one of them.
struct RacingTeam {
  QString teamid;
  QString name;
  QString captainUid;
  QStringList members;  // uids, the captain among them
};

// A match between racing teams.
struct RaceMatch {
  QString matchuid;  // who set the match up
  QString matchid;
  QString name;
  QStringList teamids;  // the teams entered
  bool started = false;
  QString startedBy;             // the captain who started it
  QHash<QString, int> fuel;      // by member uid
  QSet<QString> refuels;         // "by>to": each member refuels each team-mate once a match
};

// The team match of the parking game (application 1040): the racing-team page
// and the match pages.
//
//   GET  /~parking/myteam.php     the matches of the account's teams: a
//        `title="我可以去加油"` link for each match with a team-mate it may still
//        refuel, a "退出比赛" link and a matchDetail link for each match entered
//   GET  /app/app.php?aid=1040&url=match.php&matchuid=U&matchid=M
//        the match page: a fresh `var g_verify`, the teams with a row per
//        member, an oil link in the rows of the team-mates the account may
//        refuel, and a teamBegin link for the captain of a team of a match
//        that has not started
//   POST /parking/teamoil.php    verify, teamuid (the member), teamid, type=1, matchuid, matchid
//   POST /parking/teambegin.php  verify, teamuid (the captain), teamid
// Posts need the verify of the account's latest page of that match and answer
// {"errno":N,"error":"..."}: 0 done, anything else refused with nothing changed.
//
// The public calls shape the world for tests and demos. Call them only under
// the site's lock, that is inside DemoSite::WithWorld.
class TeamModule final : public GameModule {
 public:
  void Install(DemoSite& site) override;

  // Adds a team or a match, replacing one of the same id.
  void AddTeam(const RacingTeam& team);
  void AddMatch(const RaceMatch& match);
  void RemoveAll();  // no team, no match
  RacingTeam* Team(const QString& teamid);
  RaceMatch* Match(const QString& matchid);
  const QVector<RacingTeam>& teams() const { return teams_; }
  const QVector<RaceMatch>& matches() const { return matches_; }
  // A name for uid, demo account or person; the uid itself when unknown.
  QString NameOf(World& world, const QString& uid) const;
  void SetPersonName(const QString& uid, const QString& name) { peopleNames_.insert(uid, name); }
  // The verify of the latest page of the match uid was shown; empty before one.
  QString VerifyOf(const QString& uid, const QString& matchid) const { return verifies_.value({uid, matchid}); }

  // --- Faults on demand ---

  // The next count match pages carry no verify token.
  void MatchPageWithoutVerifyNext(int count);
  // The next count match pages end in the middle of their first refuel link
  // (half way when they have none).
  void CutMatchPageNext(int count);

  static constexpr int kFuelPerRefuel = 10;

 private:
  void Build(World& world);
  const RacingTeam* TeamOf(const RaceMatch& match, const QString& uid) const;  // uid's team in the match
  bool MayRefuel(const RaceMatch& match, const RacingTeam& team, const QString& by, const QString& to) const;
  bool MayStart(const RaceMatch& match, const RacingTeam& team, const QString& uid) const;
  // The match whose latest page the account saw with this verify.
  RaceMatch* MatchOfVerify(const QString& uid, const QString& verify);

  Reply TeamPage(const Call& call);
  Reply MatchPage(const Call& call);
  Reply Refuel(const Call& call);
  Reply Begin(const Call& call);

  QVector<RacingTeam> teams_;
  QVector<RaceMatch> matches_;
  QHash<QString, QString> peopleNames_;               // by uid
  QHash<QPair<QString, QString>, QString> verifies_;  // by account uid and matchid
  int pagesWithoutVerify_ = 0;
  int cutPages_ = 0;
};

}  // namespace vantuo::demo
