/*
 * Moves the logged-in account into another house and reports how that went. MoveHouse checks the
 * credentials and runs a HouseMover, which reads the status, tries the main account's house and
 * then walks the friends from a random start. An attempt posts a stay with StayAtFriend and then
 * reads the status again, because an answered post does not prove the move. All readings overwrite
 * the same HouseStatus, so whatever must be compared later is copied before the first attempt.
 * Pages are cut by fixed text markers, and a missing piece mostly shows up as an empty text or
 * "0".
 */
#include "games/house/house_moving.h"

#include "session/scraping.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

namespace vantuo {
namespace {

const QString kLivingMark = QStringLiteral("我目前住在");
const QString kLivingAtHomeMark = QStringLiteral("我目前住在自己家");
const QString kLivingWithFriendMark = QStringLiteral("我目前住在<a href=");
const QString kStayedMark = QStringLiteral("已住");
const QString kDivEnd = QStringLiteral("</div>");
const QString kGotoUserMark = QStringLiteral("<a href=\"javascript:gotoUser(");
const QString kStayLinkMark = QStringLiteral("<a href=\"javascript:stayhouse(");
const QString kNowhere = QStringLiteral("0");

// The text from the first marker on; the whole text when it has none.
QString FromFirst(const QString& text, const QString& marker) {
  const qsizetype at = text.indexOf(marker);
  return at < 0 ? text : text.mid(at);
}

// A stay text the page did not give, or one too long to be one, means "0".
QString BelievableStay(const QString& stay) {
  // A text of exactly kLongestBelievedStay characters is still accepted.
  if (stay.isEmpty() || stay.size() > kLongestBelievedStay) return kNowhere;
  return stay;
}

// The text between an occurrence and its end marker, when the end marker lies
// before limit (where the next link begins): an end beyond it belongs to a
// later link, so this link is taken to have none. Keeps every piece cut from
// a page of many links inside its own link, and the walk over them linear.
QString CutBefore(const QString& text, MarkerCursor& ends, qsizetype from, qsizetype limit) {
  const qsizetype end = ends.NextFrom(from);
  // The whole end marker has to fit before limit. With a marker of 4 characters and limit 24, an
  // end at 20 is accepted, while one at 21 would reach 25 and gives an empty text.
  if (end < 0 || end + ends.markerSize() > limit) return {};
  return text.mid(from, end - from);
}

// Where the account lives and since when. A friend's house is read for the
// stay text; false when that request failed.
bool ReadWhereLiving(SiteSession& session, const QString& page, HouseStatus& status) {
  // Living nowhere is a valid reading, so it returns true with "0" as stay and host. The two
  // longer marks begin with this one, so without it neither can match.
  if (!page.contains(kLivingMark)) {
    status.stay = kNowhere;
    status.hostUid = kNowhere;
    status.hostName.clear();
    return true;
  }
  if (page.contains(kLivingAtHomeMark)) {
    status.stay = BelievableStay(ExtractBetween(page, status.ownName + QStringLiteral("</a><br>已住"), kDivEnd));
    // At home the account is its own host, so the later test for a changed host works here as it
    // does for a friend's house.
    status.hostUid = status.ownUid;
    status.hostName = status.ownName;
    return true;
  }
  const QString link = ExtractBetween(page, kLivingWithFriendMark, QStringLiteral(" class="));
  // The search starts at the friend's link, since the first ">" of the page would belong to some
  // other tag.
  status.hostName = ExtractBetween(FromFirst(page, kLivingWithFriendMark), QStringLiteral(">"), QStringLiteral("<"));
  const std::optional<QString> house = session.Get(QLatin1Char('/') + link);
  if (!house) return false;
  // The house page can name several guests. Starting at the row with the account's own name makes
  // the first "已住" after it the account's own.
  const QString guestRow = FromFirst(*house, QStringLiteral("class=\"sl\">") + status.ownName);
  status.stay = guestRow.contains(kStayedMark) ? BelievableStay(ExtractBetween(guestRow, kStayedMark, kDivEnd))
                                               : kNowhere;
  // The uid is what follows the last "=" of the link: "index.php?fuid=123" gives "123". Without
  // any "=" the position is -1 + 1 = 0 and the whole link is taken.
  status.hostUid = link.mid(link.lastIndexOf(QLatin1Char('=')) + 1);
  return true;
}

// Posts the stay a stay link's arguments "fuid,tuid,roomid" ask for; false when
// the request failed.
bool PostStay(HousePlay& play, const QString& arguments) {
  const QString fuid = arguments.section(QLatin1Char(','), 0, 0);
  const QString tuid = arguments.section(QLatin1Char(','), 1, 1);
  // Takes everything from the third field on: "11,22,5" gives fuid 11, tuid 22 and roomid 5, and a
  // further comma would stay in roomid.
  const QString roomid = arguments.section(QLatin1Char(','), 2);
  const QStringList form = {
      QStringLiteral("verify=") + play.state.houseStatus.HouseVerify,
      QStringLiteral("roomid=") + roomid,
      QStringLiteral("tuid=") + tuid,
      QStringLiteral("fuid=") + fuid,
      QStringLiteral("status=0"),
  };
  // True means only that an answer came. Its text is not looked at, which is why TryMove reads the
  // status afterwards.
  return play.session.PostForm(QStringLiteral("/house/stayhouse.php"), form).has_value();
}

// One MoveHouse call once the credentials are there.
class HouseMover {
 public:
  explicit HouseMover(HousePlay& play)
      : play_(play), status_(play.state.houseStatus), pane_(play.context, kHousePane, play.tally) {}

