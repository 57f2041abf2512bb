/*
 * Runs the house game of the demo site in-process and checks it through real client sessions, with
 * the same kind of marker cutting a client does. Tests arrange the world directly through Shape,
 * log in with SiteSession, read pages into a HouseView and post forms, then compare the replies
 * with the module's state. HouseSite owns the running site and its fixed clock, and HouseSiteTest
 * adds a four-account world in which nobody lives anywhere at first. The world has to be arranged
 * before a page is fetched, because a HouseView is a snapshot of the pages at that moment. The
 * last tests look at freshly drawn worlds without arranging them.
 */
#include <gtest/gtest.h>

#include <QPair>
#include <QSet>
#include <memory>

#include "demosite/demo_site.h"
#include "demosite/house_game.h"
#include "session/scraping.h"
#include "session/site_session.h"

namespace vantuo::demo {
namespace {

// The site's clock stands still at this second unless a test advances it, so stay lengths and
// start times can be compared exactly.
constexpr qint64 kNow = 1700000000;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

using Links = QVector<QPair<QString, QString>>;  // uid and name

// The house page as the client reads it, marker by marker.
struct HouseView {
  // The raw page is kept so that tests can look for markers that have no field of their own.
  QString page;
  // Token of the form uid_rest that the page hands out; requests must send it back unchanged.
  QString verify;
  QString uid;
  QString name;
  QString cash;
  // "0" when the account lives nowhere, its own uid when it is at home.
  QString hostUid;
  QString hostName;
  // The text as shown, such as 2小时15分, not a number of minutes; "0" when nowhere.
  QString stay;
  Links links;  // every gotoUser link of the friend list, the own one included
};

// Drops the text before the marker so that a following ExtractBetween cannot match something
// earlier on the page. Without the marker the whole text comes back, not an empty one.
QString CutFrom(const QString& text, const QString& marker) {
  const qsizetype at = text.indexOf(marker);
  return at < 0 ? text : text.mid(at);
}

// Yields the three arguments of the stay link as one string, "owner,guest,room", which StayForm
// takes apart. Tests read an empty result as a page without a stay link.
QString StayArgs(const QString& page) { return ExtractBetween(page, S("<a href=\"javascript:stayhouse("), S(")")); }

// Collects the rooms linked on a house page in page order. The page is taken by value because the
// loop eats it up.
QStringList RoomIds(QString page, const QString& ownerUid) {
  const QString marker = S("<a href=\"/~house/index.php?fuid=") + ownerUid + S("&roomid=");
  QStringList ids;
  while (page.contains(marker)) {
    ids.append(ExtractBetween(page, marker, S("\">")));
    // Cutting one character past the start of the marker breaks this match, so the next round
    // finds the next link and the loop ends after the last one.
    page = page.mid(page.indexOf(marker) + 1);
  }
  return ids;
}

// Needs two requests for an account at home or nowhere, and a third to the host's house when it
// lives with somebody else, since the length of such a stay is read there. A failed request counts
// as an empty page.
HouseView ReadHouse(SiteSession& session) {
  HouseView view;
  view.page = session.Get(S("/app/app.php?aid=1062&t=7")).value_or(QString());
  const QString& page = view.page;
  view.verify = ExtractBetween(page, S("var verify = \""), S("\";"));
  // The uid is the part of the token before the first underscore: "123_abc" gives 123. A token
  // without an underscore gives an empty uid instead of the whole token.
  view.uid =
      view.verify.contains(QLatin1Char('_')) ? view.verify.left(view.verify.indexOf(QLatin1Char('_'))) : QString();
  view.name = ExtractBetween(page, S("<a href=\"/home/\" class=\"sl2\">"), S("</a>"));
  // Starts at the cash label because other elements may carry a title attribute as well.
  view.cash = ExtractBetween(CutFrom(page, S("现金：")), S("title=\""), S("元\">"));
  // The order of the branches matters: the text for living at home also contains the general one,
  // so it has to be tested before the last branch treats what follows as a link to a host.
  if (!page.contains(S("我目前住在"))) {
    view.stay = S("0");
    view.hostUid = S("0");
  } else if (page.contains(S("我目前住在自己家"))) {
    // Anchored on the account's own name, since guests in the same house are listed with the same
    // 已住 text.
    view.stay = ExtractBetween(page, view.name + S("</a><br>已住"), S("</div>"));
    view.hostUid = view.uid;
    view.hostName = view.name;
  } else {
    // The href has no quotes, so the link ends at the space before class. It also lacks the
    // leading slash, which is added for the request.
    const QString link = ExtractBetween(page, S("我目前住在<a href="), S(" class="));
    view.hostName = ExtractBetween(CutFrom(page, S("我目前住在<a href=")), S(">"), S("<"));
    // Skips to the account's own entry among the guests; the first 已住 after it is then its own
    // stay and not that of a guest listed earlier.
    const QString house = CutFrom(session.Get(S("/") + link).value_or(QString()), S("class=\"sl\">") + view.name);
    view.stay = house.contains(S("已住")) ? ExtractBetween(house, S("已住"), S("</div>")) : S("0");
    // The host's uid is the last query value of the link: a link ending in fuid=123 gives 123.
    view.hostUid = link.mid(link.lastIndexOf(QLatin1Char('=')) + 1);
  }
  // The address of the friend list is only found inside the script function mystay. Cutting out
  // the function body first keeps the url of another function from being taken.
  const QString path = ExtractBetween(ExtractBetween(page, S("function mystay()"), S("}")), S("url = '/"), S("';"));
  // Without that address the view is still returned, just with no links.
  if (path.isEmpty()) return view;
  QString friends = session.Get(S("/") + path).value_or(QString());
  const QString marker = S("<a href=\"javascript:gotoUser(");
  while (friends.contains(marker)) {
    const QString uid = ExtractBetween(friends, marker, S(");"));
    // Steps into the current link before reading the name: the next ">" closes its opening tag, so
    // the text up to </a> is the name. The same cut lets the loop move on.
    friends = friends.mid(friends.indexOf(marker) + 1);
    view.links.append({uid, ExtractBetween(friends, S(">"), S("</a>"))});
  }
  return view;
}

// Turns "owner,guest,room" into the fields of a stay request. The order of the list matters to the
// tests that falsify single fields by index: 0 is the token, 1 the room, 2 the guest, 3 the owner.
// Arguments that do not have exactly three parts, such as those of a page without a stay link,
// give an empty form.
QStringList StayForm(const QString& verify, const QString& args) {
  const QStringList parts = args.split(QLatin1Char(','));
  if (parts.size() != 3) return {};
  return {S("verify=") + verify, S("roomid=") + parts[2], S("tuid=") + parts[1], S("fuid=") + parts[0], S("status=0")};
}

// Reads the result code of a JSON reply. A missing reply, text that is no JSON object and an
// object without ret all give 1000, which no test expects, so they cannot pass for a success (0)
// or a refusal (below 0).
int Ret(const std::optional<QString>& reply) {
  const std::optional<QJsonObject> object = reply ? ParseJsonObject(*reply) : std::nullopt;
  const std::optional<QString> ret = object ? JsonText(*object, S("ret")) : std::nullopt;
  return ret ? ret->toInt() : 1000;
}

// A running demo site together with its house module and accounts. The constructor cannot report a
// failure, so a test has to assert ready() before it uses anything else.
class HouseSite {
 public:
  explicit HouseSite(DemoOptions options) : site_(options) {
    // Set before the start, so that the site runs on the fixed time from its first moment.
    site_.SetNow(kNow);
    started_ = site_.Start();
    house_ = site_.FindModule<HouseModule>();
    accounts_ = site_.Accounts();
  }

