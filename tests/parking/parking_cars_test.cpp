#include "games/parking/parking_cars.h"
#include "parking/parking_harness.h"
#include "support/test_client.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using namespace testing;

// Two states of the same user, told apart by the third argument, the cash. A run that starts on
// kUser100 and ends on kUser120 closes with a profit of 20.
const QString kUser100 = UserJson(QStringLiteral("100"), QStringLiteral("车主"), QStringLiteral("100"));
const QString kUser120 = UserJson(QStringLiteral("100"), QStringLiteral("车主"), QStringLiteral("120"));
const QString kFriendF1 = FriendJson({QStringLiteral("201"), QStringLiteral("张三")});

// A car that has stood long enough somewhere.
QString CarAt(const QString& carid, const QString& parkUid, const QString& parkName, const QString& profit,
              const QString& earning = QStringLiteral("1")) {
  // Parked one hour before kNow, well past the 15 minutes the run's own message gives as the
  // minimum stay.
  return CarJson({.carid = carid,
                  .car_name = QStringLiteral("车") + carid,
                  .park_uid = parkUid,
                  .ctime = QString::number(kNow - 3600),
                  .park_real_name = parkName,
                  .park_profit = profit,
                  .park_moneyminute = earning});
}

QString UnparkedCar(const QString& carid, const QString& earning = QStringLiteral("1")) {
  return CarJson({.carid = carid, .car_name = QStringLiteral("车") + carid, .park_moneyminute = earning});
}

// A page on which no car may move: the run's cars are all freshly parked.
QString DonePage(const QString& user) {
  // Serves as the last page of a script: with no car left to move, the run finishes instead of
  // reading on. The friend stays listed, so the run does not end for lack of a lot.
  return HomePage(user, {CarJson({.carid = QStringLiteral("9"), .park_real_name = QStringLiteral("某人")})},
                  {kFriendF1});
}

QString Unreadable() { return QStringLiteral("<html><body>稍后再试</body></html>"); }

QString LotOf(const QString& uid, const QStringList& parkids) {
  QStringList spaces;
  for (const QString& parkid : parkids) spaces << SpaceJson(parkid);
  return FriendLot(uid, QStringLiteral("某友"), spaces);
}

QStringList Header(const QString& cash) {
  return {QStringLiteral("姓    名:车主"), QStringLiteral("我的现金:") + cash + QStringLiteral("元"),
          QStringLiteral("**********开始停车**********")};
}

// The profit is the final cash minus the cash on the first page that could be read, so the two
// arguments have to fit the scripted users.
QStringList Closing(const QString& cash, const QString& profit) {
  return {QStringLiteral("**********停车结束**********"),
          QStringLiteral("我的现金:") + cash + QStringLiteral("元[盈利:") + profit + QStringLiteral("元]")};
}

QString Email() { return QStringLiteral("a@b.c"); }
QString Password() { return QStringLiteral("secret-pw"); }

// "park_uid/parkid/carid" of each park request.
QStringList Moves(const ParkingHarness& harness) {
  // Taken from the requests the site received, so refused moves are listed as well as accepted
  // ones, in the order they were sent.
  QStringList moves;
  for (const QUrlQuery& form : harness.FormsTo(QStringLiteral("/parking/park.php"))) {
    moves << form.queryItemValue(QStringLiteral("park_uid")) + QLatin1Char('/') +
                 form.queryItemValue(QStringLiteral("parkid")) + QLatin1Char('/') +
                 form.queryItemValue(QStringLiteral("carid"));
  }
  return moves;
}

