/*
 * Simulates friendships for the demo site: friend lists, invitations, system messages and
 * profiles. Install fills the world once, then routes five addresses to handlers that stand behind
 * a check for a logged-in account. Invite records an invitation and puts a waiting request among
 * the invitee's messages; MessagePage shows it with a link that carries both ids, and Accept finds
 * it again by those ids and joins the two friend lists. The state sits in hashes keyed by uid and
 * takes no lock of its own: Build enters through WithWorld, and the handlers run under the site's
 * lock.
 */
#include "demosite/friends_game.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <iterator>

#include "demosite/demo_site.h"
#include "demosite/pages.h"

namespace vantuo::demo {
namespace {

// Keeps the friends' world numbers apart from the other games'.
constexpr quint32 kFriendsStream = 0xF71E0D5u;
constexpr int kPeople = 24;
constexpr int kPeoplePerAccount = 4;

const char* const kSurnames[] = {"孔", "曹", "严", "华", "金", "魏", "陶", "姜", "谢", "邹", "喻", "柏"};
const char* const kGivenNames[] = {"小雨", "明轩", "若曦", "天佑", "可馨", "博文", "雅静", "国强"};

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The site's frame with its navigation line above the body.
QString Layout(const QString& title, const QString& body) {
  return HtmlDocument(S("万拓网 - ") + title, QString(),
                      S("<div id=\"nav\"><a href=\"/home/\">首页</a> <a href=\"/friend/\">好友</a> "
                        "<a href=\"/msg/sys.php?type=1&amp;start=0\">系统消息</a></div>\n") +
                          body);
}

// Escapes the text itself, so callers pass it plain.
QString TextPage(const QString& title, const QString& text) {
  return Layout(title, QStringLiteral("<p class=\"notice\">%1</p>\n").arg(text.toHtmlEscaped()));
}

// The offset counts entries, not pages. A missing, malformed or negative start becomes 0, so
// callers can hand the result straight to mid.
int Offset(const RequestView& request) {
  bool ok = false;
  const int start = request.Query(QStringLiteral("start")).toInt(&ok);
  return ok && start > 0 ? start : 0;
}

// The entry markups, as the two kinds of list page draw them.
QString OwnEntry(const QString& uid, const QString& name) {
  const QString u = uid.toHtmlEscaped();
  // This form of arg fills all places in one pass, so a name that contains "%1" is shown as typed;
  // chained arg calls would substitute inside it.
  return QStringLiteral(
             "<div class=\"l\" style=\"width:190px; height:90px; padding-top:15px; margin:0 10px 10px 0px; "
             "border-bottom:1px dashed #DEDEDE; position:relative;\">\n"
             "<a href=\"/home/?uid=%1\" target=\"_blank\"><img src=\"/avatar/%1.jpg\" width=\"48\" height=\"48\"></a>\n"
             "<p><a href=\"/home/?uid=%1\" target=\"_blank\">%2</a></p>\n"
             "<p><a href=\"/friend/?uid=%1\">%3</a></p>\n</div>\n")
      .arg(u, name.toHtmlEscaped(), S("TA的好友"));
}

QString FriendsFriendEntry(const QString& uid, const QString& name) {
  const QString u = uid.toHtmlEscaped();
  return QStringLiteral(
             "<div class=\"l\" style=\"width:190px; padding:0px; padding-bottom:0; margin:0 10px 10px 0px; \">\n"
             "<a href=\"/home/?uid=%1\"><img src=\"/avatar/%1.jpg\" width=\"48\" height=\"48\"></a>\n"
             "<p><a href=\"/home/?uid=%1\">%2</a> <a href=\"javascript:addfriend(%1);\">%3</a></p>\n</div>\n")
      .arg(u, name.toHtmlEscaped(), S("加为好友"));
}

// "上一页" and "下一页" links below a list of total entries shown from start.
QString Pager(const QString& address, int start, int perPage, qsizetype total) {
  // The address must already be escaped for HTML and end in "start=", because the offset is
  // appended to it. With 95 entries at 40 a page, start 40 links back to 0 and on to 80, while
  // start 80 links back to 40 only.
  QString pager;
  if (start > 0) {
    pager += QStringLiteral("<a href=\"%1%2\">%3</a> ")
                 .arg(address, QString::number(std::max(start - perPage, 0)), S("上一页"));
  }
  if (start + perPage < total) {
    pager += QStringLiteral("<a href=\"%1%2\">%3</a>").arg(address, QString::number(start + perPage), S("下一页"));
  }
  return QStringLiteral("<div class=\"pager\">%1</div>\n").arg(pager);
}

// The message of an invitation as the invitee reads it.
QString Postscript(const QString& content) {
  // One leading "+++" goes, then the blanks at both ends: "+++ hi " becomes "hi". A bare "+++"
  // becomes empty, and Invite then leaves the postscript out.
  QString text = content;
  if (text.startsWith(QLatin1String("+++"))) text.remove(0, 3);
  return text.trimmed();
}

}  // namespace

void FriendsGame::Install(DemoSite& site) {
  site.WithWorld([this](World& world) { Build(world); });
  // The handlers dereference call.account without a test, so each route has to go through this
  // wrapper; without a session the visitor is sent to the front page.
  const auto loggedIn = [this](Reply (FriendsGame::*handler)(const Call&)) {
    return [this, handler](const Call& call) {
      return call.account ? (this->*handler)(call) : Reply::Redirect(QStringLiteral("/"));
    };
  };
  site.Handle(QStringLiteral("GET"), QStringLiteral("/friend/"), loggedIn(&FriendsGame::FriendPage));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/friend/addverify.php"), loggedIn(&FriendsGame::Invite));
  site.Handle(QStringLiteral("GET"), QStringLiteral("/msg/sys.php"), loggedIn(&FriendsGame::MessagePage));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/friend/editfriend.php"), loggedIn(&FriendsGame::Accept));
  site.Handle(QStringLiteral("GET"), QStringLiteral("/set/detail.php"), loggedIn(&FriendsGame::Profile));
}

// --- World ---

// The demo accounts are friends of one another, and each has four friends
// among two dozen people who are no account; each person has friends among
// the people too, so every account has friends of friends to invite. Three
// of the people ask the first account to be its friend.
void FriendsGame::Build(World& world) {
  QRandomGenerator random(world.seed() ^ kFriendsStream);
  QStringList people;
  QSet<QString> taken;
  // Account uids count as taken from the start, so no drawn person can share one and be mistaken
  // for an account by FindByUid.
  for (const DemoAccount& account : world.accounts()) taken.insert(account.uid);
  const auto surnames = static_cast<quint32>(std::size(kSurnames));
  const auto givenNames = static_cast<quint32>(std::size(kGivenNames));
  // Runs until 24 distinct people exist; a uid drawn twice is skipped and drawn again, so the
  // indexes used below are all filled.
  while (people.size() < kPeople) {
    const QString uid = QString::number(60000000 + random.bounded(30000000u));
    if (taken.contains(uid)) continue;
    taken.insert(uid);
    people << uid;
    AddPerson(uid, S(kSurnames[random.bounded(surnames)]) + S(kGivenNames[random.bounded(givenNames)]));
  }
  const QVector<DemoAccount>& accounts = world.accounts();
  // Takes each pair once, as Befriend writes both lists.
  for (qsizetype i = 0; i < accounts.size(); ++i) {
    for (qsizetype j = i + 1; j < accounts.size(); ++j) Befriend(accounts.at(i).uid, accounts.at(j).uid);
  }
  // Account 0 gets people 0 to 3, account 1 people 4 to 7. From the seventh account on the modulo
  // wraps round, and people are shared.
  for (qsizetype i = 0; i < accounts.size(); ++i) {
    for (int k = 0; k < kPeoplePerAccount; ++k) {
      Befriend(accounts.at(i).uid, people.at((kPeoplePerAccount * i + k) % kPeople));
    }
  }
  // Two rings with steps 1 and 5 link the people. Person 0 is joined to 1 and 5 on its own turn
  // and to 19 and 23 on theirs, so each person has four friends among the others.
  for (int j = 0; j < kPeople; ++j) {
    Befriend(people.at(j), people.at((j + 1) % kPeople));
    Befriend(people.at(j), people.at((j + 5) % kPeople));
  }
  if (accounts.isEmpty()) return;
  const QString first = accounts.front().uid;
  AddNotice(first, S("欢迎来到万拓网！邀请好友一起玩游戏吧。"));
  // People 20, 21 and 22 ask. The first account already has people 0 to 3, and the AreFriends test
  // keeps a friend from asking again if the constants change. The welcome notice was added
  // earlier, so it ends up below the requests.
  for (int j = kPeople - 4; j < kPeople - 1; ++j) {
    const QString from = people.at(j);
    if (!AreFriends(first, from)) AddFriendRequest(first, from, NameOf(world, from) + S("请求加你为好友"));
  }
}

// Leaves lastSmid_ alone, so messages added afterwards get ids that no removed message had.
void FriendsGame::RemoveAll() {
  friends_.clear();
  peopleNames_.clear();
  messages_.clear();
  invitations_.clear();
}

void FriendsGame::AddPerson(const QString& uid, const QString& name) { peopleNames_.insert(uid, name); }

void FriendsGame::Befriend(const QString& a, const QString& b) {
  if (a == b) return;
  // The two lists are tested separately because SetFriends can leave a friendship in one of them
  // only. The work on ofA ends before friends_[b] is looked up, as that may insert an entry and
  // move the others.
  QStringList& ofA = friends_[a];
  if (!ofA.contains(b)) ofA << b;
  QStringList& ofB = friends_[b];
  if (!ofB.contains(a)) ofB << a;
}

// Can make a friendship one-sided: AreFriends(a, b) reads only a's list, so it may then differ
// from AreFriends(b, a).
void FriendsGame::SetFriends(const QString& uid, const QStringList& friends) { friends_.insert(uid, friends); }

// Stores the text plain, since MessagePage escapes it, and does not look for an earlier request;
// Invite does that before it calls.
QString FriendsGame::AddFriendRequest(const QString& toUid, const QString& fromUid, const QString& text) {
  const QString smid = NextSmid();
  Prepend(toUid, {smid, fromUid, text, false});
  return smid;
}

// The empty fromUid is what makes this a notice: IsWaitingRequest is then false, and the page
// offers no link to accept.
QString FriendsGame::AddNotice(const QString& uid, const QString& text) {
  const QString smid = NextSmid();
  Prepend(uid, {smid, {}, text, false});
  return smid;
}

// An account's name wins over a person's. A uid that has neither, such as one entered through
// SetFriends, stands for itself.
QString FriendsGame::NameOf(World& world, const QString& uid) const {
  if (const DemoAccount* account = world.FindByUid(uid)) return account->name;
  return peopleNames_.value(uid, uid);
}

// A friend list alone makes a uid known, so a test can set one up with SetFriends without naming
// the person.
bool FriendsGame::Knows(World& world, const QString& uid) const {
  return world.FindByUid(uid) || peopleNames_.contains(uid) || friends_.contains(uid);
}

// One counter serves all accounts, so an smid identifies a message across the whole site. The
// first one given out is 70001.
QString FriendsGame::NextSmid() { return QString::number(++lastSmid_); }

void FriendsGame::Prepend(const QString& uid, const SystemMessage& message) { messages_[uid].prepend(message); }

// --- Pages ---

Reply FriendsGame::FriendPage(const Call& call) {
  const QString& self = call.account->uid;
  const QString asked = call.request.Query(QStringLiteral("uid"));
  // The pager's links carry the account's own uid, so that uid has to select the same markup as a
  // missing one.
  const bool own = asked.isEmpty() || asked == self;
  const QString owner = own ? self : asked;
  if (!Knows(call.world, owner)) return Reply::Page(TextPage(S("好友"), S("该用户不存在。")));
  const QStringList list = friends_.value(owner);
  const int start = Offset(call.request);
  QString entries;
  // mid returns an empty list when start lies past the end; the page then has no entries but keeps
  // the link back.
  for (const QString& uid : list.mid(start, kFriendsPerPage)) {
    entries += own ? OwnEntry(uid, NameOf(call.world, uid)) : FriendsFriendEntry(uid, NameOf(call.world, uid));
  }
  const QString title = own ? S("我的好友") : NameOf(call.world, owner) + S("的好友");
  const QString address = QStringLiteral("/friend/?uid=%1&amp;viewtype=&amp;start=").arg(owner.toHtmlEscaped());
  return Reply::Page(Layout(title, QStringLiteral("<h1>%1</h1>\n<p>%2</p>\n<div class=\"friends\">\n%3</div>\n%4")
                                       .arg(title.toHtmlEscaped(), S("共%1位好友").arg(list.size()), entries,
                                            Pager(address, start, kFriendsPerPage, list.size()))));
}

Reply FriendsGame::Invite(const Call& call) {
  const QString& self = call.account->uid;
  const QString to = call.request.Form(QStringLiteral("touid"));
  const QString title = S("加为好友");
  if (to.isEmpty() || !Knows(call.world, to)) return Reply::Page(TextPage(title, S("该用户不存在。")));
  if (to == self) return Reply::Page(TextPage(title, S("不能加自己为好友。")));
  if (AreFriends(self, to)) return Reply::Page(TextPage(title, S("你们已经是好友了。")));
  // Looks only for a request from this account that still waits. If the other side has already
  // asked, this invitation goes through as well, and Accept later settles both.
  const QVector<SystemMessage> theirs = messages_.value(to);
  const bool waiting = std::any_of(theirs.cbegin(), theirs.cend(), [&self](const SystemMessage& message) {
    return message.IsWaitingRequest() && message.fromUid == self;
  });
  if (waiting) return Reply::Page(TextPage(title, S("你已经发过好友请求了，请等待对方确认。")));
  const QString content = call.request.Form(QStringLiteral("content"));
  // The record keeps the content as it came in, "+++" included; just the message text below gets
  // the cleaned postscript.
  invitations_.append({self, to, content});
  QString text = NameOf(call.world, self) + S("请求加你为好友");
  if (const QString postscript = Postscript(content); !postscript.isEmpty()) text += S("，附言：") + postscript;
  AddFriendRequest(to, self, text);
  return Reply::Page(TextPage(title, S("好友请求已发送，请等待对方确认。")));
}

Reply FriendsGame::MessagePage(const Call& call) {
  const QString title = S("系统消息");
  if (call.request.Query(QStringLiteral("type")) != QLatin1String("1")) {
    return Reply::Page(TextPage(title, S("没有这类消息。")));
  }
  const QVector<SystemMessage> messages = messages_.value(call.account->uid);
  const int start = Offset(call.request);
  QString rows;
  for (const SystemMessage& message : messages.mid(start, kMessagesPerPage)) {
    QString actions;
    if (message.IsWaitingRequest()) {
      // The link carries the sender's uid and the smid because Accept looks for a request that
      // matches both.
      actions = QStringLiteral(
                    "<p><a href=\"javascript:agreefriend(%1, %2);\">%3</a> <a href=\"javascript:ignorefriend(%2);\">"
                    "%4</a></p>\n")
                    .arg(message.fromUid.toHtmlEscaped(), message.smid.toHtmlEscaped(), S("同意"), S("忽略"));
    } else if (message.accepted) {
      actions = S("<p>已同意</p>\n");
    }
    rows += QStringLiteral("<div class=\"sysmsg\" id=\"msg%1\">\n<p>%2</p>\n%3</div>\n")
                .arg(message.smid.toHtmlEscaped(), message.text.toHtmlEscaped(), actions);
  }
  // Depends on the whole list, not on this page of it, so a start past the end shows no such text.
  if (messages.isEmpty()) rows = S("<p>没有系统消息。</p>\n");
  return Reply::Page(Layout(title, QStringLiteral("<h1>%1</h1>\n%2%3")
                                       .arg(title, rows,
                                            Pager(QStringLiteral("/msg/sys.php?type=1&amp;start="), start,
                                                  kMessagesPerPage, messages.size()))));
}

Reply FriendsGame::Accept(const Call& call) {
  const QString& self = call.account->uid;
  const QString from = call.request.Form(QStringLiteral("fuid"));
  const QString smid = call.request.Form(QStringLiteral("smid"));
  const QString title = S("同意好友请求");
  // This lookup creates an empty list for an account without messages, so the search below simply
  // finds nothing.
  QVector<SystemMessage>& mine = messages_[self];
  const auto request = std::find_if(mine.begin(), mine.end(), [&](const SystemMessage& message) {
    return message.smid == smid && message.fromUid == from && message.IsWaitingRequest();
  });
  if (from.isEmpty() || request == mine.end()) {
    return Reply::Page(TextPage(title, S("该好友请求不存在或已处理。")));
  }
  // Must be set before messages_[from] is looked up: that may insert a new entry into the hash and
  // leave request and mine dangling.
  request->accepted = true;
  // A request the other way round is answered by the same friendship.
  for (SystemMessage& message : messages_[from]) {
    if (message.fromUid == self) message.accepted = true;
  }
  // Changes nothing for lists that already hold the friendship.
  Befriend(self, from);
  return Reply::Page(TextPage(title, S("你们已经成为好友了。")));
}

// Works for any known uid, friend or not. Unlike FriendPage, it does not fall back to the
// visitor's own account when uid is missing.
Reply FriendsGame::Profile(const Call& call) {
  const QString uid = call.request.Query(QStringLiteral("uid"));
  const QString title = S("个人资料");
  if (!Knows(call.world, uid)) return Reply::Page(TextPage(title, S("该用户不存在。")));
  return Reply::Page(Layout(title, S("<h1>%1</h1>\n<p>帐号 %2</p>\n<p>好友 %3 位</p>\n")
                                       .arg(NameOf(call.world, uid).toHtmlEscaped(), uid.toHtmlEscaped(),
                                            QString::number(FriendsOf(uid).size()))));
}

}  // namespace vantuo::demo