  // Shape dereferences the module pointer without a check; this is the check that must come first.
  bool ready() const { return started_ && house_; }
  DemoSite& site() { return site_; }
  const DemoAccount& account(int index) const { return accounts_.at(index); }

  // Runs f on the world and the house module inside WithWorld, the way tests reach the state of
  // the running site. The return type is plain auto, so a returned reference becomes a copy; a
  // returned pointer would still point into the world.
  template <class F>
  auto Shape(F&& f) {
    return site_.WithWorld([&](World& world) { return f(world, *house_); });
  }
  // Returns a copy, so a state taken before a request can be compared with one taken after it.
  HouseAccountState State(int index) {
    return Shape([&](World& world, HouseModule& house) { return *house.Account(world, account(index).uid); });
  }

  // Makes a new session for each call. A failed login is recorded with EXPECT because ASSERT
  // cannot be used in a function that returns a value; the session is returned either way.
  std::unique_ptr<SiteSession> LogIn(int index) {
    ClientSettings settings;
    settings.siteRoot = site_.root();
    auto session = std::make_unique<SiteSession>(settings);
    EXPECT_TRUE(session->Login(account(index).email, account(index).password));
    return session;
  }

 private:
  DemoSite site_;
  bool started_ = false;
  // Points to the module found in site_ and is not deleted here; null when the site has no such
  // module.
  HouseModule* house_ = nullptr;
  QVector<DemoAccount> accounts_;
};

// GoogleTest builds a new fixture for each test, so every test gets its own site and changes to
// the world do not carry over.
class HouseSiteTest : public ::testing::Test {
 protected:
  // Every account starts nowhere, so that no drawn guest takes a place a test counts on.
  void SetUp() override {
    ASSERT_TRUE(site_.ready());
    // The bound has to match the number of accounts in the options of site_ below.
    for (int i = 0; i < 4; ++i) LiveAt(i, QString(), QString(), 0);
  }

