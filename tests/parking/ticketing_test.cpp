/*
 * Tests which cars in an account's own lot get a ticket, how the ticketing pass repeats, and what
 * the report prints. A test scripts the lot as a list of home pages showing it before and after
 * each ticket, calls TicketOwnLot or ShowParkingReport on a ParkingHarness, then compares the pane
 * lines, the posted space ids and the number of page reads. The page builders and the expected
 * header and closing lines are shared, so the cash on the first page of a ticketing test has to
 * match the header.
 */
#include "games/parking/ticketing.h"
#include "parking/parking_harness.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using namespace testing;

QString User(const QString& cash) { return UserJson(QStringLiteral("100"), QStringLiteral("车主"), cash); }

QString Parked(const QString& parkid, const QString& owner, const QString& carid, const QString& profit,
               const QString& ownerUid = QStringLiteral("300")) {
  return SlotJson({.parkid = parkid,
                   .car_uid = ownerUid,
                   .car_real_name = owner,
                   .car_name = QStringLiteral("车") + carid,
                   .car_profit = profit});
}

QString Free(const QString& parkid) { return SlotJson({.parkid = parkid}); }

// Leaves out the user's own cars and friends, as ticketing is tested on the lot's slots alone.
QString Lot(const QString& cash, const QStringList& lotSlots) { return HomePage(User(cash), {}, {}, lotSlots); }

QString Email() { return QStringLiteral("a@b.c"); }
QString Password() { return QStringLiteral("secret-pw"); }

// Keeps repeats and order, so retries on the same space and the order of the passes can be seen.
QStringList TicketedParkids(const ParkingHarness& harness) {
  QStringList parkids;
  for (const QUrlQuery& form : harness.FormsTo(QStringLiteral("/parking/post.php"))) {
    parkids << form.queryItemValue(QStringLiteral("parkid"));
  }
  return parkids;
}

// The cash is fixed at 100, so a test that expects this header must script 100 on its first page.
// With three header lines, pane index 3 is the first line about a ticket or a failure.
const QStringList kHeader = {QStringLiteral("姓    名:车主"), QStringLiteral("我的现金:100元"),
                             QStringLiteral("**********开始贴条**********")};

// In these tests the profit is both the cash gained since the header and the sum of the tickets:
// 126 - 100 and 10 + 1 + 15 are both 26.
QStringList Closing(const QString& cash, const QString& profit) {
  return {QStringLiteral("**********贴条结束**********"),
          QStringLiteral("我的现金:") + cash + QStringLiteral("元[盈利:") + profit + QStringLiteral("元]")};
}

OwnLotSlot Slot(const QString& parkid, const QString& carUid, const QString& owner, const QString& carName) {
  OwnLotSlot slot;
  slot.parkid = parkid;
  slot.car_uid = carUid;
  slot.car_real_name = owner;
  slot.car_name = carName;
  return slot;
}

