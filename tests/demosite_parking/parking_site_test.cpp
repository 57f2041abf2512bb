// The demo site's parking game as a client meets it: real HTTP on 127.0.0.1
// through the program's own SiteSession and page helpers.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <memory>

#include "demosite/demo_site.h"
#include "demosite/parking_game.h"
#include "session/page_script.h"
#include "session/scraping.h"
#include "session/site_session.h"
#include "support/test_client.h"

namespace vantuo::demo {
namespace {

namespace err = parking_errno;

// The demo clock is set to this value before the world is seeded, so each expected ctime and
// profit below can be written as kNow minus a number of seconds.
constexpr qint64 kNow = 1700000000;
// ComputeAccToken gets this text as the marker that ends the script it reads, so the acc token
// depends on the page still holding it.
const QString kEndMarker = QStringLiteral("function _bodyonload()");

// Names in this test are Chinese literals in plain char strings. They must go through fromUtf8,
// because comparing them as Latin-1 would give other characters.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The home page as a client reads it.
struct Home {
  QString page;
  // Empty when the page lacks the g_verify marker, which is how the tests recognise an unreadable
  // page.
  QString verify;
  // Holds a found flag beside the token. Check the flag first, since a page without the script has
  // no usable token.
  AccToken acc;
  QJsonObject data;      // "v_userdata = " ... "};" + "}", strictly parsed
  QString friendsText;   // "var v_frienddata = " ... "];"
  QJsonArray friends;    // the same, strictly parsed
};

// Makes one GET and cuts every field out of that one page. Each readable page replaces the
// account's tokens, so a test that calls this twice must post with the later Home. A failed GET
// gives an empty page and so empty fields, not an error.
Home ReadHome(SiteSession& session) {
  Home home;
  home.page = session.Get(QStringLiteral("/app/app.php?aid=1040&") + MakeCacheBuster()).value_or(QString());
  home.verify = ExtractBetween(home.page, QStringLiteral("g_verify = \""), QStringLiteral("\";"));
  home.acc = ComputeAccToken(home.page, kEndMarker);
  // The cut stops before "};", so the closing brace has to be put back before parsing. If the
  // marker is missing, the text is a lone "}", which does not parse and leaves data as an empty
  // object.
  const QString data = ExtractBetween(home.page, QStringLiteral("v_userdata = "), QStringLiteral("};")) + QLatin1Char('}');
  home.data = QJsonDocument::fromJson(data.toUtf8()).object();
  home.friendsText = ExtractBetween(home.page, QStringLiteral("var v_frienddata = "), QStringLiteral("];"));
  // The closing bracket is added for the parser only. friendsText stays without it, because the
  // text walk in the home page test goes on until no further object is found.
  home.friends = QJsonDocument::fromJson((home.friendsText + QLatin1Char(']')).toUtf8()).array();
  return home;
}

// The number a client cuts out of a park or ticket reply, after checking the
// reply is a JSON object.
int Errno(const std::optional<QString>& reply) {
  // -100 means there was no reply or it was not a JSON object. -200 below means it was an object,
  // but no plain number could be cut out after "errno":. A quoted "0" also ends as -200, because
  // the quotes stay in the cut.
  if (!reply || !QJsonDocument::fromJson(reply->toUtf8()).isObject()) return -100;
  bool ok = false;
  const int error = ExtractBetween(*reply, QStringLiteral("\"errno\":"), QStringLiteral(",")).toInt(&ok);
  return ok ? error : -200;
}

// A missing or broken reply becomes an empty object, whose fields read as 0 or an empty string.
// Check Errno first when the expected value is itself 0.
QJsonObject ReplyObject(const std::optional<QString>& reply) {
  return QJsonDocument::fromJson(reply.value_or(QString()).toUtf8()).object();
}

// The form the parking game posts to move a car, in the order it sends it.
struct ParkForm {
  // All fields are text, even the numeric ones, so that a refusal case can put in values such as
  // "x". FormFor fills them by position, so changing their order here means changing it there.
  QString verify, parkUid, parkid, carid, neighbor, acc;
  // The order of the lines is part of the contract: ParkMovesTheCarAndPaysWhatItEarned compares
  // the posted body byte for byte.
  QStringList Lines() const {
    return {QStringLiteral("verify=") + verify, QStringLiteral("park_uid=") + parkUid,
            QStringLiteral("parkid=") + parkid, QStringLiteral("carid=") + carid,
            QStringLiteral("neighbor=") + neighbor, QStringLiteral("acc=") + acc,
            QStringLiteral("first_fee_parking=0"), QStringLiteral("_=")};
  }
};

// TicketRefusals changes these lines by index: 0 is verify and 2 is acc. Keep those places when
// adding a line.
QStringList TicketLines(const QString& verify, const QString& parkid, const QString& acc) {
  return {QStringLiteral("verify=") + verify, QStringLiteral("parkid=") + parkid, QStringLiteral("acc=") + acc,
          QStringLiteral("_=")};
}

// The flag picks the endpoint and is not checked against puid, so FriendLots can ask for an
// ordinary friend at the neighbour endpoint and the other way round.
QString FriendLotTarget(bool neighbor, const QString& verify, const QString& puid) {
  return (neighbor ? QStringLiteral("/parking/neighbor.php") : QStringLiteral("/parking/user.php")) +
         QStringLiteral("?verify=") + verify + QStringLiteral("&puid=") + puid + QStringLiteral("&_=");
}

// Every element of a list a client walks as text: flat objects only.
void ExpectFlat(const QJsonArray& list, const QStringList& keys, const char* what) {
  // ASSERT_TRUE leaves this helper only, not the calling test. The caller goes on, so tests that
  // index into the list check its size themselves.
  for (const QJsonValue& element : list) {
    ASSERT_TRUE(element.isObject()) << what;
    const QJsonObject object = element.toObject();
    for (const QString& key : keys) EXPECT_TRUE(object.contains(key)) << what << " lacks " << key.toStdString();
    // A nested object or array would put further braces or brackets inside an element, and a
    // client that cuts elements out as text relies on there being none.
    for (const QJsonValue& value : object) EXPECT_FALSE(value.isObject() || value.isArray()) << what;
  }
}

// A site with a fixed clock, its seeded parking world anchored at that
// clock, and the parking game installed for every account.
class ParkingSiteTest : public ::testing::Test {
 public:  // the table rows of the tests shape the world through these
  // The defaults are seed 5, four accounts and UTF-8 pages. The tests use accounts 0 to 2, the
  // last as someone who is no friend in the scene, so at least three accounts are needed.
  explicit ParkingSiteTest(DemoOptions options = {5, 4, "utf-8"}) : site_(options) {}