  MoveResult Run() {
    // Only Unreadable ends the call. With NoFriendListed the status is still shown, but there are
    // no candidates and no move can succeed.
    if (ReadHouseStatus(play_) == HouseRead::Unreadable) return MoveResult::Interrupted;
    pane_.Name(status_.ownName);
    qint64 hours = kHoursWhenNowhere;
    if (status_.stay == kNowhere) {
      Blue(QStringLiteral("目前露宿街头"));
    } else {
      Blue(QStringLiteral("住    在:") + status_.hostName + QStringLiteral(" [") + status_.stay + QLatin1Char(']'));
      const std::optional<qint64> stayHours = StayHours(status_.stay);
      // A stay text that cannot be turned into hours ends the call, since the one-hour rule could
      // not be checked.
      if (!stayHours) return MoveResult::Interrupted;
      hours = *stayHours;
    }
    pane_.Cash(status_.cash);
    // The cash is read as a number before anything is changed, because Finish needs it to work out
    // the profit.
    const std::optional<qint64> cashBefore = WholeNumber(status_.cash);
    if (!cashBefore) return MoveResult::Interrupted;
    if (hours < 1) return RefuseForNow();

    pane_.Banner(QStringLiteral("开始换房"));
    // Has to be kept before the first attempt, as each new reading overwrites hostUid.
    hostBefore_ = status_.hostUid;
    // Later readings rebuild the stored list; the candidates stay as read now.
    const QVector<HouseFriend> candidates = status_.friends;
    if (TryMainFirst(candidates)) {
      Blue(QStringLiteral("换住到主帐户房间成功"));
      return Finish(*cashBefore);
    }
    if (RandomWalk(candidates)) {
      Blue(QStringLiteral("换房成功"));
      return Finish(*cashBefore);
    }
    // RandomWalk returns false both for a stop and for a full round without success; this test
    // tells the two apart.
    if (play_.context.StopRequested()) return MoveResult::Interrupted;
    pane_.Failure(QStringLiteral("没有换房空位"));
    pane_.Banner(QStringLiteral("结束换房"));
    return MoveResult::NoHouseTookUs;
  }

 private:
  // An account living nowhere has no stay to measure, so it gets a value that clears the one-hour
  // limit.
  static constexpr qint64 kHoursWhenNowhere = 999;

  MoveResult RefuseForNow() {
    Red(QStringLiteral("居住时间不满1小时不能换房"));
    if (!play_.cycle.Synced()) {
      // While the cycle is not synced, the minutes already lived are passed on to it; a stay text
      // without readable minutes is skipped.
      if (const std::optional<int> minutes = StayMinutes(status_.stay)) play_.cycle.NoteMinutesLived(*minutes);
    }
    // Done rather than NoHouseTookUs, so HouseModule does not report the step as unfinished.
    return MoveResult::Done;
  }

  bool TryMainFirst(const QVector<HouseFriend>& candidates) {
    const QString& mainFirst = play_.state.MainFirstUid;
    // No main account is set, this account is the main one, or it already lives there. In the last
    // case a move could not change the host, and TryMove would count it as failed.
    if (mainFirst.isEmpty() || mainFirst == status_.ownUid || mainFirst == hostBefore_) return false;
    // The main account's house is tried only when it is among this account's friends.
    const bool listed = std::any_of(candidates.cbegin(), candidates.cend(),
                                    [&mainFirst](const HouseFriend& candidate) { return candidate.uid == mainFirst; });
    return listed && TryMove(mainFirst);
  }