TEST(IsTicketable, Conditions) {
  // Names are separated by semicolons and compared whole, so an owner called by two listed names
  // run together is not exempt. Of the space ids, 65543 is 65536 + 7 and has bit 16 set, which
  // makes it reserved, while 16777223 is 0x1000000 + 7, with bit 24 above the reserved range, and
  // may be ticketed. An id that is no number gives nullopt, which is kept apart from a plain no.
  const QString exempt = QStringLiteral(";丁;戊;");
  const struct {
    const char* name;
    OwnLotSlot slot;
    QString mainAccountUid;
    std::optional<bool> ticketable;
  } cases[] = {
      {"a car", Slot(QStringLiteral("7"), QStringLiteral("300"), QStringLiteral("甲"), QStringLiteral("车")), {}, true},
      {"empty space", Slot(QStringLiteral("7"), QStringLiteral("300"), QStringLiteral("甲"), QString()), {}, false},
      {"exempt owner", Slot(QStringLiteral("7"), QStringLiteral("300"), QStringLiteral("戊"), QStringLiteral("车")), {},
       false},
      {"name inside an exempt name", Slot(QStringLiteral("7"), QStringLiteral("300"), QStringLiteral("丁戊"), QStringLiteral("车")), {}, true},
      {"main account's car", Slot(QStringLiteral("7"), QStringLiteral("900"), QStringLiteral("甲"), QStringLiteral("车")), QStringLiteral("900"), false},
      {"another account's car", Slot(QStringLiteral("7"), QStringLiteral("300"), QStringLiteral("甲"), QStringLiteral("车")), QStringLiteral("900"), true},
      {"reserved space", Slot(QStringLiteral("65543"), QStringLiteral("300"), QStringLiteral("甲"), QStringLiteral("车")), {}, false},
      {"space above the reserved bits", Slot(QStringLiteral("16777223"), QStringLiteral("300"), QStringLiteral("甲"), QStringLiteral("车")), {}, true},
      {"space id no number", Slot(QStringLiteral("x"), QStringLiteral("300"), QStringLiteral("甲"), QStringLiteral("车")), {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTicketable(c.slot, exempt, c.mainAccountUid), c.ticketable) << c.name;
}

// After each ticket the lot is read again and the pass starts over from slot
// 0, so a car that arrived in slot 0 meanwhile is ticketed before slot 3.
TEST(TicketOwnLot, TicketsEveryCarRestartingFromSlotZero) {
  ScriptedGame game;
  game.homePages = {
      Lot(QStringLiteral("100"), {Free(QStringLiteral("501")), Parked(QStringLiteral("502"), QStringLiteral("甲"),
                                                                      QStringLiteral("X"), QStringLiteral("10")),
                                  Parked(QStringLiteral("503"), QStringLiteral("乙"), QStringLiteral("Y"),
                                         QStringLiteral("15")),
                                  Free(QStringLiteral("504"))}),
      Lot(QStringLiteral("110"), {Parked(QStringLiteral("501"), QStringLiteral("丙"), QStringLiteral("W"),
                                         QStringLiteral("1")),
                                  Free(QStringLiteral("502")),
                                  Parked(QStringLiteral("503"), QStringLiteral("乙"), QStringLiteral("Y"),
                                         QStringLiteral("15")),
                                  Free(QStringLiteral("504"))}),
      Lot(QStringLiteral("111"), {Free(QStringLiteral("501")), Free(QStringLiteral("502")),
                                  Parked(QStringLiteral("503"), QStringLiteral("乙"), QStringLiteral("Y"),
                                         QStringLiteral("15")),
                                  Free(QStringLiteral("504"))}),
      Lot(QStringLiteral("126"), {Free(QStringLiteral("501")), Free(QStringLiteral("502")),
                                  Free(QStringLiteral("503")), Free(QStringLiteral("504"))}),
  };
  ParkingHarness harness(game);

  TicketOwnLot(harness.play(), Email(), Password());

  // Space 502 goes first because slot 0 is free at that time. The next lot has a car in 501, which
  // is taken before 503 although 503 was there earlier.
  EXPECT_EQ(TicketedParkids(harness), (QStringList{QStringLiteral("502"), QStringLiteral("501"), QStringLiteral("503")}));
  EXPECT_EQ(harness.RequestsTo(QStringLiteral("/parking/post.php")).front().body,
            QStringLiteral("verify=V1&parkid=502&acc=ACC1&_="));
  // One read besides the four passes: three that ticket a car and a last one that finds none.
  EXPECT_EQ(harness.HomeReads(), 5);
  // The number shown is the slot's place counted from 1, so slot 0 is shown as 1, and it does not
  // come from the space id. The lines stand in the order of ticketing, not of the slots. Parked
  // sets no colour, so the blue tag comes from the default of SlotJson.
  EXPECT_EQ(Lines(harness.host), (kHeader +
                                     QStringList{QStringLiteral("2号车位:甲:车X[蓝]:[盈利10元]"),
                                                 QStringLiteral("1号车位:丙:车W[蓝]:[盈利1元]"),
                                                 QStringLiteral("3号车位:乙:车Y[蓝]:[盈利15元]")} +
                                     Closing(QStringLiteral("126"), QStringLiteral("26"))));
  for (const PaneLine& line : harness.host.Pane(kParkingPane)) EXPECT_EQ(line.color, kBlue);
  // One pause for each of the three tickets.
  EXPECT_EQ(harness.pauses, (std::vector<int>{50, 50, 50}));
}

// Exempt owners, the main account's cars and reserved spaces are passed over
// without a ticket and without a retry.
TEST(TicketOwnLot, SparesWhatMayNotBeTicketed) {
  const struct {
    const char* name;
    QString mainAccountUid;
    QStringList ticketed;
  } cases[] = {
      {"main account recorded", QStringLiteral("900"), {QStringLiteral("504")}},
      {"main account not recorded", QString(), {QStringLiteral("502"), QStringLiteral("504")}},
  };
  for (const auto& c : cases) {
    const QString exempt = Parked(QStringLiteral("501"), QStringLiteral("戊"), QStringLiteral("E"), QStringLiteral("1"));
    // 196611 is 3 * 65536 + 3, so bits 16 and 17 are set and the space is reserved.
    const QString reserved =
        Parked(QStringLiteral("196611"), QStringLiteral("甲"), QStringLiteral("R"), QStringLiteral("1"));
    const QString mains =
        Parked(QStringLiteral("502"), QStringLiteral("主"), QStringLiteral("M"), QStringLiteral("1"), QStringLiteral("900"));
    const QString other = Parked(QStringLiteral("504"), QStringLiteral("乙"), QStringLiteral("O"), QStringLiteral("1"));
    ScriptedGame game;
    // Whatever is ticketed leaves the lot.
    game.homePages = {Lot(QStringLiteral("100"), {exempt, mains, reserved, other}),
                      Lot(QStringLiteral("100"), {exempt, c.mainAccountUid.isEmpty() ? Free(QStringLiteral("502")) : mains,
                                                  reserved, Free(QStringLiteral("504"))})};
    // Without a recorded main account two cars are ticketed, 502 and then 504, so one more lot is
    // needed between the first and the last: 502 already free, 504 still taken.
    if (c.mainAccountUid.isEmpty()) {
      game.homePages.insert(1, Lot(QStringLiteral("100"), {exempt, Free(QStringLiteral("502")), reserved, other}));
    }
    ParkingHarness harness(game);
    harness.settings.Set(keys::kTicketExemptNames, QStringLiteral(";丁;戊;"));
    harness.state.mainAccountUid = c.mainAccountUid;

    TicketOwnLot(harness.play(), Email(), Password());

    EXPECT_EQ(TicketedParkids(harness), c.ticketed) << c.name;
    // A car that is passed over must not count as a failed ticket, or a lot with only spared cars
    // would end in the failure line.
    EXPECT_FALSE(Lines(harness.host).contains(QStringLiteral("贴条失败！"))) << c.name;
  }
}

TEST(TicketOwnLot, TicketRefusedEveryTimeGivesFourPassesAndOneFailure) {
  ScriptedGame game;
  game.homePages = {Lot(QStringLiteral("100"), {Parked(QStringLiteral("501"), QStringLiteral("甲"), QStringLiteral("X"),
                                                       QStringLiteral("10"))})};
  game.ticketErrno = [](const QUrlQuery&) { return 3; };
  ParkingHarness harness(game);

  TicketOwnLot(harness.play(), Email(), Password());

  // The single page serves every read, so the car never leaves and the same space is posted on
  // each of the four passes. The failure line is written once, after the last try and not after
  // each one.
  EXPECT_EQ(TicketedParkids(harness), QStringList(4, QStringLiteral("501")));
  EXPECT_EQ(harness.HomeReads(), 1 + 4);
  EXPECT_EQ(Lines(harness.host),
            (kHeader + QStringList{QStringLiteral("贴条失败！")} + Closing(QStringLiteral("100"), QStringLiteral("0"))));
  EXPECT_EQ(harness.host.Pane(kParkingPane).at(3).color, kRed);
}

TEST(TicketOwnLot, TicketingTheSameSlotAgainReplacesItsLine) {
  ScriptedGame game;
  game.homePages = {
      Lot(QStringLiteral("100"), {Parked(QStringLiteral("501"), QStringLiteral("甲"), QStringLiteral("X"),
                                         QStringLiteral("10"))}),
      Lot(QStringLiteral("110"), {Parked(QStringLiteral("501"), QStringLiteral("丙"), QStringLiteral("Z"),
                                         QStringLiteral("2"))}),
      Lot(QStringLiteral("112"), {Free(QStringLiteral("501"))}),
  };
  ParkingHarness harness(game);

  TicketOwnLot(harness.play(), Email(), Password());

  // Both tickets fall on slot 0, so the second line takes the place of the first and the owner 甲
  // is no longer shown. The money of both still counts: 10 + 2 gives the 12 of the closing line.
  // In the test with three different slots each line stays.
  EXPECT_EQ(Lines(harness.host), (kHeader + QStringList{QStringLiteral("1号车位:丙:车Z[蓝]:[盈利2元]")} +
                                     Closing(QStringLiteral("112"), QStringLiteral("12"))));
  // The key is the slot's index from 0, not the number 1 shown in the line.
  EXPECT_EQ(harness.state.lastLoggedKey, QStringLiteral("0"));
}

TEST(TicketOwnLot, UnreadableLotAtTheCheckEndsWithoutClosingLines) {
  ScriptedGame game;
  game.homePages = {Lot(QStringLiteral("100"), {Parked(QStringLiteral("501"), QStringLiteral("甲"), QStringLiteral("X"),
                                                       QStringLiteral("10"))}),
                    QStringLiteral("<html>busy</html>")};
  ParkingHarness harness(game);

  TicketOwnLot(harness.play(), Email(), Password());

  // The first ticket went through, so its line stays. The read after it fails, and the run then
  // ends with the error line alone, since there is no fresh cash to close with.
  EXPECT_EQ(Lines(harness.host),
            (kHeader + QStringList{QStringLiteral("1号车位:甲:车X[蓝]:[盈利10元]"), QStringLiteral("贴条发生错误！")}));
  EXPECT_EQ(harness.host.Pane(kParkingPane).back().color, kRed);
  EXPECT_EQ(harness.HomeReads(), 3);
}

// Minutes are reckoned from the Unix time itself: the test clock shows its
// local time as UTC, where a UTC+8 reckoning would be 480 minutes off.
TEST(ShowParkingReport, ListsTheLotAndTheCars) {
  const QStringList lotSlots = {
      Parked(QStringLiteral("501"), QStringLiteral("甲"), QStringLiteral("X"), QStringLiteral("10")),
      Free(QStringLiteral("502")), Free(QStringLiteral("503")),
      Parked(QStringLiteral("504"), QStringLiteral("乙"), QStringLiteral("Y"), QStringLiteral("3"))};
  // Car 1 has stood for 1859 seconds, which is 30 whole minutes, and shows its profit of 12. Car 2
  // has stood for 40 seconds and shows 0 minutes and a profit of 0, although the page says 5. Car
  // 3 has no park_real_name, so it is listed as already ticketed, without minutes or its profit of
  // 8.
  const QStringList cars = {
      CarJson({.carid = QStringLiteral("1"), .car_name = QStringLiteral("车1"), .ctime = QString::number(kNow - 30 * 60 - 59),
               .park_real_name = QStringLiteral("张三"), .park_profit = QStringLiteral("12")}),
      CarJson({.carid = QStringLiteral("2"), .car_name = QStringLiteral("车2"), .ctime = QString::number(kNow - 40),
               .park_real_name = QStringLiteral("张三"), .park_profit = QStringLiteral("5")}),
      CarJson({.carid = QStringLiteral("3"), .car_name = QStringLiteral("车3"), .colour = QStringLiteral("7"),
               .park_profit = QStringLiteral("8")}),
  };
  ScriptedGame game;
  game.homePages = {HomePage(User(QStringLiteral("100")), cars, {}, lotSlots)};
  ParkingHarness harness(game);

  ShowParkingReport(harness.play(), Email(), Password());

  // Free slots are left out but keep their place in the count, so the second car listed is in slot
  // 4.
  EXPECT_EQ(Lines(harness.host),
            (QStringList{QStringLiteral("姓    名:车主"), QStringLiteral("我的现金:100元"),
                         QStringLiteral("**********车位信息**********"), QStringLiteral("1号车位[甲]车X[蓝][获利:10元]"),
                         QStringLiteral("4号车位[乙]车Y[蓝][获利:3元]"), QStringLiteral("**********停车信息**********"),
                         QStringLiteral("车1[红]停[张三]30分钟[盈利:12元]"), QStringLiteral("车2[红]停[张三]0分钟[盈利:0元]"),
                         QStringLiteral("车3:已经被贴条")}));
  for (const PaneLine& line : harness.host.Pane(kParkingPane)) EXPECT_EQ(line.color, kBlue);
  EXPECT_EQ(harness.HomeReads(), 2);
  // The report only reads; it must not post a ticket for the cars it lists.
  EXPECT_TRUE(harness.RequestsTo(QStringLiteral("/parking/post.php")).isEmpty());
}

TEST(ShowParkingReport, UnreadablePageShowsTheCashReadBefore) {
  ScriptedGame game;
  game.homePages = {QStringLiteral("<html>busy</html>")};
  ParkingHarness harness(game);
  // Cash left in the state by an earlier read. The report falls back on it when the page cannot be
  // read, and then stops after the lot heading: no name, no slots and no car section.
  harness.state.parkingUser.cash = QStringLiteral("77");

  ShowParkingReport(harness.play(), Email(), Password());

  EXPECT_EQ(Lines(harness.host),
            (QStringList{QStringLiteral("我的现金:77元"), QStringLiteral("**********车位信息**********")}));
}

TEST(TicketingAndReport, MissingEmailOrPasswordSendsNothing) {
  // Each function gets a different half of the log-in missing: the report has no password, the
  // ticketing no email. Both must stop with the same red line before a request goes out, so no
  // log-in is tried with half the data.
  for (const bool report : {false, true}) {
    ScriptedGame game;
    ParkingHarness harness(game);
    if (report) {
      ShowParkingReport(harness.play(), Email(), QString());
    } else {
      TicketOwnLot(harness.play(), QString(), Password());
    }
    EXPECT_EQ(Lines(harness.host), (QStringList{QStringLiteral("请输入Email和密码！")}));
    EXPECT_EQ(harness.host.Pane(kParkingPane).front().color, kRed);
    EXPECT_TRUE(harness.Requests().isEmpty());
  }
}

}  // namespace
}  // namespace vantuo