  // The order matters: the clock is set before Reset, so that the seeded world is anchored at
  // kNow, and the game is installed for the accounts before the site starts serving.
  void SetUp() override {
    module_ = site_.FindModule<ParkingModule>();
    ASSERT_NE(module_, nullptr);
    site_.SetNow(kNow);
    site_.WithWorld([this](World& world) {
      module_->Reset(world);
      for (DemoAccount& account : world.accounts()) account.installedApps.insert(apps::kParking);
    });
    ASSERT_TRUE(site_.Start());
    // A copy taken after start. Tests read uids, names and logins from it without going through
    // WithWorld.
    accounts_ = site_.Accounts();
  }

  std::unique_ptr<SiteSession> LoggedIn(int account) {
    auto session = std::make_unique<SiteSession>(TestClient(site_.root()));
    EXPECT_TRUE(session->Login(accounts_[account].email, accounts_[account].password));
    return session;
  }

  // Runs f on the parking world inside WithWorld, the same way in that the site's own state is
  // changed through. The plain auto return type drops references, so f's result comes back as a
  // value.
  template <class F>
  auto Shape(F f) {
    return site_.WithWorld([this, &f](World& world) { return f(module_->parking(), world); });
  }

  // Returns a copy, so a cash amount read before a request does not move with the world. The uid
  // must be a known player, as the pointer is dereferenced without a check.
  ParkingPlayer Player(const QString& uid) {
    return Shape([&uid](ParkingWorld& parking, World&) { return *parking.FindPlayer(uid); });
  }
  // A copy as well, which lets ParkRefusals compare the car before and after a request. An unknown
  // carid gives nullopt.
  std::optional<ParkingCar> Car(const QString& carid) {
    return Shape([&carid](ParkingWorld& parking, World&) -> std::optional<ParkingCar> {
      const ParkingCar* car = parking.FindCar(carid);
      return car ? std::optional<ParkingCar>(*car) : std::nullopt;
    });
  }

  // A small world around account 0 ("me"): no cars but the one given, an
  // empty lot of four spaces (the last reserved), and two friends with empty
  // lots: account 1, an ordinary friend, and a neighbour who is no account.
  struct Scene {
    QString me, buddy, neighbor;
    // Parkids in lot order. The reserved space is mine[3] in the own lot and buddys[2] in the
    // friend's, while the neighbour's lot has none.
    QVector<qint64> mine, buddys, neighbors;
    QString carid;
  };
  // carSecondsAgo sets the car's ctime, which decides both its earnings and whether it may move
  // yet. Tests that loop over cases call this again in the same world, so it takes new parkids and
  // replaces the lots and the friends each time.
  Scene MakeScene(qint64 carSecondsAgo = 3600, bool parkedAtNeighbor = true) {
    return Shape([&](ParkingWorld& parking, World&) {
      Scene scene;
      scene.me = accounts_[0].uid;
      scene.buddy = accounts_[1].uid;
      scene.neighbor = QStringLiteral("900000001");
      scene.mine = {parking.NewParkid(), parking.NewParkid(), parking.NewParkid(), parking.NewParkid(true)};
      scene.buddys = {parking.NewParkid(), parking.NewParkid(), parking.NewParkid(true), parking.NewParkid()};
      scene.neighbors = {parking.NewParkid(), parking.NewParkid(), parking.NewParkid(), parking.NewParkid()};
      // The seeded cars of account 0 go first, so the scene's car is the sole entry in its car
      // list and tests can read it at index 0.
      parking.RemoveCarsOf(scene.me);
      parking.SetLot(scene.me, scene.mine);
      parking.SetLot(scene.buddy, scene.buddys);
      // The 800 comes back on the home page as the neighbour's scenemoney.
      parking.AddPlayer({scene.neighbor, S("邻居甲"), 0, 800, scene.neighbors, {}});
      // The flag in each pair marks a neighbour. The order is kept on the home page, where the
      // tests expect the friend at index 0 and the neighbour at 1.
      parking.SetFriends(scene.me, {{scene.buddy, false}, {scene.neighbor, true}});
      // The carid is left blank because AddCar returns it. The 7 is the money earned per minute
      // that the expected sums use, and 16711680 is the colour number looked for in the logo's
      // file name.
      ParkingCar car{{}, scene.me, S("奥迪A6L"), CarLogo(QStringLiteral("audi_a6l"), 16711680), 7, {}, 0,
                     kNow - carSecondsAgo};
      // Without this step parkUid stays empty and parkid 0, so the car stands nowhere, though it
      // still has a ctime.
      if (parkedAtNeighbor) {
        car.parkUid = scene.neighbor;
        car.parkid = scene.neighbors[0];
      }
      scene.carid = parking.AddCar(car);
      return scene;
    });
  }

  // A car of someone who is no account, standing in lot at parkid.
  QString Visitor(const QString& lot, qint64 parkid, qint64 secondsAgo, qint64 moneyMinute = 4) {
    // Returns the new car's carid. Parking it goes straight into the world and skips the rules of
    // the HTTP endpoints, so a visitor can stand even in a reserved space.
    return Shape([&](ParkingWorld& parking, World&) {
      // The owner is added once per world. Further calls give the same player another car.
      if (!parking.FindPlayer(QStringLiteral("900000002"))) {
        parking.AddPlayer({QStringLiteral("900000002"), S("路人乙"), 0, 100, {}, {}});
      }
      return parking.AddCar({{}, QStringLiteral("900000002"), S("奇瑞QQ"), CarLogo(QStringLiteral("chery_qq"), 255),
                             moneyMinute, lot, parkid, kNow - secondsAgo});
    });
  }