  // A direct-stay house of one room with the given places for owner uid.
  void GiveHouse(const QString& uid, int capacity, int strangers, bool roomPages = false, int rooms = 1) {
    // Replaces the rooms completely and numbers them from 1, which is why tests can name room "1".
    // Strangers fill places without being accounts: capacity 2 with 1 stranger leaves one place, 2
    // with 2 leaves none.
    site_.Shape([&](World& world, HouseModule& house) {
      DemoHouse* shaped = house.House(world, uid);
      shaped->roomPages = roomPages;
      shaped->rooms.clear();
      for (int i = 1; i <= rooms; ++i) shaped->rooms.append({QString::number(i), S("客房"), capacity, strangers});
    });
  }
  void LiveAt(int index, const QString& hostUid, const QString& roomId, int minutes) {
    // An empty host means living nowhere. The minutes say how long ago the stay began, so 60 puts
    // its start one hour before the site's clock.
    site_.Shape([&](World& world, HouseModule& house) {
      EXPECT_TRUE(house.LiveAt(world, site_.account(index).uid, hostUid, roomId, minutes));
    });
  }
  QString Uid(int index) const { return site_.account(index).uid; }

  // Seed 21, four accounts, pages in UTF-8.
  HouseSite site_{DemoOptions{21, 4, "utf-8"}};
};

TEST(HouseSitePage, CarriesEveryMarkerWhereverTheAccountLives) {
  enum class Place { Home, Friend, Person, Nowhere };
  struct Case {
    const char* what;
    Place place;
    int minutes;
    const char* stay;  // as the client reads it
  };
  // The two sources write short stays differently: 35 minutes are 35分 on the own page but 0小时35分
  // in a host's house. Hours are not turned into days, so 24 * 60 + 1 minutes read 24小时1分. For
  // nowhere the 500 minutes must have no effect.
  const Case cases[] = {
      {"at home for hours", Place::Home, 135, "2小时15分"},
      {"at home under an hour", Place::Home, 35, "35分"},
      {"at home for a day", Place::Home, 24 * 60 + 1, "24小时1分"},
      {"at an account's house under an hour", Place::Friend, 35, "0小时35分"},
      {"at an account's house for hours", Place::Friend, 135, "2小时15分"},
      {"just moved in", Place::Friend, 0, "0小时0分"},
      {"at a person's house", Place::Person, 61, "1小时1分"},
      {"nowhere", Place::Nowhere, 500, "0"},
  };
  // The whole table runs in both encodings, because the Chinese markers are found only if site and
  // client agree on the page's charset.
  for (const char* charset : {"utf-8", "gbk"}) {
    HouseSite site(DemoOptions{5, 3, charset});
    ASSERT_TRUE(site.ready());
    const DemoAccount& me = site.account(0);
    const DemoAccount& friendAccount = site.account(2);
    const QString person = site.Shape([](World& world, HouseModule& house) { return house.People(world).first(); });
    site.Shape([&](World& world, HouseModule& house) { house.Account(world, me.uid)->cash = 1234; });
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(charset) + ": " + c.what);
      const QString host = c.place == Place::Home     ? me.uid
                           : c.place == Place::Friend ? friendAccount.uid
                           : c.place == Place::Person ? person
                                                      : QString();
      // Moves the account into the host's first room, whatever its id is, or out of any house when
      // the host is empty.
      const QString hostName = site.Shape([&](World& world, HouseModule& house) {
        const DemoHouse* hostHouse = host.isEmpty() ? nullptr : house.House(world, host);
        EXPECT_TRUE(house.LiveAt(world, me.uid, host, hostHouse ? hostHouse->rooms.first().id : QString(), c.minutes));
        return house.NameOf(world, host);
      });
      const auto session = site.LogIn(0);
      const HouseView view = ReadHouse(*session);

      EXPECT_EQ(view.verify, site.State(0).verify);
      EXPECT_EQ(view.uid, me.uid);
      EXPECT_EQ(view.name, me.name);
      EXPECT_EQ(view.cash, S("1234"));
      EXPECT_EQ(view.stay, S(c.stay));
      EXPECT_EQ(view.hostUid, c.place == Place::Nowhere ? S("0") : host);
      EXPECT_EQ(view.hostName, c.place == Place::Nowhere ? QString() : hostName);
      // The homeless text must show in exactly that case; it does not contain the marker ReadHouse
      // tests first, which is how the two are told apart.
      EXPECT_EQ(view.page.contains(S("我目前露宿街头")), c.place == Place::Nowhere);
      // The entry page shows the game is installed.
      EXPECT_TRUE(view.page.contains(site.site().root() + S("/!house/index.php?_lgmode=pri")));
      // Asserted because first() must not be called on an empty list.
      ASSERT_FALSE(view.links.isEmpty());
      EXPECT_EQ(view.links.first(), qMakePair(me.uid, me.name));
    }
    // A cash text takes the place of the number on the page, so the 1234 set above no longer
    // shows.
    site.Shape([&](World& world, HouseModule& house) { house.Account(world, me.uid)->cashText = S("一千"); });
    EXPECT_EQ(ReadHouse(*site.LogIn(0)).cash, S("一千"));
  }
}