// The shortest full run: read the home page, open the friend's lot, park, then read the home page
// again to learn the outcome. The exact body matters, since it carries the verify and acc values
// beside the chosen space and car.
TEST(ParkAllCars, OneCarOneSpace) {
  ScriptedGame game;
  game.homePages = {HomePage(kUser100, {UnparkedCar(QStringLiteral("11"))}, {kFriendF1}), DonePage(kUser120)};
  game.lots = {{QStringLiteral("201"), LotOf(QStringLiteral("201"), {QStringLiteral("301")})}};
  ParkingHarness harness(game);

  EXPECT_EQ(ParkAllCars(harness.play(), Email(), Password()), ParkingResult::Finished);

  const QVector<SeenRequest> requests = harness.Requests();
  ASSERT_EQ(requests.size(), 4);
  EXPECT_TRUE(IsHomeRead(requests[0]));
  EXPECT_EQ(requests[1].path, QStringLiteral("/parking/user.php"));
  EXPECT_EQ(requests[2].method, QStringLiteral("POST"));
  EXPECT_EQ(requests[2].path, QStringLiteral("/parking/park.php"));
  EXPECT_EQ(requests[2].body, QStringLiteral("verify=V1&park_uid=201&parkid=301&carid=11&neighbor=0&acc=ACC1&"
                                             "first_fee_parking=0&_="));
  EXPECT_TRUE(IsHomeRead(requests[3]));
  EXPECT_EQ(Lines(harness.host), (Header(QStringLiteral("100")) + QStringList{QStringLiteral("车11[红]:->张三[盈利:0元]")} +
                                     Closing(QStringLiteral("120"), QStringLiteral("20"))));
  for (const PaneLine& line : harness.host.Pane(kParkingPane)) EXPECT_EQ(line.color, kBlue) << line.text.toStdString();
  // Both pauses belong to the single park request; the home and lot reads add none.
  EXPECT_EQ(harness.pauses, (std::vector<int>{1000, 50}));
}

// The move line shows where the car came from and what it earned there.
TEST(ParkAllCars, MovingTheSameCarAgainKeepsOnlyItsNewestLine) {
  ScriptedGame game;
  const QString f2 = FriendJson({QStringLiteral("202"), QStringLiteral("李四"), QStringLiteral("0"),
                                 QStringLiteral("0"), QStringLiteral("5")});
  // Each accepted move leads to a new home read, which takes the next page. The second page puts
  // car 11 in lot 201 with 33 earned there, so the next move has to go to 202 and its line must
  // name 张三 as the origin and 33 as the earnings.
  game.homePages = {
      HomePage(kUser100, {UnparkedCar(QStringLiteral("11"))}, {kFriendF1, f2}),
      HomePage(kUser100, {CarAt(QStringLiteral("11"), QStringLiteral("201"), QStringLiteral("张三"),
                                QStringLiteral("33"))},
               {kFriendF1, f2}),
      DonePage(kUser100)};
  game.lots = {{QStringLiteral("201"), LotOf(QStringLiteral("201"), {QStringLiteral("301")})},
               {QStringLiteral("202"), LotOf(QStringLiteral("202"), {QStringLiteral("302")})}};
  ParkingHarness harness(game);

  EXPECT_EQ(ParkAllCars(harness.play(), Email(), Password()), ParkingResult::Finished);

  // A car already standing in a lot is not parked there again.
  EXPECT_EQ(Moves(harness), (QStringList{QStringLiteral("201/301/11"), QStringLiteral("202/302/11")}));
  // The line of the first move, from nowhere to 张三, is gone. The closing profit is 0 although the
  // car line shows 33, because it comes from the user's cash, which is 100 on every page.
  EXPECT_EQ(Lines(harness.host), (Header(QStringLiteral("100")) +
                                     QStringList{QStringLiteral("车11[红]:张三->李四[盈利:33元]")} +
                                     Closing(QStringLiteral("100"), QStringLiteral("0"))));
}