  // Builds a form that is right in every field for the given space, so a test can spoil one field
  // and know which one caused the refusal. The target is the ordinary friend unless atNeighbor is
  // set.
  ParkForm FormFor(const Home& home, const Scene& scene, qint64 parkid, bool atNeighbor = false) {
    return {home.verify, atNeighbor ? scene.neighbor : scene.buddy, QString::number(parkid), scene.carid,
            atNeighbor ? QStringLiteral("1") : QStringLiteral("0"), home.acc.token};
  }

  DemoSite site_;
  // Null until SetUp finds the module in site_.
  ParkingModule* module_ = nullptr;
  QVector<DemoAccount> accounts_;
};

TEST(ParkingHomePage, HoldsTheFourPiecesInTheFormsClientsCut) {
  struct Case {
    quint32 seed;
    int accounts;
    QByteArray charset;
  };
  const Case cases[] = {{1, 5, "utf-8"}, {2, 3, "gbk"}, {3, 8, "utf-8"}};
  for (const Case& c : cases) {
    DemoSite site(DemoOptions{c.seed, c.accounts, c.charset});
    ParkingModule* module = site.FindModule<ParkingModule>();
    ASSERT_NE(module, nullptr);
    site.WithWorld([](World& world) {
      for (DemoAccount& account : world.accounts()) account.installedApps.insert(apps::kParking);
    });
    ASSERT_TRUE(site.Start());
    bool fullAsText = false;
    bool fullAsNumber = false;
    bool reservedSeen = false;
    for (const DemoAccount& account : site.Accounts()) {
      SCOPED_TRACE(testing::Message() << "seed " << c.seed << " " << c.charset.constData() << " "
                                      << account.email.toStdString());
      SiteSession session(TestClient(site.root()));
      ASSERT_TRUE(session.Login(account.email, account.password));
      const Home home = ReadHome(session);
      const ParkingModule::PageTokens tokens =
          site.WithWorld([module, &account](World&) { return module->TokensOf(account.uid); });

      EXPECT_TRUE(home.page.contains(site.root() + QStringLiteral("/!parking/index.php")));
      EXPECT_FALSE(home.verify.isEmpty());
      EXPECT_EQ(home.verify, tokens.verify);
      ASSERT_TRUE(home.acc.found);
      EXPECT_EQ(home.acc.token, tokens.acc);
      EXPECT_FALSE(tokens.acc.isEmpty());

      // The user data ends at the first "};" after its marker, and there only.
      ASSERT_FALSE(home.data.isEmpty());
      const QString dataText = ExtractBetween(home.page, QStringLiteral("v_userdata = "), QStringLiteral("};")) +
                               QLatin1Char('}');
      EXPECT_TRUE(home.page.contains(QStringLiteral("v_userdata = ") + dataText + QLatin1Char(';')));
      const QJsonObject user = home.data.value(QStringLiteral("user")).toObject();
      EXPECT_EQ(user.value(QStringLiteral("uid")).toString(), account.uid);
      EXPECT_EQ(user.value(QStringLiteral("real_name")).toString(), account.name);
      EXPECT_TRUE(user.value(QStringLiteral("cash")).isDouble());
      const QJsonArray cars = home.data.value(QStringLiteral("car")).toArray();
      EXPECT_GE(cars.size(), 1);
      ExpectFlat(cars,
                 {QStringLiteral("carid"), QStringLiteral("car_name"), QStringLiteral("park_uid"),
                  QStringLiteral("parkid"), QStringLiteral("ctime"), QStringLiteral("park_real_name"),
                  QStringLiteral("neighbor"), QStringLiteral("car_logo_flash"), QStringLiteral("park_profit"),
                  QStringLiteral("park_moneyminute")},
                 "car");
      const QJsonArray lot = home.data.value(QStringLiteral("parking")).toArray();
      EXPECT_EQ(lot.size(), 4);
      ExpectFlat(lot,
                 {QStringLiteral("parkid"), QStringLiteral("car_uid"), QStringLiteral("car_real_name"),
                  QStringLiteral("ctime"), QStringLiteral("car_name"), QStringLiteral("car_logo_flash"),
                  QStringLiteral("car_profit")},
                 "parking");
      for (const QJsonValue& space : lot) {
        reservedSeen = reservedSeen || IsReservedSpace(space[QStringLiteral("parkid")].toInteger());
      }

      // The friends, walked as text the way the client walks them.
      ASSERT_EQ(home.friends.size(), c.accounts - 1 + 3);
      ExpectFlat(home.friends,
                 {QStringLiteral("uid"), QStringLiteral("real_name"), QStringLiteral("full"),
                  QStringLiteral("neighbor"), QStringLiteral("scenemoney")},
                 "friend");
      QString rest = home.friendsText;
      qsizetype walked = 0;
      while (const std::optional<FlatObject> element = TakeNextFlatObject(rest)) {
        ASSERT_LT(walked, home.friends.size());
        ASSERT_TRUE(element->object.has_value());
        EXPECT_EQ(QJsonValue(*element->object), home.friends[walked]);
        const QString raw = element->text;
        const QString neighbor = ExtractBetween(raw, QStringLiteral("\"neighbor\":"), QStringLiteral(","));
        EXPECT_TRUE(neighbor == QLatin1String("0") || neighbor == QLatin1String("1")) << raw.toStdString();
        const bool quoted = raw.contains(QStringLiteral("\"full\":\""));
        const QString full = quoted ? ExtractBetween(raw, QStringLiteral("\"full\":\""), QStringLiteral("\","))
                                    : ExtractBetween(raw, QStringLiteral("\"full\":"), QStringLiteral(","));
        EXPECT_TRUE(full == QLatin1String("0") || full == QLatin1String("1")) << raw.toStdString();
        (quoted ? fullAsText : fullAsNumber) = true;
        ++walked;
      }
      EXPECT_EQ(walked, home.friends.size());
    }
    EXPECT_TRUE(fullAsText);
    EXPECT_TRUE(fullAsNumber);
    EXPECT_TRUE(reservedSeen);
  }
}

TEST_F(ParkingSiteTest, HomePageShowsCarsLotAndFriendsAsTheWorldHasThem) {
  // 20 minutes 30 seconds, to show that a started minute does not count: 1230 s gives 20 full
  // minutes, so 20 * 7 = 140 below.
  const Scene scene = MakeScene(20 * 60 + 30);
  const QString visitor = Visitor(scene.me, scene.mine[1], 45);
  // The ordinary friend's lot: every space taken but the reserved one, so it is full.
  for (const int k : {0, 1, 3}) Visitor(scene.buddy, scene.buddys[k], 600);
  auto session = LoggedIn(0);
  const Home home = ReadHome(*session);

  const QJsonArray cars = home.data[QStringLiteral("car")].toArray();
  ASSERT_EQ(cars.size(), 1);
  const QJsonObject car = cars[0].toObject();
  EXPECT_EQ(car[QStringLiteral("carid")].toString(), scene.carid);
  EXPECT_EQ(car[QStringLiteral("car_name")].toString(), S("奥迪A6L"));
  EXPECT_EQ(car[QStringLiteral("park_uid")].toString(), scene.neighbor);
  EXPECT_EQ(car[QStringLiteral("parkid")].toInteger(), scene.neighbors[0]);
  // ctime is text for a car but a number for a space of the lot, where it is read with toInteger
  // below. A client must expect both forms.
  EXPECT_EQ(car[QStringLiteral("ctime")].toString(), QString::number(kNow - 20 * 60 - 30));
  EXPECT_EQ(car[QStringLiteral("park_real_name")].toString(), S("邻居甲"));
  EXPECT_EQ(car[QStringLiteral("neighbor")].toInt(), 1);
  // The logo's colour number stands between the "-" and ".swf" of its file name.
  EXPECT_EQ(ExtractBetween(car[QStringLiteral("car_logo_flash")].toString(), QStringLiteral("-"),
                           QStringLiteral(".swf")),
            QStringLiteral("16711680"));
  EXPECT_EQ(car[QStringLiteral("park_profit")].toInteger(), 20 * 7);
  EXPECT_EQ(car[QStringLiteral("park_moneyminute")].toInteger(), 7);

  const QJsonArray lot = home.data[QStringLiteral("parking")].toArray();
  ASSERT_EQ(lot.size(), 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(lot[k][QStringLiteral("parkid")].toInteger(), scene.mine[k]);
  EXPECT_EQ(lot[0][QStringLiteral("car_name")].toString(), QString());
  const QJsonObject visiting = lot[1].toObject();
  EXPECT_EQ(visiting[QStringLiteral("carid")].toString(), visitor);
  EXPECT_EQ(visiting[QStringLiteral("car_uid")].toString(), QStringLiteral("900000002"));
  EXPECT_EQ(visiting[QStringLiteral("car_real_name")].toString(), S("路人乙"));
  EXPECT_EQ(visiting[QStringLiteral("ctime")].toInteger(), kNow - 45);
  EXPECT_EQ(visiting[QStringLiteral("car_name")].toString(), S("奇瑞QQ"));
  EXPECT_EQ(visiting[QStringLiteral("car_profit")].toInteger(), 0) << "less than a minute earns nothing";

  ASSERT_EQ(home.friends.size(), 2);
  const QJsonObject buddy = home.friends[0].toObject();
  EXPECT_EQ(buddy[QStringLiteral("uid")].toString(), scene.buddy);
  EXPECT_EQ(buddy[QStringLiteral("real_name")].toString(), accounts_[1].name);
  // Comparing QJsonValues checks the type too: the friend's full is the text "1" here, while the
  // neighbour's below is the number 0.
  EXPECT_EQ(buddy[QStringLiteral("full")], QJsonValue(QStringLiteral("1")));
  EXPECT_EQ(buddy[QStringLiteral("neighbor")].toInt(), 0);
  const QJsonObject neighbor = home.friends[1].toObject();
  EXPECT_EQ(neighbor[QStringLiteral("full")], QJsonValue(0));
  EXPECT_EQ(neighbor[QStringLiteral("neighbor")].toInt(), 1);
  EXPECT_EQ(neighbor[QStringLiteral("scenemoney")].toString(), QStringLiteral("800"));
}

// Reads the page twice in one session: both tokens must differ, and the module must hold those of
// the second page.
TEST_F(ParkingSiteTest, EveryHomePageGivesFreshTokens) {
  auto session = LoggedIn(0);
  const Home first = ReadHome(*session);
  const Home second = ReadHome(*session);
  EXPECT_NE(first.verify, second.verify);
  EXPECT_NE(first.acc.token, second.acc.token);
  EXPECT_EQ(Shape([this](ParkingWorld&, World&) { return module_->TokensOf(accounts_[0].uid).acc; }),
            second.acc.token);
}

TEST_F(ParkingSiteTest, FriendLots) {
  const Scene scene = MakeScene();
  Visitor(scene.neighbor, scene.neighbors[2], 300);
  auto session = LoggedIn(0);
  const Home home = ReadHome(*session);
  struct Case {
    const char* what;
    bool neighborEndpoint;
    QString verify;
    QString puid;
    int error;  // 0: the lot
  };
  const Case cases[] = {
      {"ordinary friend", false, home.verify, scene.buddy, 0},
      {"neighbour", true, home.verify, scene.neighbor, 0},
      {"ordinary friend at the neighbour endpoint", true, home.verify, scene.buddy, err::kWrongNeighbor},
      {"neighbour at the ordinary endpoint", false, home.verify, scene.neighbor, err::kWrongNeighbor},
      {"wrong verify", false, home.verify + QLatin1Char('0'), scene.buddy, err::kWrongVerify},
      {"no verify", false, QString(), scene.buddy, err::kWrongVerify},
      {"no friend", false, home.verify, accounts_[2].uid, err::kNotAFriend},
      {"own lot", false, home.verify, scene.me, err::kNotAFriend},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<QString> reply = session->Get(FriendLotTarget(c.neighborEndpoint, c.verify, c.puid));
    ASSERT_TRUE(reply.has_value());
    if (c.error != 0) {
      EXPECT_EQ(Errno(reply), c.error);
      EXPECT_FALSE(ReplyObject(reply).contains(QStringLiteral("user")));
      continue;
    }
    const std::optional<QJsonObject> lot = ParseJsonObject(*reply);
    ASSERT_TRUE(lot.has_value());
    const QJsonObject user = (*lot)[QStringLiteral("user")].toObject();
    EXPECT_EQ(user[QStringLiteral("uid")].toString(), c.puid);
    EXPECT_EQ(user[QStringLiteral("real_name")].toString(), c.neighborEndpoint ? S("邻居甲") : accounts_[1].name);
    const QJsonArray spaces = (*lot)[QStringLiteral("parking")].toArray();
    ExpectFlat(spaces, {QStringLiteral("parkid"), QStringLiteral("carid"), QStringLiteral("car_name")}, "space");
    const QVector<qint64>& expected = c.neighborEndpoint ? scene.neighbors : scene.buddys;
    ASSERT_EQ(spaces.size(), 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(spaces[k][QStringLiteral("parkid")].toInteger(), expected[k]);
      // The neighbour has our car in its first space and a visitor in its third.
      const bool taken = c.neighborEndpoint && (k == 0 || k == 2);
      EXPECT_EQ(spaces[k][QStringLiteral("car_name")].toString().isEmpty(), !taken) << k;
    }
  }
  // Without a session every lot is refused.
  SiteSession anonymous(TestClient(site_.root()));
  EXPECT_EQ(Errno(anonymous.Get(FriendLotTarget(false, home.verify, scene.buddy))), err::kNoSession);
}

TEST_F(ParkingSiteTest, ParkMovesTheCarAndPaysWhatItEarned) {
  // 30 minutes at 7 a minute make the 210 that is expected as money and added to the cash.
  const Scene scene = MakeScene(30 * 60);
  const qint64 cashBefore = Player(scene.me).cash;
  auto session = LoggedIn(0);
  // Drops the login requests from the record. What is left is the home page at index 0 and the
  // park at index 1, which is why the record is also copied before any further page is read.
  site_.ClearRequests();
  const Home home = ReadHome(*session);
  const std::optional<QString> reply =
      session->PostForm(QStringLiteral("/parking/park.php"), FormFor(home, scene, scene.buddys[1]).Lines());
  EXPECT_EQ(Errno(reply), 0);
  EXPECT_EQ(ReplyObject(reply)[QStringLiteral("money")].toInteger(), 30 * 7);
  EXPECT_EQ(ReplyObject(reply)[QStringLiteral("cash")].toInteger(), cashBefore + 30 * 7);
  EXPECT_EQ(Player(scene.me).cash, cashBefore + 30 * 7);
  // The site received the form as the game sends it.
  const QVector<DemoRequest> requests = site_.Requests();
  ASSERT_EQ(requests.size(), 2);
  EXPECT_EQ(requests[1].target, QStringLiteral("/parking/park.php"));
  // The lines are joined with "&" in the order given, and the empty "_=" at the end is sent too.
  EXPECT_EQ(requests[1].body, (QStringLiteral("verify=") + home.verify + QStringLiteral("&park_uid=") + scene.buddy +
                               QStringLiteral("&parkid=") + QString::number(scene.buddys[1]) +
                               QStringLiteral("&carid=") + scene.carid + QStringLiteral("&neighbor=0&acc=") +
                               home.acc.token + QStringLiteral("&first_fee_parking=0&_="))
                                  .toUtf8());

  // The owner's page shows the car at the friend's, just parked...
  const Home after = ReadHome(*session);
  const QJsonObject car = after.data[QStringLiteral("car")].toArray()[0].toObject();
  EXPECT_EQ(car[QStringLiteral("park_uid")].toString(), scene.buddy);
  EXPECT_EQ(car[QStringLiteral("parkid")].toInteger(), scene.buddys[1]);
  EXPECT_EQ(car[QStringLiteral("park_real_name")].toString(), accounts_[1].name);
  // Parking starts the car's time afresh, so its profit is back to 0.
  EXPECT_EQ(car[QStringLiteral("ctime")].toString(), QString::number(kNow));
  EXPECT_EQ(car[QStringLiteral("neighbor")].toInt(), 0);
  EXPECT_EQ(car[QStringLiteral("park_profit")].toInteger(), 0);
  // ...the neighbour's lot has its space free again...
  const QJsonArray neighborLot =
      ParseJsonObject(session->Get(FriendLotTarget(true, after.verify, scene.neighbor)).value_or(QString()))
          .value_or(QJsonObject())[QStringLiteral("parking")]
          .toArray();
  ASSERT_EQ(neighborLot.size(), 4);
  EXPECT_EQ(neighborLot[0][QStringLiteral("car_name")].toString(), QString());
  // ...and the friend sees it in its own lot, ready to be ticketed there.
  auto buddy = LoggedIn(1);
  const QJsonArray buddyLot = ReadHome(*buddy).data[QStringLiteral("parking")].toArray();
  ASSERT_EQ(buddyLot.size(), 4);
  EXPECT_EQ(buddyLot[1][QStringLiteral("carid")].toString(), scene.carid);
  EXPECT_EQ(buddyLot[1][QStringLiteral("car_uid")].toString(), scene.me);
  EXPECT_EQ(buddyLot[1][QStringLiteral("car_real_name")].toString(), accounts_[0].name);
  EXPECT_EQ(buddyLot[1][QStringLiteral("car_name")].toString(), S("奥迪A6L"));
}

// Each row starts from a form that would be accepted and changes one thing, in the form or in the
// world, so that the expected errno has a single cause.
TEST_F(ParkingSiteTest, ParkRefusals) {
  struct Case {
    const char* what;
    qint64 carSecondsAgo;  // how long the car has stood at the neighbour's
    // Gets the fixture as well, because some rows add a visitor's car or use the uid of a further
    // account.
    std::function<void(ParkForm&, const Scene&, ParkingSiteTest&)> change;
    int error;
  };
  const auto none = [](ParkForm&, const Scene&, ParkingSiteTest&) {};
  // The wait is 15 minutes and the limit itself is enough: a car that has stood 900 s may move,
  // one at 899 s may not. A car that stands nowhere has no wait.
  const Case cases[] = {
      {"15 minutes to the second", 15 * 60, none, err::kOk},
      {"a car that stands nowhere, whenever it left", 5, none, err::kOk},
      {"14 minutes 59 seconds", 15 * 60 - 1, none, err::kTooSoon},
      {"wrong acc", 3600, [](ParkForm& f, const Scene&, ParkingSiteTest&) { f.acc += QLatin1Char('x'); },
       err::kWrongAcc},
      {"no acc", 3600, [](ParkForm& f, const Scene&, ParkingSiteTest&) { f.acc.clear(); }, err::kWrongAcc},
      {"wrong verify", 3600, [](ParkForm& f, const Scene&, ParkingSiteTest&) { f.verify = QStringLiteral("00"); },
       err::kWrongVerify},
      {"someone else's car", 3600,
       [](ParkForm& f, const Scene& s, ParkingSiteTest& t) { f.carid = t.Visitor(s.neighbor, s.neighbors[3], 3600); },
       err::kNotYourCar},
      {"unknown car", 3600, [](ParkForm& f, const Scene&, ParkingSiteTest&) { f.carid = QStringLiteral("1"); },
       err::kNotYourCar},
      {"no friend's lot", 3600,
       [](ParkForm& f, const Scene&, ParkingSiteTest& t) { f.parkUid = t.accounts_[2].uid; }, err::kNotAFriend},
      {"own lot", 3600,
       [](ParkForm& f, const Scene& s, ParkingSiteTest&) {
         // The parkid is changed along with the lot, so the space does belong to the lot named and
         // the refusal is about the lot being one's own.
         f.parkUid = s.me;
         f.parkid = QString::number(s.mine[0]);
       },
       err::kNotAFriend},
      {"neighbour flag of a neighbour for an ordinary friend", 3600,
       [](ParkForm& f, const Scene&, ParkingSiteTest&) { f.neighbor = QStringLiteral("1"); }, err::kWrongNeighbor},
      {"space of another lot", 3600,
       [](ParkForm& f, const Scene& s, ParkingSiteTest&) { f.parkid = QString::number(s.mine[0]); },
       err::kNoSuchSpace},
      {"parkid no number", 3600, [](ParkForm& f, const Scene&, ParkingSiteTest&) { f.parkid = QStringLiteral("x"); },
       err::kNoSuchSpace},
      {"space with bits 16 to 23 set", 3600,
       [](ParkForm& f, const Scene& s, ParkingSiteTest&) { f.parkid = QString::number(s.buddys[2]); },
       err::kReservedSpace},
      {"taken space", 3600,
       [](ParkForm&, const Scene& s, ParkingSiteTest& t) { t.Visitor(s.buddy, s.buddys[1], 60); }, err::kSpaceTaken},
      {"the lot the car stands in", 3600,
       [](ParkForm& f, const Scene& s, ParkingSiteTest&) {
         // A free space in the lot where the car already stands, with the right neighbour flag, so
         // nothing else is wrong with the request.
         f.parkUid = s.neighbor;
         f.neighbor = QStringLiteral("1");
         f.parkid = QString::number(s.neighbors[1]);
       },
       err::kAlreadyThere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The row is picked by the start of its label. Rewording the label would park the car at the
    // neighbour's 5 seconds ago, and the row would fail as too soon.
    const bool parkedNowhere = QLatin1String(c.what).startsWith(QLatin1String("a car that stands nowhere"));
    // A new scene for each row, since an accepted park in an earlier one has moved the car.
    const Scene scene = MakeScene(c.carSecondsAgo, !parkedNowhere);
    auto session = LoggedIn(0);
    const Home home = ReadHome(*session);
    ParkForm form = FormFor(home, scene, scene.buddys[1]);
    // Runs after the form is built and before the car is copied, so changes a row makes to the
    // world are not taken for effects of the request.
    c.change(form, scene, *this);
    const std::optional<ParkingCar> before = Car(scene.carid);
    EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), form.Lines())), c.error);
    const std::optional<ParkingCar> after = Car(scene.carid);
    ASSERT_TRUE(after.has_value());
    if (c.error == err::kOk) {
      EXPECT_EQ(after->parkUid, scene.buddy);
    } else {
      EXPECT_EQ(after, before) << "a refused park changes nothing";
    }
  }
}