// The set text changes only what is shown. The first case shows 35 minutes, yet the move is
// accepted because the account has really lived there for 300.
TEST_F(HouseSiteTest, AStayTextSetForATestIsShownExactlyUntilTheAccountMoves) {
  const QString longText = S("很久很久很久很久很久很久很久很久很久很久");  // 20 characters
  struct Case {
    const char* what;
    bool home;
    QString text;
  };
  const Case cases[] = {
      {"at home", true, S("0小时35分")},
      {"at a friend's", false, S("2小时15分")},
      {"twenty characters", false, longText},
      {"no number", true, S("几小时5分")},
  };
  GiveHouse(Uid(1), 3, 0);
  GiveHouse(Uid(2), 3, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Also brings the account back from the house the previous case moved it to, with a stay long
    // enough to leave again.
    LiveAt(0, c.home ? Uid(0) : Uid(1), S("1"), 300);
    site_.Shape([&](World& world, HouseModule& house) { house.SetStayText(world, Uid(0), c.text); });
    const auto session = site_.LogIn(0);
    HouseView view = ReadHouse(*session);
    EXPECT_EQ(view.stay, c.text);

    const QString house = session->Get(S("/~house/index.php?_lgmode=pri&fuid=") + Uid(2)).value_or(QString());
    EXPECT_EQ(Ret(session->PostForm(S("/house/stayhouse.php"), StayForm(view.verify, StayArgs(house)))), 0);
    view = ReadHouse(*session);
    EXPECT_EQ(view.hostUid, Uid(2));
    // The set text is gone after the move and the real length, zero minutes, is shown again.
    EXPECT_EQ(view.stay, S("0小时0分"));
  }
}

// The friends are set in an order that is neither sorted nor grouped by kind, to show that the
// page keeps it.
TEST_F(HouseSiteTest, FriendListLinksEveryFriendOnceAfterTheOwnUid) {
  const QString person = site_.Shape([](World& world, HouseModule& house) { return house.People(world).first(); });
  const QStringList friends{Uid(3), person, Uid(1)};
  site_.Shape([&](World& world, HouseModule& house) { house.Account(world, Uid(0))->friends = friends; });
  const auto session = site_.LogIn(0);
  const HouseView view = ReadHouse(*session);
  const QString personName = site_.Shape([&](World& world, HouseModule& house) { return house.NameOf(world, person); });
  const Links expected{{Uid(0), site_.account(0).name},
                       {Uid(3), site_.account(3).name},
                       {person, personName},
                       {Uid(1), site_.account(1).name}};
  EXPECT_EQ(view.links, expected);

  // With no friends left, the own link must still be there.
  site_.Shape([&](World& world, HouseModule& house) { house.Account(world, Uid(0))->friends.clear(); });
  EXPECT_EQ(ReadHouse(*session).links, (Links{{Uid(0), site_.account(0).name}}));
}

