#pragma once

// The team match of the parking game: refuelling the cars of team-mates and
// starting the races of the account's racing teams. Both walk the racing-team
// page and the match pages it links, with the verify token of each match page.

#include "run/run_context.h"
#include "session/site_session.h"

#include <QString>

namespace vantuo {

// What a walk came to.
enum class TeamWalkResult {
  NothingPosted,  // 1: no refuel or race start was sent
  Posted,         // 3: at least one was sent
};

// One walk over "/~parking/myteam.php" and the match pages of the matches in
// which the account may refuel: a refuel post per refuel link, each followed
// by the line "给[name]加油" and a one-second pause. A failed request ends the
// walk with what it reached.
TeamWalkResult RefuelWalk(SiteSession& session, RunContext& context);
// One walk over the matches the account's teams entered: a race start per
// match page that shows a teamBegin link.
TeamWalkResult RaceWalk(SiteSession& session, RunContext& context);

// The steps of the parking run. email and password are only tested for being
// non-empty: without them RefuelTeamCars logs "请输入Email和密码！" in blue and
// StartTeamRaces in red, and nothing is sent. StartTeamRaces logs "启动赛车"
// once when its walk started a race.
void RefuelTeamCars(SiteSession& session, RunContext& context, const QString& email, const QString& password);
void StartTeamRaces(SiteSession& session, RunContext& context, const QString& email, const QString& password);

}  // namespace vantuo