TEST_F(ParkingSiteTest, ParkNeedsTheLatestTokensAndASession) {
  const Scene scene = MakeScene();
  auto session = LoggedIn(0);
  const Home stale = ReadHome(*session);
  const Home latest = ReadHome(*session);
  // Each of the first two requests mixes one stale token into an otherwise current form, so acc
  // and verify are shown to be checked separately.
  ParkForm form = FormFor(latest, scene, scene.buddys[0]);
  form.acc = stale.acc.token;
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), form.Lines())), err::kWrongAcc);
  form = FormFor(latest, scene, scene.buddys[0]);
  form.verify = stale.verify;
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), form.Lines())), err::kWrongVerify);

  // Another account's tokens do not open this account's requests.
  auto other = LoggedIn(1);
  // Reading account 1's page leaves account 0's tokens alone. With both tokens foreign the answer
  // is kWrongVerify, so a wrong verify is reported before a wrong acc.
  const Home othersHome = ReadHome(*other);
  form = FormFor(latest, scene, scene.buddys[0]);
  form.acc = othersHome.acc.token;
  form.verify = othersHome.verify;
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), form.Lines())), err::kWrongVerify);

  // A session the site dropped, then one that logged out.
  site_.FailNext(QStringLiteral("/parking/park.php"), 1, Fault::DropSession);
  // The parkid is 0, which is no space of the lot, yet the answer is kNoSession: the session is
  // checked before the space.
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), FormFor(latest, scene, 0).Lines())),
            err::kNoSession);
  // The first session is gone after the dropped request, so the logout case needs a new login.
  auto again = LoggedIn(0);
  // Read before the logout, so the tokens are the latest ones and the refusal can come from the
  // missing session alone.
  const Home fresh = ReadHome(*again);
  ASSERT_TRUE(again->Logout());
  EXPECT_EQ(Errno(again->PostForm(QStringLiteral("/parking/park.php"), FormFor(fresh, scene, scene.buddys[0]).Lines())),
            err::kNoSession);
  EXPECT_FALSE(Car(scene.carid)->parkUid == scene.buddy);
}