TEST_F(HouseSiteTest, FriendHousesOfferTheStayDirectlyOrOnEachRoomWithAFreePlace) {
  const QString person = site_.Shape([](World& world, HouseModule& house) { return house.People(world).first(); });
  // One free place in the first house, none in the second.
  GiveHouse(Uid(1), 2, 1);
  GiveHouse(Uid(2), 2, 2);
  site_.Shape([&](World& world, HouseModule& house) {
    DemoHouse* rooms = house.House(world, person);
    rooms->roomPages = true;
    // Room 1 has two free places, room 2 none, and room 3 one, which the next line fills.
    rooms->rooms = {{S("1"), S("主卧"), 2, 0}, {S("2"), S("次卧"), 1, 1}, {S("3"), S("客房"), 3, 2}};
    EXPECT_TRUE(house.LiveAt(world, Uid(3), person, S("3"), 10));  // the third room is full now
    house.Account(world, Uid(0))->friends = {Uid(1), Uid(2), person};
  });
  const auto session = site_.LogIn(0);
  const auto page = [&session](const QString& target) { return session->Get(target).value_or(QString()); };
  const QString houseOf = S("/~house/index.php?_lgmode=pri&fuid=");

  const QString direct = page(houseOf + Uid(1));
  // The link names the owner, then the guest, then the room.
  EXPECT_EQ(StayArgs(direct), Uid(1) + S(",") + Uid(0) + S(",1"));
  EXPECT_TRUE(RoomIds(direct, Uid(1)).isEmpty());

  const QString full = page(houseOf + Uid(2));
  EXPECT_FALSE(full.contains(S("stayhouse(")));
  EXPECT_TRUE(RoomIds(full, Uid(2)).isEmpty());

  const QString withRooms = page(houseOf + person);
  EXPECT_FALSE(withRooms.contains(S("stayhouse(")));
  // The other guests are listed with how long they live there.
  EXPECT_TRUE(withRooms.contains(S("class=\"sl\">") + site_.account(3).name + S("</a><br>已住0小时10分</div>")));
  // Full rooms are linked too; whether there is a place shows only on the room's own page.
  ASSERT_EQ(RoomIds(withRooms, person), (QStringList{S("1"), S("2"), S("3")}));
  const QStringList offered{StayArgs(page(S("/~house/index.php?fuid=") + person + S("&roomid=1"))),
                            StayArgs(page(S("/~house/index.php?fuid=") + person + S("&roomid=2"))),
                            StayArgs(page(S("/~house/index.php?fuid=") + person + S("&roomid=3")))};
  EXPECT_EQ(offered, (QStringList{person + S(",") + Uid(0) + S(",1"), QString(), QString()}));

  // No stay in the own house, nor in the room the account lives in.
  EXPECT_FALSE(page(houseOf + Uid(0)).contains(S("stayhouse(")));
  // Room 1 has two places and the account takes one, so a place is still free: the link is missing
  // because the account lives there, not because the room is full.
  LiveAt(0, person, S("1"), 120);
  EXPECT_TRUE(StayArgs(page(S("/~house/index.php?fuid=") + person + S("&roomid=1"))).isEmpty());
}