  // Every candidate once, from a random one on, wrapping around.
  bool RandomWalk(const QVector<HouseFriend>& candidates) {
    const qsizetype count = candidates.size();
    // The test for count keeps an empty list from asking for a random number out of an empty
    // range.
    const qsizetype start = count > 0 ? QRandomGenerator::global()->bounded(count) : 0;
    for (qsizetype k = 0; k < count; ++k) {
      // Asked before each candidate, as one attempt takes several requests.
      if (play_.context.StopRequested()) return false;
      // With 4 candidates and start 2 the order is 2, 3, 0, 1. Only the uid is needed to move.
      if (TryMove(candidates.at((start + k) % count).uid)) return true;
    }
    return false;
  }

  // The stay was asked for, the status reads with friends, and the host changed.
  bool TryMove(const QString& friendUid) {
    // The order matters: the status is read only after a stay was posted, and hostUid is compared
    // only after that reading. The comparison is with the host at the start of the call, not with
    // the one before this attempt.
    return StayAtFriend(play_, friendUid) && ReadHouseStatus(play_) == HouseRead::FriendsListed &&
           status_.hostUid != hostBefore_;
  }

  MoveResult Finish(qint64 cashBefore) {
    pane_.Banner(QStringLiteral("结束换房"));
    Blue(QStringLiteral("住    在:") + status_.hostName);
    const std::optional<qint64> cash = WholeNumber(status_.cash);
    // The move itself has already happened here, but without a readable amount there is no profit
    // to show, and the cycle is not marked as synced.
    if (!cash) {
      pane_.Failure(QStringLiteral("换房失败"));
      return MoveResult::Interrupted;
    }
    // The difference is signed: 1000 before and 950 now give -50.
    pane_.CashWithProfit(status_.cash, *cash - cashBefore, PaneLogger::ProfitSpacing::Spaced);
    play_.cycle.MarkSynced();
    return MoveResult::Done;
  }

  void Blue(const QString& text) const { pane_.Blue(text); }
  void Red(const QString& text) const { pane_.Red(text); }