TEST_F(ParkingSiteTest, TicketSendsTheCarAwayAndPaysTheFine) {
  const Scene scene = MakeScene();
  // 25 minutes 10 seconds at 4 a minute: the 10 seconds do not count, so the fine is 100.
  const QString first = Visitor(scene.me, scene.mine[0], 25 * 60 + 10, 4);
  // 30 seconds is no full minute, so this car's fine is 0 even at 9 a minute.
  const QString second = Visitor(scene.me, scene.mine[2], 30, 9);
  const qint64 cashBefore = Player(scene.me).cash;
  auto session = LoggedIn(0);
  Home home = ReadHome(*session);
  std::optional<QString> reply = session->PostForm(
      QStringLiteral("/parking/post.php"), TicketLines(home.verify, QString::number(scene.mine[0]), home.acc.token));
  EXPECT_EQ(Errno(reply), 0);
  EXPECT_EQ(ReplyObject(reply)[QStringLiteral("money")].toInteger(), 25 * 4);
  EXPECT_EQ(Player(scene.me).cash, cashBefore + 25 * 4);
  EXPECT_FALSE(Car(first)->parked());
  // The ticket also sets the car's ctime to the time it was sent away.
  EXPECT_EQ(Car(first)->ctime, kNow);

  // Shows the first space empty and the second visitor still there, and supplies the tokens for
  // the next ticket.
  home = ReadHome(*session);
  const QJsonArray lot = home.data[QStringLiteral("parking")].toArray();
  EXPECT_EQ(lot[0][QStringLiteral("car_name")].toString(), QString());
  EXPECT_EQ(lot[2][QStringLiteral("carid")].toString(), second);
  // A car that stood less than a minute is ticketed for nothing.
  reply = session->PostForm(QStringLiteral("/parking/post.php"),
                            TicketLines(home.verify, QString::number(scene.mine[2]), home.acc.token));
  EXPECT_EQ(Errno(reply), 0);
  EXPECT_EQ(ReplyObject(reply)[QStringLiteral("money")].toInteger(), 0);
  EXPECT_EQ(Player(scene.me).cash, cashBefore + 25 * 4);
}

