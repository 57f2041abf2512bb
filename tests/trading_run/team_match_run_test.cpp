// The team match inside parking runs against the demo site: the refuel and
// race walks, their form bodies byte for byte, the faults they meet, and the
// order of the steps in a turn.

#include <gtest/gtest.h>

#include "games/parking/parking_module.h"
#include "games/team/team_match.h"
#include "trading_run/trading_rig.h"
#include "support/option_names.h"
#include "support/test_client.h"

namespace vantuo {
namespace {

using namespace testing;
using demo::Fault;
using demo::RaceMatch;
using demo::RacingTeam;
namespace opt = testing::options;

// Team-mates in the order in which the tests expect their posts and log lines. kRival captains
// team 99 and serves as matchuid for the matches that the account does not own.
const QString kMate1 = QStringLiteral("81000001");
const QString kMate2 = QStringLiteral("81000002");
const QString kMate3 = QStringLiteral("81000003");
const QString kRival = QStringLiteral("81000009");

// Leaves the other fields at their defaults. A test that needs a started match sets that flag on
// the result before handing it to OwnTeamAndMatches.
RaceMatch NewMatch(const QString& matchuid, const QString& matchid, const QStringList& teamids) {
  RaceMatch match;
  match.matchuid = matchuid;
  match.matchid = matchid;
  match.name = QStringLiteral("比赛") + matchid;
  match.teamids = teamids;
  return match;
}

// Account 0 in team 11 with three team-mates; a rival team 99; the matches
// given. The seeded teams and matches are gone.
void OwnTeamAndMatches(TradingRig& rig, const QString& captain, const QVector<RaceMatch>& matches) {
  const QString own = rig.Uid(0);
  rig.Team([&](demo::TeamModule& team, demo::World&) {
    // Must come first: it would also remove the teams and matches added below.
    team.RemoveAll();
    team.SetPersonName(kMate1, QStringLiteral("队友一"));
    team.SetPersonName(kMate2, QStringLiteral("队友二"));
    team.SetPersonName(kMate3, QStringLiteral("队友三"));
    team.SetPersonName(kRival, QStringLiteral("对手"));
    // The account is a member whoever the captain is. A test thus keeps the same team and changes
    // only the captain, which decides whether a race start is offered.
    team.AddTeam({QStringLiteral("11"), QStringLiteral("我队"), captain, {own, kMate1, kMate2, kMate3}});
    team.AddTeam({QStringLiteral("99"), QStringLiteral("敌队"), kRival, {kRival}});
    for (const RaceMatch& match : matches) team.AddMatch(match);
  });
}

// The lambda returns by value, so the match is copied inside the call and the result is a
// snapshot: call again after a run to see its effect. The id must name a match that was added,
// since the pointer is dereferenced.
RaceMatch MatchState(TradingRig& rig, const QString& matchid) {
  return rig.Team([&](demo::TeamModule& team, demo::World&) { return *team.Match(matchid); });
}

// The token is looked up by account and match, so expected bodies for two matches need two calls.
QString VerifyOf(TradingRig& rig, const QString& matchid) {
  const QString uid = rig.Uid(0);
  return rig.Team([&](demo::TeamModule& team, demo::World&) { return team.VerifyOf(uid, matchid); });
}

// Includes the method and a space, the form in which TradingRig::Targets lists requests, so the
// two compare directly.
QString MatchTarget(const QString& matchuid, const QString& matchid) {
  return QStringLiteral("GET /app/app.php?aid=1040&url=match.php&matchuid=%1&matchid=%2").arg(matchuid, matchid);
}

// A match page with three team-mates to refuel: three posts byte for byte,
// three lines in the order of the page, a second's pause after each.
TEST(TeamMatchOnDemoSite, RefuelsEveryTeamMateOfTheMatchPage) {
  TradingRig rig;
  // The rival team is listed before the account's own. The bodies expected below carry teamid=11,
  // so a walk that simply took the first team of the match would fail here.
  OwnTeamAndMatches(rig, rig.Uid(0), {NewMatch(kRival, QStringLiteral("501"), {QStringLiteral("99"), QStringLiteral("11")})});

  rig.Run(rig.Automatic({opt::kRefuel}));

  const QString verify = VerifyOf(rig, QStringLiteral("501"));
  QStringList expected;
  for (const QString& mate : {kMate1, kMate2, kMate3}) {
    expected << QStringLiteral("verify=%1&teamuid=%2&teamid=11&type=1&matchuid=%3&matchid=501").arg(verify, mate, kRival);
  }
  EXPECT_EQ(rig.Bodies(QStringLiteral("/parking/teamoil.php")), expected);
  EXPECT_EQ(rig.Lines(), TurnLines(rig.Email(0), {QStringLiteral("给[队友一]加油"), QStringLiteral("给[队友二]加油"),
                                                   QStringLiteral("给[队友三]加油")}));
  // Covers the whole pane: the separators, the log-in and the log-out must be blue as well as the
  // three refuel lines.
  for (const PaneLine& line : rig.host.Pane(kParkingPane)) EXPECT_EQ(line.color, kBlue);
  EXPECT_EQ(rig.pauses, (std::vector<int>{1000, 1000, 1000}));
  const RaceMatch match = MatchState(rig, QStringLiteral("501"));
  // Read from the site's own state, so this shows that each post was accepted and not merely sent.
  for (const QString& mate : {kMate1, kMate2, kMate3}) EXPECT_EQ(match.fuel.value(mate), 40);
  EXPECT_EQ(rig.RequestsTo(QStringLiteral("GET"), QStringLiteral("/~parking/myteam.php")).size(), 1);
}

// A team page without a match: one request, no post, no line, for both walks.
TEST(TeamMatchOnDemoSite, TeamPageWithoutMatchesIsOneRequest) {
  TradingRig rig;
  OwnTeamAndMatches(rig, rig.Uid(0), {});

  rig.Run(rig.Automatic({opt::kRefuel, opt::kStartRaces}));

  // Two walks are ticked and each loads the team page for itself, hence 2 here against 1 in the
  // test with refuelling alone.
  EXPECT_EQ(rig.RequestsTo(QStringLiteral("GET"), QStringLiteral("/~parking/myteam.php")).size(), 2);
  EXPECT_TRUE(rig.RequestsTo(QStringLiteral("GET"), QStringLiteral("/app/app.php")).isEmpty());
  // A prefix, so it covers teamoil.php and teambegin.php at once. The team page lies under
  // "/~parking/" and does not match.
  EXPECT_TRUE(rig.RequestsTo(QStringLiteral("POST"), QStringLiteral("/parking/")).isEmpty());
  EXPECT_EQ(rig.Lines(), TurnLines(rig.Email(0), {}));
}

TEST(TeamMatchOnDemoSite, WalksEndWithNothingPostedOnAnEmptyTeamPage) {
  TradingRig rig;
  OwnTeamAndMatches(rig, rig.Uid(0), {});
  SiteSession session(TestClient(rig.site.root()));
  ASSERT_TRUE(session.Login(rig.Email(0), rig.site.Accounts().at(0).password));

  EXPECT_EQ(RefuelWalk(session, rig.context), TeamWalkResult::NothingPosted);
  EXPECT_EQ(RaceWalk(session, rig.context), TeamWalkResult::NothingPosted);
}

// Without a verify token a match gets no post; the walk goes on with the next.
// A page cut short ends that match silently too.
TEST(TeamMatchOnDemoSite, MatchPageFaultsSkipThatMatch) {
  const struct {
    const char* name;
    // Both faults are armed for one page only. The first match page loaded, that of 501, takes the
    // fault, and 502 is served whole.
    std::function<void(demo::TeamModule&)> fault;
  } cases[] = {
      {"no verify", [](demo::TeamModule& team) { team.MatchPageWithoutVerifyNext(1); }},
      {"cut short", [](demo::TeamModule& team) { team.CutMatchPageNext(1); }},
  };
  for (const auto& c : cases) {
    TradingRig rig;
    OwnTeamAndMatches(rig, rig.Uid(0),
                      {NewMatch(kRival, QStringLiteral("501"), {QStringLiteral("99"), QStringLiteral("11")}),
                       NewMatch(kRival, QStringLiteral("502"), {QStringLiteral("99"), QStringLiteral("11")})});
    rig.Team([&c](demo::TeamModule& team, demo::World&) { c.fault(team); });

    rig.Run(rig.Automatic({opt::kRefuel}));

    // The list keeps order and repeats, so it shows that 501 is loaded once without a retry and
    // that 502 follows it.
    QStringList matchPages;
    for (const QString& target : rig.Targets()) {
      if (target.contains(QStringLiteral("url=match.php"))) matchPages << target;
    }
    EXPECT_EQ(matchPages, (QStringList{MatchTarget(kRival, QStringLiteral("501")), MatchTarget(kRival, QStringLiteral("502"))}))
        << c.name;
    const QStringList bodies = rig.Bodies(QStringLiteral("/parking/teamoil.php"));
    // Three and not six: match 502 alone yields a post for each of the three team-mates. The
    // assertion guards the loop, which would pass on an empty list.
    ASSERT_EQ(bodies.size(), 3) << c.name;
    for (const QString& body : bodies) EXPECT_TRUE(body.endsWith(QStringLiteral("&matchid=502"))) << c.name;
    // TurnLines frames a turn with four lines (separator, log-in, log-out, separator); the three
    // refuels of 502 add one each. The skipped match adds none.
    EXPECT_EQ(rig.Lines().size(), 4 + 3) << c.name;
    EXPECT_EQ(MatchState(rig, QStringLiteral("502")).refuels.size(), 3) << c.name;
    EXPECT_TRUE(MatchState(rig, QStringLiteral("501")).refuels.isEmpty()) << c.name;
  }
}

// A race start per entered match whose page offers one (the account is the
// captain, the match has not started): each post byte for byte, one line.
TEST(TeamMatchOnDemoSite, StartsEveryRaceItMayAndLogsOnce) {
  TradingRig rig;
  RaceMatch started = NewMatch(kRival, QStringLiteral("503"), {QStringLiteral("99"), QStringLiteral("11")});
  started.started = true;
  // Matches 501 and 502 may start, one owned by the rival and one by the account. 503 has already
  // started, and 504 has the account's team alone, so neither gets a post.
  OwnTeamAndMatches(rig, rig.Uid(0),
                    {NewMatch(kRival, QStringLiteral("501"), {QStringLiteral("99"), QStringLiteral("11")}),
                     NewMatch(rig.Uid(0), QStringLiteral("502"), {QStringLiteral("11"), QStringLiteral("99")}), started,
                     NewMatch(rig.Uid(0), QStringLiteral("504"), {QStringLiteral("11")})});

  rig.Run(rig.Automatic({opt::kStartRaces}));

  // These bodies carry no matchid, so the verify token is what ties each post to its match. Each
  // expected body therefore looks up its own.
  EXPECT_EQ(rig.Bodies(QStringLiteral("/parking/teambegin.php")),
            (QStringList{QStringLiteral("verify=%1&teamuid=%2&teamid=11").arg(VerifyOf(rig, QStringLiteral("501")), rig.Uid(0)),
                         QStringLiteral("verify=%1&teamuid=%2&teamid=11").arg(VerifyOf(rig, QStringLiteral("502")), rig.Uid(0))}));
  // All four pages are loaded although two lead to a post: whether a race may start is learned
  // from the page.
  EXPECT_EQ(rig.RequestsTo(QStringLiteral("GET"), QStringLiteral("/app/app.php?aid=1040&url=match.php")).size(), 4);
  // Two races start but the line appears once, unlike refuelling, which logs a line for each
  // team-mate.
  EXPECT_EQ(rig.Lines(), TurnLines(rig.Email(0), {QStringLiteral("启动赛车")}));
  EXPECT_TRUE(MatchState(rig, QStringLiteral("501")).started);
  EXPECT_TRUE(MatchState(rig, QStringLiteral("502")).started);
  EXPECT_FALSE(MatchState(rig, QStringLiteral("504")).started);
  EXPECT_TRUE(rig.Bodies(QStringLiteral("/parking/teamoil.php")).isEmpty());
}

// Not the captain: the match pages offer no start, nothing is posted, no line.
TEST(TeamMatchOnDemoSite, NoRaceStartWithoutATeamBeginLink) {
  TradingRig rig;
  // The same match 501 that starts when the account is captain; only the captain differs.
  OwnTeamAndMatches(rig, kMate1, {NewMatch(kRival, QStringLiteral("501"), {QStringLiteral("99"), QStringLiteral("11")})});

  rig.Run(rig.Automatic({opt::kStartRaces}));

  // The page is still requested, so the missing post comes from what the page offers and not from
  // the match being passed over.
  EXPECT_EQ(rig.RequestsTo(QStringLiteral("GET"), QStringLiteral("/app/app.php?aid=1040&url=match.php")).size(), 1);
  EXPECT_TRUE(rig.Bodies(QStringLiteral("/parking/teambegin.php")).isEmpty());
  EXPECT_EQ(rig.Lines(), TurnLines(rig.Email(0), {}));
}

TEST(TeamMatch, MissingCredentialsAreLoggedAndNothingIsSent) {
  TradingRig rig;
  SiteSession session(TestClient(rig.site.root()));

  RefuelTeamCars(session, rig.context, QStringLiteral("a@demo"), QString());
  StartTeamRaces(session, rig.context, QString(), QStringLiteral("pw"));

  const QVector<PaneLine> pane = rig.host.Pane(kParkingPane);
  ASSERT_EQ(pane.size(), 2);
  EXPECT_EQ(WithoutStamp(pane[0].text), QStringLiteral("请输入Email和密码！"));
  EXPECT_EQ(pane[0].color, kBlue);
  EXPECT_EQ(WithoutStamp(pane[1].text), QStringLiteral("请输入Email和密码！"));
  EXPECT_EQ(pane[1].color, kRed);
  EXPECT_TRUE(rig.site.Requests().isEmpty());
}

// Races, friend trading and refuelling come in this order in a turn, the
// friend-trading application entered first when applications are added.
TEST(TeamMatchOnDemoSite, StepsOfATurnInTheirOrder) {
  TradingRig rig;
  OwnTeamAndMatches(rig, rig.Uid(0), {NewMatch(kRival, QStringLiteral("501"), {QStringLiteral("99"), QStringLiteral("11")})});
  // Ticked in an order other than the one expected. Automatic turns the list into flags, so the
  // order of the steps must come from the run itself.
  RunOptions options = rig.Automatic({opt::kRefuel, opt::kStartRaces, opt::kFriendTrading});
  options.autoInstallApps = true;

  rig.Run(options);

  QStringList steps;
  for (const QString& target : rig.Targets()) {
    for (const char* mark : {"/~parking/myteam.php", "/parking/teambegin.php", "/app/app.php?aid=1028",
                             "/~slave/index.php", "/parking/teamoil.php"}) {
      // Drops immediate repeats, so the three refuel posts count as one step. The team page still
      // appears twice, because other steps lie between the two walks. Match pages end in their
      // matchid and fit none of the marks.
      if (target.endsWith(QLatin1String(mark)) && (steps.isEmpty() || steps.back() != QLatin1String(mark))) {
        steps << QLatin1String(mark);
      }
    }
  }
  EXPECT_EQ(steps, (QStringList{QStringLiteral("/~parking/myteam.php"), QStringLiteral("/parking/teambegin.php"),
                                QStringLiteral("/app/app.php?aid=1028"), QStringLiteral("/~slave/index.php"),
                                QStringLiteral("/~parking/myteam.php"), QStringLiteral("/parking/teamoil.php")}));
  const QStringList lines = rig.Lines();
  // Two frame lines, at least one body line and two more frame lines. This keeps both indexes
  // below in range.
  ASSERT_GE(lines.size(), 5);
  // Index 2 is the first line after the separator and the log-in; size - 3 is the last one before
  // the log-out and the closing separator. The lines in between are left open.
  EXPECT_EQ(lines.at(2), QStringLiteral("启动赛车"));
  EXPECT_EQ(lines.at(lines.size() - 3), QStringLiteral("给[队友三]加油"));
}

}  // namespace
}  // namespace vantuo