// The site accepted a move but the page still shows the car unparked: the
// car passes over that space of an ordinary friend, and over a neighbour's
// whole lot. Car B (better earning, always refused) is still tried first.
TEST(ParkAllCars, AcceptedMoveThatDidNotShowIsNotRepeated) {
  // Both cases start alike: B is refused at 301 and A is accepted there. In the second pass A
  // sends nothing to lot 201 and is next tried at 202. The cases differ in B's requests: with the
  // ordinary friend B still asks for 302, while with the neighbour the run goes straight from 301
  // to 303.
  const struct {
    const char* name;
    QString neighbor;
    QStringList moves;
  } cases[] = {
      {"ordinary friend", QStringLiteral("0"),
       {QStringLiteral("201/301/B"), QStringLiteral("201/301/A"), QStringLiteral("201/301/B"),
        QStringLiteral("201/302/B"), QStringLiteral("202/303/B"), QStringLiteral("202/303/A")}},
      {"neighbour", QStringLiteral("1"),
       {QStringLiteral("201/301/B"), QStringLiteral("201/301/A"), QStringLiteral("201/301/B"),
        QStringLiteral("202/303/B"), QStringLiteral("202/303/A")}},
  };
  for (const auto& c : cases) {
    const QString f1 = FriendJson({QStringLiteral("201"), QStringLiteral("张三"), QStringLiteral("0"), c.neighbor,
                                   QStringLiteral("9")});
    const QString f2 = FriendJson({QStringLiteral("202"), QStringLiteral("李四"), QStringLiteral("0"),
                                   QStringLiteral("0"), QStringLiteral("5")});
    const QString unmoved = HomePage(
        kUser100, {UnparkedCar(QStringLiteral("B"), QStringLiteral("7")), UnparkedCar(QStringLiteral("A"))}, {f1, f2});
    ScriptedGame game;
    // The unmoved page is needed twice, for the first read and for the read after A's first
    // accepted move. A's second accepted move brings the page that ends the run. Refusals of B
    // cause no home read, otherwise the pages would run out earlier.
    game.homePages = {unmoved, unmoved, DonePage(kUser100)};
    game.lots = {{QStringLiteral("201"), LotOf(QStringLiteral("201"), {QStringLiteral("301"), QStringLiteral("302")})},
                 {QStringLiteral("202"), LotOf(QStringLiteral("202"), {QStringLiteral("303")})}};
    // Any errno but 0 is a refusal, so B never moves and stays first in line in each pass.
    game.parkErrno = [](const QUrlQuery& form) {
      return form.queryItemValue(QStringLiteral("carid")) == QLatin1String("B") ? 5 : 0;
    };
    ParkingHarness harness(game);
    EXPECT_EQ(ParkAllCars(harness.play(), Email(), Password()), ParkingResult::Finished) << c.name;
    EXPECT_EQ(Moves(harness), c.moves) << c.name;
    const QList<QUrlQuery> forms = harness.FormsTo(QStringLiteral("/parking/park.php"));
    // The neighbour flag of the friend has to be passed on in the park request.
    EXPECT_EQ(forms.front().queryItemValue(QStringLiteral("neighbor")), c.neighbor) << c.name;
    // The refused requests write nothing; the second move of A replaced the first line.
    EXPECT_EQ(Lines(harness.host).filter(QStringLiteral("车A")), (QStringList{QStringLiteral("车A[红]:->李四[盈利:0元]")}))
        << c.name;
  }
}

// The header is tied to the very first read and is not made up for later. The starting cash is
// still picked up from the second page, as the closing profit of 20 shows (120 - 100).
TEST(ParkAllCars, UnreadableFirstPageWritesNoHeader) {
  ScriptedGame game;
  game.homePages = {Unreadable(), HomePage(kUser100, {UnparkedCar(QStringLiteral("11"))}, {kFriendF1}),
                    DonePage(kUser120)};
  game.lots = {{QStringLiteral("201"), LotOf(QStringLiteral("201"), {QStringLiteral("301")})}};
  ParkingHarness harness(game);

  EXPECT_EQ(ParkAllCars(harness.play(), Email(), Password()), ParkingResult::Finished);
  EXPECT_EQ(Lines(harness.host), (QStringList{QStringLiteral("车11[红]:->张三[盈利:0元]")} +
                                     Closing(QStringLiteral("120"), QStringLiteral("20"))));
  // Only unreadable re-reads are followed by a pause.
  EXPECT_EQ(harness.pauses, (std::vector<int>{1000, 50}));
}