TEST_F(ParkingSiteTest, TicketRefusals) {
  struct Case {
    const char* what;
    int slot;  // of the own lot; -1: a space of the ordinary friend's lot
    bool ownCar;
    std::function<void(QStringList&)> change;
    int error;
  };
  const auto none = [](QStringList&) {};
  const Case cases[] = {
      {"space with bits 16 to 23 set", 3, false, none, err::kReservedSpace},
      {"empty space", 1, false, none, err::kNoCarThere},
      {"own car", 0, true, none, err::kOwnCar},
      {"a friend's space", -1, false, none, err::kNoSuchSpace},
      {"wrong acc", 0, false, [](QStringList& lines) { lines[2] += QLatin1Char('x'); }, err::kWrongAcc},
      {"wrong verify", 0, false, [](QStringList& lines) { lines[0] += QLatin1Char('x'); }, err::kWrongVerify},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Scene scene = MakeScene();
    const qint64 parkid = c.slot < 0 ? scene.buddys[0] : scene.mine[c.slot];
    const QString lot = c.slot < 0 ? scene.buddy : scene.me;
    QString carid;
    if (c.ownCar) {
      carid = scene.carid;
      ASSERT_TRUE(Shape([&](ParkingWorld& parking, World&) { return parking.Place(carid, lot, parkid, kNow - 3600); }));
    } else if (c.slot != 1) {
      carid = Visitor(lot, parkid, 3600);
    }
    const qint64 cashBefore = Player(scene.me).cash;
    auto session = LoggedIn(0);
    const Home home = ReadHome(*session);
    QStringList lines = TicketLines(home.verify, QString::number(parkid), home.acc.token);
    c.change(lines);
    EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/post.php"), lines)), c.error);
    if (!carid.isEmpty()) {
      EXPECT_EQ(Car(carid)->parkUid, lot) << "the car stays";
    }
    EXPECT_EQ(Player(scene.me).cash, cashBefore);
  }
  SiteSession anonymous(TestClient(site_.root()));
  EXPECT_EQ(Errno(anonymous.PostForm(QStringLiteral("/parking/post.php"), TicketLines(QString(), QStringLiteral("1"), QString()))),
            err::kNoSession);
}

