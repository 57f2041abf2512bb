/*
 * Refuels team-mates' cars and starts team races by following links through scraped pages. A walk
 * loads the racing-team page once, WalkMatches picks out the matches carrying a given marker, and
 * the walker's callback opens each match page, takes that page's verify token and posts with it.
 * The callbacks return false only for a failed request, which ends the walk; a match with nothing
 * to do returns true so that the next one gets its turn. The walkers remember whether a post was
 * answered, and the two step functions add the credentials test and log lines.
 */
#include "games/team/team_match.h"

#include "run/log_colors.h"
#include "session/scraping.h"

#include <optional>

namespace vantuo {
namespace {

constexpr int kPauseAfterRefuelMs = 1000;

QString TeamPagePath() { return QStringLiteral("/~parking/myteam.php"); }

QString MatchPagePath(const QString& matchuid, const QString& matchid) {
  return QStringLiteral("/app/app.php?aid=1040&url=match.php&matchuid=") + QueryValue(matchuid) +
         QStringLiteral("&matchid=") + QueryValue(matchid);
}

// A match listed on the racing-team page: its matchDetail link.
const QString& RefuelMatchMarker() {
  // The raw string ends right after the opening parenthesis of the link's call, so the text that
  // follows the marker in the page is the bare argument list.
  static const QString marker = QStringLiteral(R"(title="我可以去加油" ><a class="sl" href="javascript:matchDetail()");
  return marker;
}
const QString& EnteredMatchMarker() {
  static const QString marker =
      QStringLiteral(R"(class="sl">退出比赛</a> <span class="cd">┊</span> <a href="javascript:matchDetail()");
  return marker;
}
const QString& LinkArgumentsEnd() {
  // Holds the three characters that close a link's call: parenthesis, semicolon and double quote.
  static const QString end = QStringLiteral(R"();")");
  return end;
}

// The two arguments of a javascript link, split at the first ",": the first is
// empty when there is no ",", the second is then the whole text.
struct ArgumentPair {
  QString first;
  QString second;
};

ArgumentPair SplitArguments(const QString& arguments) {
  // "12, 34" gives "12" and "34"; "1,2,3" gives "1" and "2,3", since only the first comma splits.
  const qsizetype comma = arguments.indexOf(QLatin1Char(','));
  if (comma < 0) return {QString(), TrimSpacesAndControls(arguments)};
  return {TrimSpacesAndControls(arguments.first(comma)), TrimSpacesAndControls(arguments.sliced(comma + 1))};
}

QString MatchVerify(const QString& matchPage) {
  return ExtractBetween(matchPage, QStringLiteral(R"(var g_verify = ")"), QStringLiteral(R"(";)"));
}

// Drops text up to the first marker and two of its characters, so that the
// next search finds the following one; one character when there is no marker.
void DropPastMarker(QString& text, const QString& marker) {
  const qsizetype at = text.indexOf(marker);
  // Taking two characters of the marker itself breaks that occurrence, so it cannot be found
  // again. The single character removed when there is no marker makes the text shrink on each
  // call, which the callers' loops need in order to end.
  text.remove(0, at < 0 ? 1 : at + 2);
}

// Walks the matches of the team page that carry marker and hands each match's
// arguments to visit; false from visit ends the walk (a failed request).
template <typename Visit>
void WalkMatches(QString team, const QString& marker, const RunContext& context, Visit&& visit) {
  // team is taken by value because the walk eats the page from the front. The stop request is
  // tested before each match, so a match already handed to visit is not cut off from here.
  while (team.contains(marker) && !context.StopRequested()) {
    const QString arguments = ExtractBetween(team, marker, LinkArgumentsEnd());
    // A link without a comma does not hold the two ids a match page needs; it is skipped, and the
    // marker is still dropped so that the walk moves on.
    if (arguments.contains(QLatin1Char(','))) {
      const ArgumentPair match = SplitArguments(arguments);
      if (!visit(match.first, match.second)) return;
    }
    DropPastMarker(team, marker);
  }
}

class RefuelWalker {
 public:
  RefuelWalker(SiteSession& session, RunContext& context) : session_(session), context_(context) {}

  TeamWalkResult Run() {
    const std::optional<QString> team = session_.Get(TeamPagePath());
    // With the team page missing no post was made, so the initial NothingPosted is returned.
    if (!team) return result_;
    WalkMatches(*team, RefuelMatchMarker(), context_,
                [this](const QString& matchuid, const QString& matchid) { return RefuelIn(matchuid, matchid); });
    return result_;
  }

 private:
  // Refuels within one match page, consuming its text row by row. A false return from here also
  // ends the walk over the other matches.
  bool RefuelIn(const QString& matchuid, const QString& matchid) {
    std::optional<QString> match = session_.Get(MatchPagePath(matchuid, matchid));
    if (!match) return false;
    const QString verify = MatchVerify(*match);
    // Without the page's token no post can be made, but the other matches have tokens of their
    // own, so the walk goes on.
    if (verify.isEmpty()) return true;
    const QString oilLink = QStringLiteral(R"("javascript:oil()");
    while (match->contains(oilLink) && !context_.StopRequested()) {
      const qsizetype row = match->indexOf(QStringLiteral(R"(<div class="c3 mt5 ml15" >)"));
      // Cutting the page to the start of the next row keeps bold text standing before it from
      // being taken as the name. A row at 0 is already in front, and -1 means there is none, so
      // neither cuts anything.
      if (row > 0) match->remove(0, row);
      const QString name = ExtractBetween(*match, QStringLiteral("<b>"), QStringLiteral("：</b>"));
      // The end text includes the link's last argument, so a link calling oil(12, 34, 1) yields
      // "12, 34", which splits into teamuid 12 and teamid 34.
      const QString member = ExtractBetween(*match, oilLink, QStringLiteral(R"(, 1);")"));
      if (member.contains(QLatin1Char(','))) {
        const ArgumentPair team = SplitArguments(member);
        if (!PostRefuel(verify, team, matchuid, matchid)) return false;
        context_.Log(QStringLiteral("给[") + name + QStringLiteral("]加油"), kParkingPane, kBlue);
        context_.Pause(kPauseAfterRefuelMs);
      }
      // Moves beyond the current row by the link text that serves as its end mark; the next turn
      // of the loop then looks for a following row and refuel link.
      DropPastMarker(*match, QStringLiteral(R"(class="gg">捣鬼</a>)"));
    }
    return true;
  }

  bool PostRefuel(const QString& verify, const ArgumentPair& team, const QString& matchuid, const QString& matchid) {
    const QStringList form = {
        QStringLiteral("verify=") + verify,     QStringLiteral("teamuid=") + team.first,
        QStringLiteral("teamid=") + team.second, QStringLiteral("type=1"),
        QStringLiteral("matchuid=") + matchuid, QStringLiteral("matchid=") + matchid,
    };
    if (!session_.PostForm(QStringLiteral("/parking/teamoil.php"), form)) return false;
    // Set once a reply has arrived, whatever it says, and never set back: a request failing later
    // ends the walk but the result stays Posted.
    result_ = TeamWalkResult::Posted;
    return true;
  }

  SiteSession& session_;
  RunContext& context_;
  TeamWalkResult result_ = TeamWalkResult::NothingPosted;
};

// Same walk as RefuelWalker, but over the matches already entered and with at most one post per
// match page.
class RaceWalker {
 public:
  RaceWalker(SiteSession& session, RunContext& context) : session_(session), context_(context) {}

  TeamWalkResult Run() {
    const std::optional<QString> team = session_.Get(TeamPagePath());
    if (!team) return result_;
    WalkMatches(*team, EnteredMatchMarker(), context_,
                [this](const QString& matchuid, const QString& matchid) { return StartIn(matchuid, matchid); });
    return result_;
  }

 private:
  bool StartIn(const QString& matchuid, const QString& matchid) {
    const std::optional<QString> match = session_.Get(MatchPagePath(matchuid, matchid));
    if (!match) return false;
    const QString verify = MatchVerify(*match);
    const QString beginLink = QStringLiteral(R"("javascript:teamBegin()");
    // A page without a start link is an ordinary case, such as a race that cannot be started now,
    // and does not end the walk.
    if (verify.isEmpty() || !match->contains(beginLink)) return true;
    // Only the first start link of the page is used.
    const ArgumentPair team = SplitArguments(ExtractBetween(*match, beginLink, LinkArgumentsEnd()));
    const QStringList form = {
        QStringLiteral("verify=") + verify,
        QStringLiteral("teamuid=") + team.first,
        QStringLiteral("teamid=") + team.second,
    };
    if (!session_.PostForm(QStringLiteral("/parking/teambegin.php"), form)) return false;
    result_ = TeamWalkResult::Posted;
    return true;
  }

  SiteSession& session_;
  RunContext& context_;
  TeamWalkResult result_ = TeamWalkResult::NothingPosted;
};

bool HasCredentials(const QString& email, const QString& password) { return !email.isEmpty() && !password.isEmpty(); }

}  // namespace

// Each call builds a new walker, so a result never carries over from an earlier walk.
TeamWalkResult RefuelWalk(SiteSession& session, RunContext& context) { return RefuelWalker(session, context).Run(); }

TeamWalkResult RaceWalk(SiteSession& session, RunContext& context) { return RaceWalker(session, context).Run(); }

void RefuelTeamCars(SiteSession& session, RunContext& context, const QString& email, const QString& password) {
  if (!HasCredentials(email, password)) {
    context.Log(QStringLiteral("请输入Email和密码！"), kParkingPane, kBlue);
    return;
  }
  // The result is not needed here: RefuelIn has already written a line per refuelled car.
  RefuelWalk(session, context);
}

void StartTeamRaces(SiteSession& session, RunContext& context, const QString& email, const QString& password) {
  if (!HasCredentials(email, password)) {
    context.Log(QStringLiteral("请输入Email和密码！"), kParkingPane, kRed);
    return;
  }
  // One line for the whole walk, however many races were started; a walk that posted nothing stays
  // silent.
  if (RaceWalk(session, context) == TeamWalkResult::Posted) context.Log(QStringLiteral("启动赛车"), kParkingPane, kBlue);
}

}  // namespace vantuo