  HousePlay& play_;
  // Refers to the shared status, so its values change with every ReadHouseStatus call. Nothing
  // read through it may be assumed to last across an attempt.
  const HouseStatus& status_;
  const PaneLogger pane_;
  QString hostBefore_;
};

}  // namespace

QString HousePagePath() { return QStringLiteral("/app/app.php?aid=1062&") + MakeCacheBuster(); }

// The token, the own uid and name, and the cash.
void ReadOwnHouseFacts(const QString& page, HouseStatus& status) {
  const QString verify = ExtractBetween(page, QStringLiteral("var verify = \""), QStringLiteral("\";"));
  // A page without a token leaves the earlier one in place, while name and cash are overwritten in
  // any case.
  if (!verify.isEmpty()) status.HouseVerify = verify;
  const qsizetype underscore = status.HouseVerify.indexOf(QLatin1Char('_'));
  // The uid is the part of the token before its first underscore, so "123_456" gives "123"; a
  // token without one gives an empty uid.
  status.ownUid = underscore < 0 ? QString() : status.HouseVerify.left(underscore);
  status.ownName = ExtractBetween(page, QStringLiteral("<a href=\"/home/\" class=\"sl2\">"), QStringLiteral("</a>"));
  // Starting at the cash label skips the title attributes that come earlier on the page.
  status.cash =
      ExtractBetween(FromFirst(page, QStringLiteral("现金：")), QStringLiteral("title=\""), QStringLiteral("元\">"));
}

QString HouseFriendListPath(const QString& page) {
  const QString script = ExtractBetween(page, QStringLiteral("function mystay()"), QStringLiteral("}"));
  // The slash after the quote is part of the marker, so the path comes back without it and
  // ReadHouseStatus puts it in front again.
  return ExtractBetween(script, QStringLiteral("url = '/"), QStringLiteral("';"));
}

bool ReadHouseFriends(const QString& list, HouseStatus& status) {
  MarkerCursor links(list, kGotoUserMark);
  MarkerCursor uidEnds(list, QStringLiteral(");"));
  MarkerCursor tagEnds(list, QStringLiteral(">"));
  MarkerCursor nameEnds(list, QStringLiteral("</a>"));
  QSet<QString> listed;
  // Uids already in the status count as listed, so the result is true only when this list added
  // someone new.
  for (const HouseFriend& known : std::as_const(status.friends)) listed.insert(known.uid);
  bool found = false;
  for (qsizetype at = links.NextFrom(0); at >= 0;) {
    const qsizetype next = links.NextFrom(at + 1);
    // A link's text ends where the next link begins, or at the end of the list for the last one.
    const qsizetype limit = next < 0 ? list.size() : next;
    const QString uid = CutBefore(list, uidEnds, at + kGotoUserMark.size(), limit);
    if (!uid.isEmpty() && uid != status.ownUid && !listed.contains(uid)) {
      // The name is the text of this same link.
      const qsizetype tagEnd = tagEnds.NextFrom(at + 1);
      // A link without a readable name still adds the friend, with an empty name, because moving
      // goes by the uid alone.
      const QString name = tagEnd < 0 || tagEnd >= limit ? QString() : CutBefore(list, nameEnds, tagEnd + 1, limit);
      status.friends.append({uid, name});
      listed.insert(uid);
      found = true;
    }
    at = next;
  }
  return found;
}

QStringList HouseRoomIds(const QString& house, const QString& friendUid) {
  const QString roomMark = QStringLiteral("<a href=\"/~house/index.php?fuid=") + friendUid + QStringLiteral("&roomid=");
  MarkerCursor rooms(house, roomMark);
  MarkerCursor roomEnds(house, QStringLiteral("\">"));
  QStringList ids;
  for (qsizetype at = rooms.NextFrom(0); at >= 0;) {
    const qsizetype next = rooms.NextFrom(at + 1);
    // A room link without an end of its own adds an empty id, so the result has one entry per room
    // link.
    ids.append(CutBefore(house, roomEnds, at + roomMark.size(), next < 0 ? house.size() : next));
    at = next;
  }
  return ids;
}

HouseRead ReadHouseStatus(HousePlay& play) {
  HouseStatus& status = play.state.houseStatus;
  const std::optional<QString> page = play.session.Get(HousePagePath());
  if (!page) return HouseRead::Unreadable;
  // Comes before ReadWhereLiving, which looks for the own name on the page and takes ownUid as
  // host when the account is at home.
  ReadOwnHouseFacts(*page, status);
  if (!ReadWhereLiving(play.session, *page, status)) return HouseRead::Unreadable;
  // ReadHouseFriends only appends and skips known uids. Without clearing, a second reading would
  // find nobody new and return NoFriendListed, and TryMove would take a successful move for a
  // failed one.
  status.friends.clear();
  const QString listPath = HouseFriendListPath(*page);
  if (listPath.isEmpty()) return HouseRead::NoFriendListed;
  const std::optional<QString> list = play.session.Get(QLatin1Char('/') + listPath);
  // Not Unreadable: stay, host and cash were already read from the page and can be used.
  if (!list) return HouseRead::NoFriendListed;
  return ReadHouseFriends(*list, status) ? HouseRead::FriendsListed : HouseRead::NoFriendListed;
}

bool StayAtFriend(HousePlay& play, const QString& friendUid) {
  const std::optional<QString> house =
      play.session.Get(QStringLiteral("/~house/index.php?_lgmode=pri&fuid=") + friendUid);
  if (!house) return false;
  // The house page itself offers a stay, so the rooms need not be visited.
  if (house->contains(kStayLinkMark)) {
    const QString arguments = ExtractBetween(*house, kStayLinkMark, QStringLiteral(")"));
    if (arguments.isEmpty()) return false;
    return PostStay(play, arguments);
  }
  // A house of several rooms: every room page that offers a stay gets a request.
  bool result = false;
  for (const QString& room : HouseRoomIds(*house, friendUid)) {
    const std::optional<QString> roomPage =
        play.session.Get(QStringLiteral("/~house/index.php?fuid=") + friendUid + QStringLiteral("&roomid=") + room);
    // A lost answer ends the walk but keeps what was reached: true if an earlier room's request
    // was answered.
    if (!roomPage) return result;
    const QString arguments = ExtractBetween(*roomPage, kStayLinkMark, QStringLiteral(")"));
    // This room offers no stay; the next one may.
    if (arguments.isEmpty()) continue;
    if (!PostStay(play, arguments)) return result;
    result = true;
  }
  return result;
}

MoveResult MoveHouse(HousePlay& play, const QString& email, const QString& password) {
  if (email.isEmpty() || password.isEmpty()) {
    play.context.Log(QStringLiteral("请输入Email和密码！"), kHousePane, kRed);
    // Logged directly, since no HouseMover and so no pane logger exists yet. Done keeps the step
    // from counting as unfinished.
    return MoveResult::Done;
  }
  return HouseMover(play).Run();
}

}  // namespace vantuo