TEST_F(ParkingSiteTest, EarningsFollowTheDemoClock) {
  // Both cars get ctime kNow, so profits start at 0 and depend on the advances alone.
  const Scene scene = MakeScene(0);
  Visitor(scene.me, scene.mine[0], 0, 5);
  auto session = LoggedIn(0);
  struct Step {
    qint64 advance;
    qint64 carProfit;    // 7 per minute
    qint64 spaceProfit;  // 5 per minute
  };
  // Advances add up: 0, 59, 60, 660 and 4260 seconds in all, which is 0, 0, 1, 11 and 71 full
  // minutes. The last row is therefore 71 * 7 = 497 and 71 * 5 = 355.
  const Step steps[] = {{0, 0, 0}, {59, 0, 0}, {1, 7, 5}, {600, 77, 55}, {3600, 497, 355}};
  for (const Step& step : steps) {
    site_.Advance(step.advance);
    const Home home = ReadHome(*session);
    EXPECT_EQ(home.data[QStringLiteral("car")][0][QStringLiteral("park_profit")].toInteger(), step.carProfit)
        << site_.Now() - kNow;
    EXPECT_EQ(home.data[QStringLiteral("parking")][0][QStringLiteral("car_profit")].toInteger(), step.spaceProfit)
        << site_.Now() - kNow;
  }
}

