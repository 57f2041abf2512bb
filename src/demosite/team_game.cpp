/*
 * Runs the team matches: Install fills the world with teams and matches, then registers two pages
 * and two posts over that shared state. Drawing a match page stores a token under the account and
 * match, and both posts find their match through that token, so a page has to be loaded before a
 * post can succeed. Matches refer to teams by id and look them up when needed, which is why teams
 * are added before the matches that name them. The pages offer links by the same conditions the
 * posts check again before they change anything.
 */
#include "demosite/team_game.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>

#include "demosite/demo_site.h"
#include "demosite/pages.h"

namespace vantuo::demo {
namespace {

// Keeps the racing world's numbers apart from the other games'.
constexpr quint32 kTeamStream = 0x7EA41040u;

// Build takes these by position: 0 joins the first account's team, 1 and 2 form the rivals, 3
// joins the second account's team. It needs at least four entries.
const char* const kRacerNames[] = {"车神阿亮", "飘移小王", "老司机", "风一样的女子"};

namespace team_errno {
constexpr int kOk = 0;
constexpr int kNoSession = 1;
// Also the answer when the token is good but a refuel post names a different match.
constexpr int kWrongVerify = 2;
constexpr int kNotInMatch = 3;
constexpr int kMayNotRefuel = 4;  // not a team-mate, oneself, or refuelled already
constexpr int kNotCaptain = 5;
constexpr int kAlreadyStarted = 6;
constexpr int kNoRival = 7;
constexpr int kWrongType = 8;
}  // namespace team_errno

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The switch has no default, so a compiler can warn about a listed case that is missing; other
// numbers fall through to the busy message.
const char* ErrorText(int error) {
  switch (error) {
    case team_errno::kOk: return "操作成功";
    case team_errno::kNoSession: return "请先登录";
    case team_errno::kWrongVerify: return "参数错误，请刷新页面";
    case team_errno::kNotInMatch: return "你的车队没有参加这场比赛";
    case team_errno::kMayNotRefuel: return "你不能给他加油";
    case team_errno::kNotCaptain: return "只有队长可以启动赛车";
    case team_errno::kAlreadyStarted: return "比赛已经开始了";
    case team_errno::kNoRival: return "还没有对手报名";
    case team_errno::kWrongType: return "加油方式不对";
  }
  return "系统繁忙";
}

Reply Answer(int error) {
  QJsonObject object;
  object.insert(QStringLiteral("errno"), error);
  object.insert(QStringLiteral("error"), S(ErrorText(error)));
  return Reply::Json(object);
}

// Leaves fuel empty and the match not started; AddMatch fills in the fuel.
RaceMatch NewMatch(const QString& matchuid, const QString& matchid, const QString& name, const QStringList& teamids) {
  RaceMatch match;
  match.matchuid = matchuid;
  match.matchid = matchid;
  match.name = name;
  match.teamids = teamids;
  return match;
}

// Direction counts: "1>2" and "2>1" are different keys, so two team-mates can each refuel the
// other once.
QString RefuelKey(const QString& by, const QString& to) { return by + QLatin1Char('>') + to; }

// Each draw is padded with zeros to at least eight hex digits, so 255 gives 000000ff.
QString DrawVerify(World& world) {
  return QStringLiteral("%1%2").arg(world.Draw(), 8, 16, QLatin1Char('0')).arg(world.Draw(), 8, 16, QLatin1Char('0'));
}

}  // namespace

// The handlers capture this, so the module must live as long as the site can call them. Without an
// account the pages redirect to the front page, while the posts answer kNoSession as JSON.
void TeamModule::Install(DemoSite& site) {
  site.WithWorld([this](World& world) { Build(world); });
  site.Handle(QStringLiteral("GET"), QStringLiteral("/~parking/myteam.php"), [this](const Call& call) {
    return call.account ? TeamPage(call) : Reply::Redirect(QStringLiteral("/"));
  });
  site.RegisterAppPage(apps::kParking, QStringLiteral("match.php"), [this](const Call& call) {
    return call.account ? MatchPage(call) : Reply::Redirect(QStringLiteral("/"));
  });
  site.Handle(QStringLiteral("POST"), QStringLiteral("/parking/teamoil.php"), [this](const Call& call) {
    return call.account ? Refuel(call) : Answer(team_errno::kNoSession);
  });
  site.Handle(QStringLiteral("POST"), QStringLiteral("/parking/teambegin.php"), [this](const Call& call) {
    return call.account ? Begin(call) : Answer(team_errno::kNoSession);
  });
}

// --- World ---

// The first demo account captains a team with the second and a racer who is
// no account; the second captains one of its own with the third. Both meet a
// team of two other racers, in a match that has not started.
void TeamModule::Build(World& world) {
  // Every id below is drawn from this one generator in turn, so an added or moved draw changes all
  // ids after it for the same seed.
  QRandomGenerator random(world.seed() ^ kTeamStream);
  const QVector<DemoAccount>& accounts = world.accounts();
  QStringList racers;
  for (const char* name : kRacerNames) {
    const QString uid = QString::number(90000000 + random.bounded(9000000u));
    racers << uid;
    peopleNames_.insert(uid, S(name));
  }
  if (accounts.isEmpty()) return;
  // Adds 0 to 8999 to the base. Teams thus get 1000-9999, 20000-28999 and 30000-38999, ranges that
  // cannot meet, so AddTeam never replaces one of them with another.
  const auto id = [&random](quint32 base) { return QString::number(base + random.bounded(9000u)); };
  const QString first = accounts.at(0).uid;
  const QString second = accounts.size() > 1 ? accounts.at(1).uid : QString();
  const QString third = accounts.size() > 2 ? accounts.at(2).uid : QString();

  RacingTeam lightning{id(1000), S("闪电车队"), first, {first}};
  if (!second.isEmpty()) lightning.members << second;
  lightning.members << racers.at(0);
  RacingTeam rivals{id(20000), S("疾风车队"), racers.at(1), {racers.at(1), racers.at(2)}};
  // Both teams go in before the match, because AddMatch gives fuel only to members of teams it can
  // find.
  AddTeam(lightning);
  AddTeam(rivals);
  AddMatch(NewMatch(rivals.captainUid, id(500000), S("周末大奖赛"), {rivals.teamid, lightning.teamid}));

  // A single account gets just the first match, in a team with one racer.
  if (second.isEmpty()) return;
  RacingTeam thunder{id(30000), S("雷霆车队"), second, {second}};
  if (!third.isEmpty()) thunder.members << third;
  thunder.members << racers.at(3);
  AddTeam(thunder);
  AddMatch(NewMatch(second, id(600000), S("城市挑战赛"), {thunder.teamid, rivals.teamid}));
}

// Matches hold team ids, so a replaced team shows in them at once. Their fuel is not refilled: a
// member new to the team reads as 0 there until the match is added again.
void TeamModule::AddTeam(const RacingTeam& team) {
  if (RacingTeam* existing = Team(team.teamid)) {
    *existing = team;
  } else {
    teams_ << team;
  }
}

void TeamModule::AddMatch(const RaceMatch& match) {
  RaceMatch added = match;
  for (const QString& teamid : added.teamids) {
    if (const RacingTeam* team = Team(teamid)) {
      for (const QString& member : team->members) {
        // Fuel the caller has set is kept, even 0; the other members start at 30.
        if (!added.fuel.contains(member)) added.fuel.insert(member, 30);
      }
    }
  }
  if (RaceMatch* existing = Match(match.matchid)) {
    *existing = added;
  } else {
    matches_ << added;
  }
}

// Names of people and the pending page faults stay. Tokens go, so a post from an older page
// answers kWrongVerify.
void TeamModule::RemoveAll() {
  teams_.clear();
  matches_.clear();
  verifies_.clear();
}

// The pointer goes into teams_, so adding or clearing teams may invalidate it.
RacingTeam* TeamModule::Team(const QString& teamid) {
  const auto found = std::find_if(teams_.begin(), teams_.end(), [&](const RacingTeam& t) { return t.teamid == teamid; });
  return found == teams_.end() ? nullptr : &*found;
}

RaceMatch* TeamModule::Match(const QString& matchid) {
  const auto found =
      std::find_if(matches_.begin(), matches_.end(), [&](const RaceMatch& m) { return m.matchid == matchid; });
  return found == matches_.end() ? nullptr : &*found;
}

QString TeamModule::NameOf(World& world, const QString& uid) const {
  if (const DemoAccount* account = world.FindByUid(uid)) return account->name;
  return peopleNames_.value(uid, uid);
}

// Calls add up: 2 and then 3 affect five pages. A negative count changes nothing.
void TeamModule::MatchPageWithoutVerifyNext(int count) { pagesWithoutVerify_ += std::max(count, 0); }

void TeamModule::CutMatchPageNext(int count) { cutPages_ += std::max(count, 0); }

// Goes by the order of match.teamids: someone in two entered teams counts for the earlier one.
const RacingTeam* TeamModule::TeamOf(const RaceMatch& match, const QString& uid) const {
  for (const QString& teamid : match.teamids) {
    for (const RacingTeam& team : teams_) {
      if (team.teamid == teamid && team.members.contains(uid)) return &team;
    }
  }
  return nullptr;
}

// Whether the match has started plays no part here.
bool TeamModule::MayRefuel(const RaceMatch& match, const RacingTeam& team, const QString& by, const QString& to) const {
  return by != to && team.members.contains(by) && team.members.contains(to) &&
         match.teamids.contains(team.teamid) && !match.refuels.contains(RefuelKey(by, to));
}

// Begin tests these conditions one by one to give each its own errno, so a change here belongs
// there too.
bool TeamModule::MayStart(const RaceMatch& match, const RacingTeam& team, const QString& uid) const {
  return !match.started && team.captainUid == uid && match.teamids.contains(team.teamid) && match.teamids.size() >= 2;
}

// The uid in the key must fit as well, so one account's token does not work for another. A lookup
// does not use the token up: one page can serve several posts.
RaceMatch* TeamModule::MatchOfVerify(const QString& uid, const QString& verify) {
  if (verify.isEmpty()) return nullptr;
  for (auto it = verifies_.cbegin(); it != verifies_.cend(); ++it) {
    if (it.key().first == uid && it.value() == verify) return Match(it.key().second);
  }
  return nullptr;
}

// --- Pages ---

Reply TeamModule::TeamPage(const Call& call) {
  const QString& uid = call.account->uid;
  QString refuel;
  QString entered;
  for (const RaceMatch& match : std::as_const(matches_)) {
    const RacingTeam* team = TeamOf(match, uid);
    if (!team) continue;
    const QString name = match.name.toHtmlEscaped();
    // Same order as the parameters of matchDetail in the page head: matchuid first, then matchid.
    const QString arguments = match.matchuid + QStringLiteral(", ") + match.matchid;
    const bool mayRefuel = std::any_of(team->members.cbegin(), team->members.cend(),
                                       [&](const QString& member) { return MayRefuel(match, *team, uid, member); });
    if (mayRefuel) {
      // Passing both values in one arg call keeps a "%2" inside a match name from being taken for
      // a placeholder.
      refuel += S("<li><span title=\"我可以去加油\" ><a class=\"sl\" href=\"javascript:matchDetail(%1);\">%2</a>"
                  "</span></li>\n")
                    .arg(arguments, name);
    }
    entered += S("<li>%1（%2） <a href=\"javascript:quitMatch(%3);\" class=\"sl\">退出比赛</a> "
                 "<span class=\"cd\">┊</span> <a href=\"javascript:matchDetail(%3);\">查看比赛</a></li>\n")
                   .arg(name, team->name.toHtmlEscaped(), arguments);
  }
  QString body = S("<h1>我的车队</h1>\n");
  if (refuel.isEmpty() && entered.isEmpty()) {
    body += S("<p>你还没有参加任何比赛</p>\n");
  } else {
    body += S("<h2>可以加油的比赛</h2>\n<ul>\n") + refuel + S("</ul>\n<h2>参加的比赛</h2>\n<ul>\n") + entered +
            QStringLiteral("</ul>\n");
  }
  const QString head = QStringLiteral(
      "<script type=\"text/javascript\">\nfunction matchDetail(u, m) {\n"
      "  location.href = '/app/app.php?aid=1040&url=match.php&matchuid=' + u + '&matchid=' + m;\n}\n</script>\n");
  return Reply::Page(HtmlDocument(S("我的车队 - 抢车位"), head, body));
}

Reply TeamModule::MatchPage(const Call& call) {
  const QString& uid = call.account->uid;
  RaceMatch* match = Match(call.request.Query(QStringLiteral("matchid")));
  // A known matchid with the wrong matchuid gets the same page as an unknown match, and no token
  // is drawn.
  if (!match || match->matchuid != call.request.Query(QStringLiteral("matchuid"))) {
    return Reply::Page(HtmlDocument(S("比赛 - 抢车位"), {}, S("<p>没有这场比赛</p>\n")));
  }
  const RacingTeam* own = TeamOf(*match, uid);
  QString head;
  // No token is drawn for such a page, so the one from the account's previous page of this match
  // stays valid.
  if (pagesWithoutVerify_ > 0) {
    --pagesWithoutVerify_;
  } else {
    // Overwrites the token of the earlier page of this match; tokens for other matches are
    // untouched.
    QString& verify = verifies_[{uid, match->matchid}];
    verify = DrawVerify(call.world);
    head = QStringLiteral("<script type=\"text/javascript\">\nvar g_verify = \"%1\";\n</script>\n").arg(verify);
  }
  QString body = S("<h1>%1</h1>\n<p>%2</p>\n")
                     .arg(match->name.toHtmlEscaped(), match->started ? S("比赛进行中") : S("等待启动"));
  for (const QString& teamid : std::as_const(match->teamids)) {
    const RacingTeam* team = Team(teamid);
    if (!team) continue;
    body += S("<h2>%1</h2>\n").arg(team->name.toHtmlEscaped());
    for (const QString& member : team->members) {
      const QString trick = S("<a href=\"javascript:dao(%1, %2, 2);\" class=\"gg\">捣鬼</a>").arg(member, teamid);
      // Comparing addresses works because TeamOf and Team both return elements of teams_. For an
      // account with no team here own is null, so no row gets an oil link.
      const bool refuel = own == team && MayRefuel(*match, *team, uid, member);
      // Rows the account may refuel carry the class the oil links are found by.
      body += S("<div class=\"c3 mt5 ml15%1\" ><b>%2：</b>油量 %3 %4%5</div>\n")
                  .arg(refuel ? QString() : QStringLiteral(" off"), NameOf(call.world, member).toHtmlEscaped(),
                       QString::number(match->fuel.value(member)),
                       refuel ? S("<a href=\"javascript:oil(%1, %2, 1);\">加油</a> ").arg(member, teamid) : QString(),
                       trick);
    }
    if (own == team && MayStart(*match, *team, uid)) {
      body += S("<a href=\"javascript:teamBegin(%1, %2);\">启动赛车</a>\n").arg(uid, teamid);
    }
  }
  QString page = HtmlDocument(S("比赛 - 抢车位"), head, body);
  if (cutPages_ > 0) {
    --cutPages_;
    const qsizetype oil = page.indexOf(QStringLiteral("javascript:oil("));
    // The searched text has 15 characters, so five characters of the uid remain: for 91234567 the
    // page ends in "javascript:oil(91234". The token stands earlier in the page and survives this
    // cut.
    page.truncate(oil < 0 ? page.size() / 2 : oil + 20);
  }
  return Reply::Page(page);
}

Reply TeamModule::Refuel(const Call& call) {
  const RequestView& request = call.request;
  const QString& uid = call.account->uid;
  RaceMatch* match = MatchOfVerify(uid, request.Form(QStringLiteral("verify")));
  // The token alone decides the match; the posted ids only have to agree with it.
  if (!match || match->matchid != request.Form(QStringLiteral("matchid")) ||
      match->matchuid != request.Form(QStringLiteral("matchuid"))) {
    return Answer(team_errno::kWrongVerify);
  }
  if (request.Form(QStringLiteral("type")) != QLatin1String("1")) return Answer(team_errno::kWrongType);
  const RacingTeam* team = TeamOf(*match, uid);
  if (!team) return Answer(team_errno::kNotInMatch);
  const QString member = request.Form(QStringLiteral("teamuid"));
  if (team->teamid != request.Form(QStringLiteral("teamid")) || !MayRefuel(*match, *team, uid, member)) {
    return Answer(team_errno::kMayNotRefuel);
  }
  // Fuel and key change together: the first post takes a member from 30 to 40, and the key makes
  // MayRefuel refuse a repeat by the same account.
  match->fuel[member] += kFuelPerRefuel;
  match->refuels.insert(RefuelKey(uid, member));
  return Answer(team_errno::kOk);
}

Reply TeamModule::Begin(const Call& call) {
  const RequestView& request = call.request;
  const QString& uid = call.account->uid;
  // No matchid is read here, so the token alone picks the match to start.
  RaceMatch* match = MatchOfVerify(uid, request.Form(QStringLiteral("verify")));
  if (!match) return Answer(team_errno::kWrongVerify);
  const RacingTeam* team = Team(request.Form(QStringLiteral("teamid")));
  if (!team || !match->teamids.contains(team->teamid)) return Answer(team_errno::kNotInMatch);
  // Tested before started, so anyone but the captain gets kNotCaptain even when the match is
  // already running.
  if (team->captainUid != uid || request.Form(QStringLiteral("teamuid")) != uid) return Answer(team_errno::kNotCaptain);
  if (match->started) return Answer(team_errno::kAlreadyStarted);
  if (match->teamids.size() < 2) return Answer(team_errno::kNoRival);
  match->started = true;
  match->startedBy = uid;
  return Answer(team_errno::kOk);
}

}  // namespace vantuo::demo
