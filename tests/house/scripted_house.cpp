/*
 * Plays the house game's server in memory: Answer takes one request, matches its path and returns
 * a page drawn for the account of the last accepted log-in. The free functions write pieces of
 * HTML, which HousePage and FriendHousePage fill from accounts and houses. Of the methods here
 * only Stay changes an account, so a page asked for after a move shows the new host, stay time and
 * cash. A log-in has to come before the game pages, because they are looked up by loggedIn.
 */
#include "house/scripted_house.h"

#include <QUrlQuery>

namespace vantuo::testing {

// An empty verify or friendListPath leaves its script out of the page altogether. The texts go in
// unescaped, which living relies on, since it is markup itself.
QString HouseStatusPage(const QString& verify, const QString& ownName, const QString& cash, const QString& living,
                        const QString& friendListPath) {
  QString page = QStringLiteral("<html><head>");
  if (!verify.isEmpty()) page += QStringLiteral("<script>var verify = \"") + verify + QStringLiteral("\";</script>");
  // A cash-like title before the cash: the cash is the one after "现金：".
  page += QStringLiteral("</head><body><img src=\"/logo.png\" title=\"9元\">");
  page += QStringLiteral("<div class=\"top\"><a href=\"/home/\" class=\"sl2\">") + ownName + QStringLiteral("</a></div>");
  page += QStringLiteral("<div>现金：<b title=\"") + cash + QStringLiteral("元\">") + cash + QStringLiteral("元</b></div>");
  page += QStringLiteral("<div class=\"stay\">") + living + QStringLiteral("</div>");
  if (!friendListPath.isEmpty()) {
    // The slash is added here, so the path comes without one: house/friendlist.php turns into
    // /house/friendlist.php, which Answer serves.
    page += QStringLiteral("<script>function mystay() { var url = '/") + friendListPath +
            QStringLiteral("'; location.href = url; }</script>");
  }
  return page + QStringLiteral("</body></html>");
}

QString LivingAtHome(const QString& ownName, const QString& stay) {
  return QStringLiteral("我目前住在自己家<br><a href=\"/home/\" class=\"sl2\">") + ownName + QStringLiteral("</a><br>已住") +
         stay;
}

// Carries no stay time. For a guest that text stands on the host's page, where FriendHousePage
// writes it after the guest's name.
QString LivingWithFriend(const QString& hostUid, const QString& hostName) {
  return QStringLiteral("我目前住在<a href=~house/index.php?_lgmode=pri&fuid=") + hostUid + QStringLiteral(" class=\"sl\">") +
         hostName + QStringLiteral("</a>");
}

// The lists are paired by index; value() gives an empty name where names is the shorter one.
QString FriendListPage(const QStringList& uids, const QStringList& names) {
  QString page = QStringLiteral("<html><body><ul>");
  for (qsizetype i = 0; i < uids.size(); ++i) {
    page += QStringLiteral("<li><a href=\"javascript:gotoUser(") + uids.at(i) + QStringLiteral(");\">") + names.value(i) +
            QStringLiteral("</a></li>");
  }
  return page + QStringLiteral("</ul></body></html>");
}

QString StayLink(const QString& fuid, const QString& tuid, const QString& roomId) {
  return QStringLiteral("<a href=\"javascript:stayhouse(") + fuid + QLatin1Char(',') + tuid + QLatin1Char(',') + roomId +
         QStringLiteral(")\">住这里</a>");
}

QString JobListPage(const QString& verify, const QStringList& pets) {
  QString page = QStringLiteral("<html><script>var g_verify = \"") + verify + QStringLiteral("\";</script><body>");
  for (const QString& pet : pets) {
    page += QStringLiteral("<div class=\"l\"><input name=\"petid\" type=\"radio\" value=\"") + pet +
            QStringLiteral("\"></div><div class=\"r\">宠物") + pet + QStringLiteral("</div>");
  }
  return page + QStringLiteral("</body></html>");
}

// The order of the checks matters. A reply from interfere ends the call before any state changes,
// so a replaced log-in is not counted and a replaced stay moves nobody. Log-in, session and
// install requests are answered without a known account; what follows the lookup needs one.
ScriptedReply ScriptedHouseGame::Answer(const SeenRequest& request) {
  if (interfere) {
    if (const std::optional<ScriptedReply> reply = interfere(request)) return *reply;
  }
  const QUrlQuery form(request.body);
  const QUrlQuery query(request.query);
  if (request.path == QLatin1String("/login/login.php")) {
    const QString email = form.queryItemValue(QStringLiteral("email"));
    // Counts refused log-ins too: the first post of an e-mail passes attempt 0 and the next one 1,
    // so refuseLogin can refuse the first and accept the second.
    const int attempt = loginAttempts[email]++;
    // A refusal returns before loggedIn is set, so an account logged in earlier stays the current
    // one.
    if (refuseLogin && refuseLogin(email, attempt)) return {302, {}, QStringLiteral("/login/?failed")};
    loggedIn = email;
  }
  if (request.path == QLatin1String("/login/")) return {200, QStringLiteral("login"), {}};
  if (const std::optional<ScriptedReply> session = AnswerSessionRequest(request)) return *session;
  if (request.path == QLatin1String("/counter.php")) {
    if (onCounterHit) onCounterHit();
    return {200, QStringLiteral("1"), {}};
  }
  if (request.path == QLatin1String("/app/install.php")) return {200, QStringLiteral("installed"), {}};
  // The bite game's entry, not installed yet.
  if (request.path.startsWith(QLatin1String("/!bite/"))) return {200, QStringLiteral("bite"), {}};
  // An e-mail that is no key of accounts gets 404 for the game pages, even when its log-in was
  // accepted.
  const auto account = accounts.find(loggedIn);
  if (account == accounts.end()) return {404, {}, {}};
  if (request.path == QLatin1String("/app/app.php") && query.queryItemValue(QStringLiteral("aid")) == QLatin1String("1062")) {
    if (query.queryItemValue(QStringLiteral("url")) == QLatin1String("jobslist.php")) {
      return {200, JobListPage(QStringLiteral("JOB") + account->uid, account->pets), {}};
    }
    return HousePage(*account);
  }
  if (request.path == QLatin1String("/house/friendlist.php")) {
    QStringList names;
    for (const QString& uid : std::as_const(account->friendLinks)) names << NameOf(uid);
    return {200, FriendListPage(account->friendLinks, names), {}};
  }
  if (request.path == QLatin1String("/~house/index.php")) {
    return FriendHousePage(*account, query.queryItemValue(QStringLiteral("fuid")),
                           query.queryItemValue(QStringLiteral("roomid")));
  }
  if (request.path == QLatin1String("/house/stayhouse.php")) return Stay(request);
  if (request.path == QLatin1String("/house/dojob.php")) return {200, QStringLiteral("{\"ret\":0}"), {}};
  return {404, {}, {}};
}

// hostUid picks the living text: the account's own uid gives the home text with the stay time,
// another uid gives the host's name alone, and an empty one leaves the stay block empty.
ScriptedReply ScriptedHouseGame::HousePage(const ScriptedHouseAccount& account) const {
  QString living;
  if (account.hostUid == account.uid) {
    living = LivingAtHome(account.name, account.stay);
  } else if (!account.hostUid.isEmpty()) {
    living = LivingWithFriend(account.hostUid, NameOf(account.hostUid));
  }
  // Differs from the token of the job list: for uid 7 this is 7_tok7 and the job list has JOB7, so
  // a request shows which page its token came from.
  const QString verify = account.uid + QStringLiteral("_tok") + account.uid;
  return {200,
          HouseStatusPage(verify, account.name, account.cash, living,
                          account.stayScript ? QStringLiteral("house/friendlist.php") : QString()),
          {}};
}

ScriptedReply ScriptedHouseGame::FriendHousePage(const ScriptedHouseAccount& viewer, const QString& ownerUid,
                                                 const QString& roomId) const {
  if (!houses.contains(ownerUid)) return {404, {}, {}};
  // In a const method QHash's operator[] returns a value; the const reference keeps that copy
  // alive until the function ends.
  const ScriptedHouse& house = houses[ownerUid];
  // The owner's own row comes first and has a stay text of its own.
  QString page = QStringLiteral("<html><body><div class=\"owner\"><a href=\"/home/?uid=") + ownerUid +
                 QStringLiteral("\" class=\"sl\">") + NameOf(ownerUid) + QStringLiteral("</a><br>已住9小时9分</div>");
  // accounts is a QHash, so the order of several guests is not fixed and a reader has to find its
  // row by uid or name.
  for (const ScriptedHouseAccount& guest : accounts) {
    if (guest.hostUid != ownerUid) continue;
    page += QStringLiteral("<div class=\"guest\"><a href=\"/home/?uid=") + guest.uid + QStringLiteral("\" class=\"sl\">") +
            guest.name + QStringLiteral("</a><br>已住") + guest.stay + QStringLiteral("</div>");
  }
  if (!roomId.isEmpty()) {
    // With roomsOffering holding just 2, the page of room 1 has no stay link, like a full room,
    // and the page of room 2 has one.
    if (house.roomsOffering.isEmpty() || house.roomsOffering.contains(roomId)) {
      page += StayLink(ownerUid, viewer.uid, roomId);
    }
  } else if (house.rooms.isEmpty()) {
    if (house.offersStay) page += StayLink(ownerUid, viewer.uid, QStringLiteral("1"));
  } else {
    // With rooms the house page links to their pages and has no stay link itself; offersStay is
    // not looked at.
    for (const QString& room : house.rooms) {
      page += QStringLiteral("<a href=\"/~house/index.php?fuid=") + ownerUid + QStringLiteral("&roomid=") + room +
              QStringLiteral("\">房间") + room + QStringLiteral("</a>");
    }
  }
  return {200, page + QStringLiteral("</body></html>"), {}};
}

// Moves the logged-in account, whatever tuid the form names; room and token are not compared.
// Answer has already found the account, so operator[] inserts nothing here.
ScriptedReply ScriptedHouseGame::Stay(const SeenRequest& request) {
  const QString fuid = QUrlQuery(request.body).queryItemValue(QStringLiteral("fuid"));
  ScriptedHouseAccount& account = accounts[loggedIn];
  // contains comes first because operator[] on a non-const QHash would add a default house, and a
  // default house takes guests.
  if (!houses.contains(fuid) || !houses[fuid].takesGuests) return {200, QStringLiteral("{\"ret\":-1}"), {}};
  account.hostUid = fuid;
  account.stay = QStringLiteral("0小时0分");
  // Cash is kept as text: 1200 with a pay of 50 becomes 1250. Text that is not a whole number
  // counts as 0.
  account.cash = QString::number(account.cash.toLongLong() + houses[fuid].pay);
  return {200, QStringLiteral("{\"ret\":0}"), {}};
}

// A name set on the house wins over the account's name. A uid found in neither still gets a
// readable name: 77 becomes 友77.
QString ScriptedHouseGame::NameOf(const QString& uid) const {
  if (houses.contains(uid) && !houses[uid].ownerName.isEmpty()) return houses[uid].ownerName;
  for (const ScriptedHouseAccount& account : accounts) {
    if (account.uid == uid) return account.name;
  }
  return QStringLiteral("友") + uid;
}

}  // namespace vantuo::testing