// Forced refusals are counted by path. The ticket is posted between the two park requests to show
// that neither count uses up the other.
TEST_F(ParkingSiteTest, RefusalsOnDemand) {
  const Scene scene = MakeScene();
  Visitor(scene.me, scene.mine[0], 3600);
  site_.WithWorld([this](World&) {
    module_->RefuseNext(QStringLiteral("/parking/park.php"), 2, 17);
    module_->RefuseNext(QStringLiteral("/parking/post.php"), 1, 23);
  });
  auto session = LoggedIn(0);
  const Home home = ReadHome(*session);
  // The same two forms are posted again and again, so tokens last through refused and accepted
  // requests until a new page is read.
  const QStringList park = FormFor(home, scene, scene.buddys[0]).Lines();
  const QStringList ticket = TicketLines(home.verify, QString::number(scene.mine[0]), home.acc.token);
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), park)), 17);
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/post.php"), ticket)), 23);
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), park)), 17);
  EXPECT_EQ(Car(scene.carid)->parkUid, scene.neighbor);
  // Both forced refusals are used up, so the unchanged form now goes through.
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), park)), 0);
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/post.php"), ticket)), 0);
  EXPECT_EQ(Car(scene.carid)->parkUid, scene.buddy);
}

TEST_F(ParkingSiteTest, AcceptedWithoutEffectOnDemand) {
  // The car stands nowhere at first. A park that had taken effect would then show up as a
  // park_real_name on the next page, where an empty one is expected.
  const Scene scene = MakeScene(3600, false);
  const QString visitor = Visitor(scene.me, scene.mine[0], 3600);
  site_.WithWorld([this](World&) {
    module_->AcceptWithoutEffectNext(QStringLiteral("/parking/park.php"), 1);
    module_->AcceptWithoutEffectNext(QStringLiteral("/parking/post.php"), 1);
  });
  auto session = LoggedIn(0);
  const Home home = ReadHome(*session);
  const qint64 cashBefore = Player(scene.me).cash;
  const QStringList ticket = TicketLines(home.verify, QString::number(scene.mine[0]), home.acc.token);
  // A request that would be refused anyway does not use the fault up.
  ParkForm wrong = FormFor(home, scene, scene.buddys[2]);
  // Aims at the friend's reserved space. The normal refusal comes back and the fault is left for
  // the next request that would have been accepted.
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), wrong.Lines())), err::kReservedSpace);

  const QStringList park = FormFor(home, scene, scene.buddys[0]).Lines();
  // The reply says 0 though nothing is moved or paid. A client can tell this from a real success
  // only by reading the page again.
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), park)), 0);
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/post.php"), ticket)), 0);
  // The next page still shows the car unparked and the visitor in the lot.
  const Home after = ReadHome(*session);
  EXPECT_EQ(after.data[QStringLiteral("car")][0][QStringLiteral("park_real_name")].toString(), QString());
  EXPECT_EQ(after.data[QStringLiteral("parking")][0][QStringLiteral("carid")].toString(), visitor);
  // Neither the park nor the ticket has paid anything.
  EXPECT_EQ(Player(scene.me).cash, cashBefore);
  // Then both work again.
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), FormFor(after, scene, scene.buddys[0]).Lines())), 0);
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/post.php"),
                                    TicketLines(after.verify, QString::number(scene.mine[0]), after.acc.token))),
            0);
  EXPECT_EQ(Car(scene.carid)->parkUid, scene.buddy);
  EXPECT_FALSE(Car(visitor)->parked());
}

TEST_F(ParkingSiteTest, UnreadableHomePagesOnDemand) {
  const Scene scene = MakeScene();
  auto session = LoggedIn(0);
  // Read before the faults are set, because its tokens are needed after the unreadable pages.
  const Home ready = ReadHome(*session);
  site_.WithWorld([this](World&) { module_->UnreadableHomeNext(2); });
  site_.FailNext(QStringLiteral("/app/app.php"), 1, Fault::Unreadable);
  // Two unreadable pages from the module and one from the site's own fault make three in a row.
  // Each has some text but none of the markers that clients look for.
  for (int read = 0; read < 3; ++read) {
    const Home home = ReadHome(*session);
    EXPECT_FALSE(home.page.isEmpty()) << read;
    EXPECT_TRUE(home.verify.isEmpty()) << read;
    EXPECT_FALSE(home.acc.found) << read;
    EXPECT_FALSE(home.page.contains(QStringLiteral("v_userdata"))) << read;
  }
  // The tokens of the last readable page still count.
  EXPECT_EQ(Errno(session->PostForm(QStringLiteral("/parking/park.php"), FormFor(ready, scene, scene.buddys[0]).Lines())),
            0);
  // All three faults are used up, so the page is readable again.
  EXPECT_FALSE(ReadHome(*session).verify.isEmpty());
}

TEST(ParkingDemoSite, TheSeedFixesTheWorldAndItsPages) {
  // Two sites of one seed at one clock serve the same pages; another seed does not.
  const auto firstPage = [](quint32 seed) {
    DemoSite site(DemoOptions{seed, 3, "utf-8"});
    site.SetNow(kNow);
    site.WithWorld([&site](World& world) { site.FindModule<ParkingModule>()->Reset(world); });
    EXPECT_TRUE(site.Start());
    const DemoAccount account = site.Accounts()[0];
    SiteSession session(TestClient(site.root()));
    EXPECT_TRUE(session.Login(account.email, account.password));
    QString page = ReadHome(session).page;
    return page.replace(site.root(), QStringLiteral("ROOT"));
  };
  const QString page = firstPage(31);
  EXPECT_TRUE(page.contains(QStringLiteral("v_userdata = ")));
  EXPECT_EQ(firstPage(31), page);
  EXPECT_NE(firstPage(32), page);
}

}  // namespace
}  // namespace vantuo::demo