TEST(ParkAllCars, TenRereadsWithoutFreeLotThenGivesUpOnSpace) {
  ScriptedGame game;
  const QString noLot = HomePage(kUser100, {UnparkedCar(QStringLiteral("12"))},
                                 {FriendJson({QStringLiteral("201"), QStringLiteral("张三"), QStringLiteral("1")})});
  // Car 11 takes the only space. From then on the page shows car 12 waiting and the one friend's
  // lot as full, which is the state the run keeps re-reading.
  game.homePages = {HomePage(kUser100, {UnparkedCar(QStringLiteral("11")), UnparkedCar(QStringLiteral("12"))},
                             {kFriendF1}),
                    noLot};
  game.lots = {{QStringLiteral("201"), LotOf(QStringLiteral("201"), {QStringLiteral("301")})}};
  ParkingHarness harness(game);

  EXPECT_EQ(ParkAllCars(harness.play(), Email(), Password()), ParkingResult::NoFreeSpace);
  // One first read, one after the move of car 11, and ten more in the hope of a free lot. This
  // patience applies only after a first page with a free lot; when the first page has none, the
  // run stops after a single read, as FirstReadOutcomes shows.
  EXPECT_EQ(harness.HomeReads(), 1 + 1 + 10);
  // 1000 and 50 come from the park request, and the ten entries of 1000 after them from the ten
  // re-reads.
  EXPECT_EQ(harness.pauses, (std::vector<int>{1000, 50, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}));
  const QStringList lines = Lines(harness.host);
  EXPECT_EQ(lines.mid(lines.size() - 3),
            (QStringList{QStringLiteral("无有效空车位！")} + Closing(QStringLiteral("100"), QStringLiteral("0"))));
  // The pane is indexed like the lines, so size - 3 is the message just before the two closing
  // lines.
  EXPECT_EQ(harness.host.Pane(kParkingPane).at(lines.size() - 3).color, kRed);
}

TEST(ParkAllCars, HundredTwentyUnreadablePagesEndIt) {
  ScriptedGame game;
  game.homePages = {Unreadable()};
  ParkingHarness harness(game);

  EXPECT_EQ(ParkAllCars(harness.play(), Email(), Password()), ParkingResult::GaveUp);
  // Without a readable page there is no name or cash to show, so neither header nor closing lines
  // appear.
  EXPECT_EQ(Lines(harness.host), (QStringList{QStringLiteral("停车失败！")}));
  EXPECT_EQ(harness.host.Pane(kParkingPane).front().color, kRed);
  // The first read is not followed by a pause. Re-reads 1 to 120 each wait 5000 ms, ten minutes in
  // all, and the 121st gives up without waiting, which makes 122 reads.
  EXPECT_EQ(harness.pauses, std::vector<int>(120, 5000));
  EXPECT_EQ(harness.HomeReads(), 1 + 121);
}

// 61 ready re-reads without a move: one failure line, then a line per car left
// that replaces the car's move line.
TEST(ParkAllCars, SixtyOnePassesGiveUp) {
  // Car 11 earns 2 against 1 for car 12, so it is tried first and gets the one accepted reply. The
  // page never changes, so both cars still count as unparked at the end.
  const QString ready = HomePage(
      kUser100, {UnparkedCar(QStringLiteral("11"), QStringLiteral("2")), UnparkedCar(QStringLiteral("12"))},
      {kFriendF1});
  ScriptedGame game;
  game.homePages = {ready};
  game.lots = {{QStringLiteral("201"), LotOf(QStringLiteral("201"), {QStringLiteral("301")})}};
  // Kept outside the callback and captured by reference, so the count carries on over all park
  // requests: the first is accepted, later ones are refused with errno 1.
  int parks = 0;
  game.parkErrno = [&parks](const QUrlQuery&) { return parks++ == 0 ? 0 : 1; };
  ParkingHarness harness(game);

  EXPECT_EQ(ParkAllCars(harness.play(), Email(), Password()), ParkingResult::GaveUp);
  EXPECT_EQ(harness.HomeReads(), 1 + 61);
  const QStringList expected = Header(QStringLiteral("100")) +
                               QStringList{QStringLiteral("停车失败！"), QStringLiteral("车11[红]:[盈利:0元]:无法完成停车"),
                                           QStringLiteral("车12[红]:[盈利:0元]:无法完成停车")} +
                               Closing(QStringLiteral("100"), QStringLiteral("0"));
  EXPECT_EQ(Lines(harness.host), expected);
  const QVector<PaneLine> pane = harness.host.Pane(kParkingPane);
  EXPECT_EQ(pane.at(3).color, kRed);
  EXPECT_EQ(pane.at(4).color, kRed);
}