// Each row breaks one rule and expects that rule's code, so a reply also shows which check refused
// the stay. A refused stay must leave host and start time untouched.
TEST_F(HouseSiteTest, StayRequestsMoveOnlyAfterAnHourIntoAFriendsRoomWithAPlace) {
  const QString person = S("88880001");
  struct Case {
    const char* what;
    QString from;  // empty: nowhere; the own uid: at home
    int minutes;
    QString to;
    QString room;
    std::function<void(QStringList&)> alter;  // changes the form the page asked for
    int refusals;                             // stays refused on demand first
    int ret;
  };
  // These change a field by its position in the list StayForm builds.
  const auto wrongVerify = [](QStringList& form) { form[0] += S("x"); };
  const auto unknownRoom = [](QStringList& form) { form[1] = S("roomid=9"); };
  const auto otherUid = [this](QStringList& form) { form[2] = S("tuid=") + Uid(2); };
  const auto notAFriend = [this](QStringList& form) { form[3] = S("fuid=") + Uid(3); };
  // The hour is inclusive: 60 minutes pass, 59 give -6. The account in its own room finds that
  // room full, one stranger and itself in two places, and still expects -5, so that check has to
  // come before the one for free places.
  const Case cases[] = {
      {"from nowhere at once", QString(), 0, Uid(1), S("1"), {}, 0, 0},
      {"from home after an hour", Uid(0), 60, Uid(1), S("1"), {}, 0, 0},
      {"from home a minute short", Uid(0), 59, Uid(1), S("1"), {}, 0, -6},
      {"from a friend's after two hours", Uid(2), 120, person, S("1"), {}, 0, 0},
      {"from a friend's under an hour", Uid(2), 35, person, S("1"), {}, 0, -6},
      {"into a full room", QString(), 0, Uid(2), S("1"), {}, 0, -7},
      {"into the room it lives in", Uid(1), 120, Uid(1), S("1"), {}, 0, -5},
      {"with a wrong token", QString(), 0, Uid(1), S("1"), wrongVerify, 0, -1},
      {"for another account", QString(), 0, Uid(1), S("1"), otherUid, 0, -2},
      {"into a room that does not exist", QString(), 0, Uid(1), S("1"), unknownRoom, 0, -4},
      {"to someone who is no friend", QString(), 0, Uid(1), S("1"), notAFriend, 0, -3},
      {"refused on demand", QString(), 0, Uid(1), S("1"), {}, 1, -9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GiveHouse(Uid(0), 2, 0);
    GiveHouse(Uid(1), 2, 1);
    GiveHouse(Uid(2), 2, 0);
    GiveHouse(Uid(3), 2, 0);
    site_.Shape([&](World& world, HouseModule& house) {
      house.AddPerson(world, person, S("小雪"), DemoHouse{{{S("1"), S("客房"), 1, 0}}, false, 20});
      // Account 3 is left out on purpose; it is the owner in the row about someone who is no
      // friend.
      house.Account(world, Uid(0))->friends = {Uid(1), Uid(2), person};
      house.LiveAt(world, Uid(0), c.from, S("1"), c.minutes);
      // The other accounts are moved out again for each row, as the row with the full room leaves
      // two of them in house 2.
      house.LiveAt(world, Uid(1), QString(), QString(), 0);
      house.LiveAt(world, Uid(2), QString(), QString(), 0);
      house.LiveAt(world, Uid(3), QString(), QString(), 0);
      // House 2 has two places and no strangers, so these two accounts fill it.
      if (c.ret == -7) {
        house.LiveAt(world, Uid(3), Uid(2), S("1"), 5);
        house.LiveAt(world, Uid(1), Uid(2), S("1"), 5);
      }
      house.RefuseNextStays(world, c.refusals);
    });
    const HouseAccountState before = site_.State(0);
    const auto session = site_.LogIn(0);
    // Built from the state and not from a page, since a page would not offer most of the stays
    // that are to be refused.
    QStringList form = StayForm(before.verify, c.to + S(",") + Uid(0) + S(",") + c.room);
    if (c.alter) c.alter(form);

    EXPECT_EQ(Ret(session->PostForm(S("/house/stayhouse.php"), form)), c.ret);
    const HouseAccountState after = site_.State(0);
    if (c.ret == 0) {
      EXPECT_EQ(after.hostUid, c.to);
      EXPECT_EQ(after.roomId, c.room);
      // The clock has not moved, so an accepted stay starts exactly at kNow.
      EXPECT_EQ(after.stayStart, kNow);
    } else {
      EXPECT_EQ(after.hostUid, before.hostUid);
      EXPECT_EQ(after.stayStart, before.stayStart);
    }
    if (c.refusals > 0) {
      // The same form works now: the refusal is used up, and the account still lives nowhere, so
      // it need not wait an hour.
      EXPECT_EQ(Ret(session->PostForm(S("/house/stayhouse.php"), form)), 0) << "only the next stay is refused";
    }
  }
}

TEST_F(HouseSiteTest, MovingOnPaysEveryFullHourLivedInAFriendsHouse) {
  struct Case {
    const char* what;
    bool home;
    int minutes;
    int hourlyPay;
    const char* cashAfter;
  };
  // Started hours are dropped: 135 minutes are two full hours, 2 * 25 = 50 on top of 1200; 119
  // minutes are one, which adds 30. Ten hours at home add nothing.
  const Case cases[] = {
      {"two full hours at 25", false, 135, 25, "1250"},
      {"one hour and 59 minutes at 30", false, 119, 30, "1230"},
      {"at home", true, 600, 25, "1200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GiveHouse(Uid(1), 2, 0);
    GiveHouse(Uid(2), 2, 0);
    site_.Shape([&](World& world, HouseModule& house) {
      // The rate belongs to the house the account leaves, not to the one it moves to.
      house.House(world, Uid(1))->hourlyPay = c.hourlyPay;
      house.Account(world, Uid(0))->cash = 1200;
      house.LiveAt(world, Uid(0), c.home ? Uid(0) : Uid(1), S("1"), c.minutes);
    });
    const auto session = site_.LogIn(0);
    const HouseView before = ReadHouse(*session);
    // The pay has not been added yet while the account still lives there; it comes with the move.
    EXPECT_EQ(before.cash, S("1200"));
    const QString house = session->Get(S("/~house/index.php?_lgmode=pri&fuid=") + Uid(2)).value_or(QString());
    EXPECT_EQ(Ret(session->PostForm(S("/house/stayhouse.php"), StayForm(before.verify, StayArgs(house)))), 0);
    EXPECT_EQ(ReadHouse(*session).cash, S(c.cashAfter));
  }
}

TEST_F(HouseSiteTest, JobListOffersTheFreePetsAndWorkPaysWhenTheJobEnds) {
  const QString jobList = S("/app/app.php?aid=1062&url=jobslist.php");
  const QString petMarker = S("<div class=\"l\"><input name=\"petid\" type=\"radio\" value=\"");
  // Takes a copy of the page and cuts it down link by link, as RoomIds does.
  const auto petsOffered = [&](QString page) {
    QStringList pets;
    while (page.contains(petMarker)) {
      pets.append(ExtractBetween(page, petMarker, S("\"")));
      page = page.mid(page.indexOf(petMarker) + 2);
    }
    return pets;
  };
  site_.Shape([&](World& world, HouseModule& house) {
    HouseAccountState* state = house.Account(world, Uid(0));
    state->cash = 100;
    state->pets = {{S("501"), S("小白"), 0, 0}, {S("502"), S("旺财"), 0, 0}, {S("503"), S("咪咪"), 0, 0}};
    house.Account(world, Uid(1))->pets.clear();
  });
  const auto session = site_.LogIn(0);
  QString page = session->Get(jobList).value_or(QString());
  // The job list gives the same token as the house page under another variable name.
  const QString token = ExtractBetween(page, S("g_verify = \""), S("\";"));
  EXPECT_EQ(token, site_.State(0).verify);
  EXPECT_EQ(petsOffered(page), (QStringList{S("501"), S("502"), S("503")}));

  const auto work = [&](const QString& verify, const QString& pet) {
    return Ret(session->PostForm(S("/house/dojob.php"), {S("verify=") + verify, S("petid=") + pet}));
  };
  // The codes are those of dojob.php and differ from the ones for stays. The first call names a
  // pet that is sent to work two lines later with success, which shows that a wrong token starts
  // no job.
  EXPECT_EQ(work(token + S("x"), S("503")), -1);
  EXPECT_EQ(work(token, S("999")), -2);
  EXPECT_EQ(work(token, S("503")), 0);
  EXPECT_EQ(work(token, S("503")), -3);  // already at work
  page = session->Get(jobList).value_or(QString());
  EXPECT_EQ(petsOffered(page), (QStringList{S("501"), S("502")}));
  EXPECT_TRUE(page.contains(S("咪咪：打工中，还要2小时0分")));

  // The first job takes two hours and pays 30 when it ends.
  site_.site().Advance(2 * 3600 - 1);
  // One second before the two hours are over nothing is paid yet.
  EXPECT_EQ(ReadHouse(*session).cash, S("100"));
  // The job ends exactly at two hours: 100 + 30 = 130, and the pet is offered again.
  site_.site().Advance(1);
  EXPECT_EQ(ReadHouse(*session).cash, S("130"));
  EXPECT_EQ(petsOffered(session->Get(jobList).value_or(QString())), (QStringList{S("501"), S("502"), S("503")}));

  const auto other = site_.LogIn(1);
  EXPECT_TRUE(petsOffered(other->Get(jobList).value_or(QString())).isEmpty());
}

TEST_F(HouseSiteTest, PagesAndRequestsWantASession) {
  ClientSettings settings;
  settings.siteRoot = site_.site().root();
  SiteSession session(settings);
  // From nowhere a stay needs no hour of waiting, so the missing login is what has to stop the
  // request below.
  LiveAt(0, QString(), QString(), 0);
  for (const QString& target : {S("/house/friendlist.php"), S("/~house/index.php?_lgmode=pri&fuid=") + Uid(1),
                                S("/!house/index.php?_lgmode=pri"), S("/app/app.php?aid=1062&url=jobslist.php")}) {
    SCOPED_TRACE(target.toStdString());
    // The client follows the redirect, so a body does come back; that the page was refused shows
    // only in the final address, the site's root.
    ASSERT_TRUE(session.Get(target).has_value());
    EXPECT_EQ(session.FinalAddress(), settings.siteRoot + S("/"));
  }
  const HouseAccountState state = site_.State(0);
  // The token and the arguments are right, taken from the state instead of a page.
  session.PostForm(S("/house/stayhouse.php"), StayForm(state.verify, Uid(1) + S(",") + Uid(0) + S(",1")));
  EXPECT_EQ(session.FinalAddress(), settings.siteRoot + S("/"));
  EXPECT_TRUE(site_.State(0).hostUid.isEmpty());
}

TEST_F(HouseSiteTest, AnAccountWithoutTheGameInstallsItThroughTheEntryPage) {
  const AppEntry house{S("/app/app.php?aid=1062&"), true, S("/!house/index.php?_lgmode=pri"),
                       S("/app/install.php?aid=1062&isinstall=1")};
  const auto session = site_.LogIn(1);  // the second demo account has no application
  // Without the game the entry address yields no token, so the view stays empty there.
  EXPECT_TRUE(ReadHouse(*session).verify.isEmpty());
  // Forgets the login and the page read above, so that only the requests of EnterApp are counted.
  site_.site().ClearRequests();
  session->EnterApp(house);
  const QVector<DemoRequest> requests = site_.site().Requests();
  ASSERT_EQ(requests.size(), 3);  // the entry page, the install request and its redirect to the entry
  EXPECT_EQ(requests[1].target, house.installPath);
  EXPECT_EQ(ReadHouse(*session).uid, Uid(1));

  site_.site().ClearRequests();
  session->EnterApp(house);
  // Once installed, the entry page is enough and no install request follows.
  EXPECT_EQ(site_.site().Requests().size(), 1);
}

// Joins what an account sees: its page, the name and house of each link including its own, and the
// job list. The root address is replaced because two running sites have different ones, which
// would make equal worlds look different.
QString Replayed(HouseSite& site, int index) {
  const auto session = site.LogIn(index);
  const HouseView view = ReadHouse(*session);
  QString pages = view.page;
  for (const auto& [uid, name] : view.links) {
    pages += name + session->Get(S("/~house/index.php?_lgmode=pri&fuid=") + uid).value_or(QString());
  }
  pages += session->Get(S("/app/app.php?aid=1062&url=jobslist.php")).value_or(QString());
  return pages.replace(site.site().root(), S("ROOT"));
}

TEST(HouseSiteWorld, TheSameSeedGivesTheSameHouses) {
  HouseSite first(DemoOptions{7, 6, "utf-8"});
  HouseSite again(DemoOptions{7, 6, "utf-8"});
  ASSERT_TRUE(first.ready() && again.ready());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Replayed(first, i), Replayed(again, i)) << "account " << i;
}

// What a drawn world must offer a house run: moves to make, moves the client
// must hold back for the hour, full rooms, both kinds of houses.
TEST(HouseSiteWorld, EverySeedGivesMovesRefusalsAndFullRooms) {
  struct Case {
    quint32 seed;
    int accounts;
  };
  // Three seeds with many accounts, and one small world for which the rarer situations are not
  // required.
  const Case cases[] = {{1, 30}, {2, 30}, {3, 30}, {1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.accounts << " accounts");
    HouseSite site(DemoOptions{c.seed, c.accounts, "utf-8"});
    ASSERT_TRUE(site.ready());
    site.Shape([&](World& world, HouseModule& house) {
      QSet<QString> accountUids;
      for (const DemoAccount& account : world.accounts()) accountUids.insert(account.uid);
      const QStringList people = house.People(world);
      EXPECT_GE(people.size(), 3);
      int home = 0, friendHouse = 0, nowhere = 0, underAnHour = 0, fullRooms = 0, roomPages = 0, withPets = 0;
      for (const DemoAccount& account : world.accounts()) {
        const HouseAccountState* state = house.Account(world, account.uid);
        // ASSERT returns from the lambda only, so the loop goes on with the next case.
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->verify.startsWith(account.uid + S("_")));
        QSet<QString> friendAccounts;
        for (const QString& friendUid : state->friends) {
          EXPECT_NE(house.House(world, friendUid), nullptr);
          EXPECT_FALSE(house.NameOf(world, friendUid).isEmpty());
          EXPECT_TRUE(accountUids.contains(friendUid) || people.contains(friendUid));
          if (accountUids.contains(friendUid)) friendAccounts.insert(friendUid);
        }
        // Each account must be a friend of all the others, hence one less than the number of
        // accounts; people who are no accounts are not counted here.
        EXPECT_EQ(friendAccounts.size(), c.accounts - 1);
        if (state->hostUid.isEmpty()) {
          ++nowhere;
        } else {
          state->hostUid == account.uid ? ++home : ++friendHouse;
          EXPECT_TRUE(state->hostUid == account.uid || state->friends.contains(state->hostUid));
          EXPECT_LT(state->stayStart, kNow);
          // Counts stays at home as well as with friends; each of them is too short to move on.
          underAnHour += kNow - state->stayStart < 3600 ? 1 : 0;
        }
        withPets += state->pets.isEmpty() ? 0 : 1;
      }
      // Houses belong to accounts and to the other people alike, so both are checked for overfull
      // rooms.
      QStringList owners = people;
      for (const DemoAccount& account : world.accounts()) owners.append(account.uid);
      for (const QString& owner : owners) {
        const DemoHouse* ownerHouse = house.House(world, owner);
        ASSERT_NE(ownerHouse, nullptr);
        roomPages += ownerHouse->roomPages ? 1 : 0;
        for (const HouseRoom& room : ownerHouse->rooms) {
          const int guests = house.Guests(world, owner, room.id);
          EXPECT_LE(guests, room.capacity);
          fullRooms += guests == room.capacity ? 1 : 0;
        }
      }
      EXPECT_GT(home, 0);
      EXPECT_GT(friendHouse, 0);
      EXPECT_GT(fullRooms, 0);
      EXPECT_GT(roomPages, 0);
      // Together with the line above: at least one house with room pages and at least one without.
      EXPECT_LT(roomPages, owners.size());
      EXPECT_GT(withPets, 0);
      // With five accounts a draw may well leave nobody homeless or newly moved in, so this is
      // asked of the large worlds only.
      if (c.accounts >= 30) {
        EXPECT_GT(nowhere, 0);
        EXPECT_GT(underAnHour, 0);
      }
    });
  }
}

}  // namespace
}  // namespace vantuo::demo