TEST(ParkAllCars, FirstReadOutcomes) {
  const QString fresh = DonePage(kUser100);
  const QString allFull = HomePage(kUser100, {UnparkedCar(QStringLiteral("11"))},
                                   {FriendJson({QStringLiteral("201"), QStringLiteral("张三"), QStringLiteral("1")})});
  // A first page on which no car may move still counts as Finished and is followed by one more
  // home read. Cash that is not a number is shown as it came, but the run then stops at once: no
  // park message and no closing lines, since a profit could not be worked out.
  const struct {
    const char* name;
    QString page;
    ParkingResult result;
    QStringList lines;
    int homeReads;
  } cases[] = {
      {"no car may move", fresh, ParkingResult::Finished,
       Header(QStringLiteral("100")) + QStringList{QStringLiteral("停车时间未满15分钟，不能更换车位！")} +
           Closing(QStringLiteral("100"), QStringLiteral("0")),
       2},
      {"no free lot", allFull, ParkingResult::NoFreeSpace,
       Header(QStringLiteral("100")) + QStringList{QStringLiteral("无有效空车位！")} +
           Closing(QStringLiteral("100"), QStringLiteral("0")),
       1},
      {"cash no number",
       HomePage(UserJson(QStringLiteral("100"), QStringLiteral("车主"), QStringLiteral("\"很多\"")),
                {UnparkedCar(QStringLiteral("11"))}, {kFriendF1}),
       ParkingResult::Interrupted,
       {QStringLiteral("姓    名:车主"), QStringLiteral("我的现金:很多元"), QStringLiteral("**********开始停车**********")},
       1},
  };
  for (const auto& c : cases) {
    ScriptedGame game;
    game.homePages = {c.page};
    ParkingHarness harness(game);
    EXPECT_EQ(ParkAllCars(harness.play(), Email(), Password()), c.result) << c.name;
    EXPECT_EQ(Lines(harness.host), c.lines) << c.name;
    EXPECT_EQ(harness.HomeReads(), c.homeReads) << c.name;
  }
}

// Either value missing is enough to stop the run before its first request. The result is still
// Finished, so only the red line tells the user that nothing was done.
TEST(ParkAllCars, MissingEmailOrPasswordSendsNothing) {
  for (const auto& [email, password] : {std::pair{QString(), Password()}, std::pair{Email(), QString()}}) {
    ScriptedGame game;
    ParkingHarness harness(game);
    EXPECT_EQ(ParkAllCars(harness.play(), email, password), ParkingResult::Finished);
    EXPECT_EQ(Lines(harness.host), (QStringList{QStringLiteral("请输入Email和密码！")}));
    EXPECT_EQ(harness.host.Pane(kParkingPane).front().color, kRed);
    EXPECT_TRUE(harness.Requests().isEmpty());
  }
}

TEST(ParkCar, StatusFromTheErrorNumber) {
  const struct {
    const char* name;
    int status;  // HTTP status of the reply
    QString body;
    bool accepted;
    std::vector<int> pauses;
  } cases[] = {
      {"accepted", 200, ErrnoReply(0), true, {1000, 50}},
      {"refused", 200, ErrnoReply(12), false, {1000, 50}},
      {"errno 0 as text", 200, QStringLiteral("{\"errno\":\"0\",\"x\":1}"), false, {1000, 50}},
      {"no errno", 200, QStringLiteral("<html>ok</html>"), false, {1000, 50}},
      {"server error", 500, ErrnoReply(0), false, {}},
  };
  for (const auto& c : cases) {
    RecordingHost host;
    FixedClock clock;
    const Settings settings;
    RunContext context(host, clock, settings, 0.0);
    std::vector<int> pauses;
    context.SetPauseObserver([&pauses](int ms) { pauses.push_back(ms); });
    ScriptedSite site([&c](const SeenRequest&) { return ScriptedReply{c.status, c.body, {}}; });
    SiteSession session(TestClient(site.root()));
    ParkingState state;
    ParkingPlay play{session, context, state};
    EXPECT_EQ(ParkCar(play, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("0")),
              c.accepted)
        << c.name;
    EXPECT_EQ(pauses, c.pauses) << c.name;
  }
}

}  // namespace
}  // namespace vantuo
