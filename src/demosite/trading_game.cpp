/*
 * Simulates a friend-trading game in memory: it draws people, prices, friendships and cash from
 * the world's seed, then serves the pages and posts that change them. Install builds that state
 * and registers the routes behind a session check. The usual path runs from the home page, which
 * hands out verify, through the selection dialog to BuyDialog, which stores a one-time token; Buy
 * consumes it and leaves a pending treatment that Treat settles. Comforting is separate and needs
 * only ownership. Accounts and people live in two hashes joined by uid, since an account is also a
 * person who can be bought.
 */
#include "demosite/trading_game.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <iterator>

#include "demosite/demo_site.h"
#include "demosite/pages.h"
#include "demosite/token_script.h"

namespace vantuo::demo {
namespace {

// Keeps the trading world's numbers apart from the other games'.
constexpr quint32 kTradingStream = 0x51A7E028u;
constexpr int kOfferedAtMost = 8;
// Build indexes kPeopleNames with 0..kPeople - 1, so this must not exceed the eight names there.
constexpr int kPeople = 6;

const char* const kPeopleNames[] = {"小月", "阿强", "小兰", "大伟", "阿美", "老王", "小芳", "阿飞"};
// The position is part of the protocol: entry 0 is comforttype "1", so reordering changes what a
// posted number means.
const char* const kComforts[] = {"请他吃饭", "陪他聊天", "送他礼物", "带他旅游", "给他按摩"};

// The errno of the posts.
namespace slave_errno {
constexpr int kOk = 0;
constexpr int kNoSession = 1;
constexpr int kWrongVerify = 2;
constexpr int kWrongAcc = 3;
constexpr int kNotAFriend = 4;
constexpr int kAlreadyYours = 5;
constexpr int kHoldsEnough = 6;
constexpr int kNotEnoughCash = 7;
constexpr int kNoNickname = 8;
constexpr int kWrongTreatment = 9;
constexpr int kNotYourSlave = 10;
constexpr int kNoSuchComfort = 11;
}  // namespace slave_errno

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const char* ErrorText(int error) {
  switch (error) {
    case slave_errno::kOk: return "操作成功";
    case slave_errno::kNoSession: return "请先登录";
    // A wrong verify and a wrong acc share one text; only errno tells them apart.
    case slave_errno::kWrongVerify:
    case slave_errno::kWrongAcc: return "参数错误，请刷新页面";
    case slave_errno::kNotAFriend: return "只能购买你的好友";
    case slave_errno::kAlreadyYours: return "他已经是你的奴隶了";
    case slave_errno::kHoldsEnough: return "你的奴隶已经满了";
    case slave_errno::kNotEnoughCash: return "你的现金不够";
    case slave_errno::kNoNickname: return "请给他起个绰号";
    case slave_errno::kWrongTreatment: return "没有要处置的奴隶";
    case slave_errno::kNotYourSlave: return "他不是你的奴隶";
    case slave_errno::kNoSuchComfort: return "没有这种安抚方式";
  }
  return "系统繁忙";
}

Reply Answer(int error) {
  QJsonObject object;
  object.insert(QStringLiteral("errno"), error);
  object.insert(QStringLiteral("error"), S(ErrorText(error)));
  return Reply::Json(object);
}

// A dialog the game opens in a frame: UTF-8 bytes even where the site
// declares another charset.
Reply Dialog(const QString& html) {
  Reply reply = Reply::Page(QStringLiteral("<div class=\"dialog\">\n") + html + QStringLiteral("</div>\n"));
  reply.utf8Body = true;
  return reply;
}

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

// Yields eight digits, 10000000 to 99999999, and redraws on a collision. The caller has to add the
// result to taken itself.
QString DrawUid(QRandomGenerator& random, const QSet<QString>& taken) {
  for (;;) {
    const QString uid = QString::number(10000000 + random.bounded(90000000u));
    if (!taken.contains(uid)) return uid;
  }
}

// Two to four comfort choices, their values the comfort numbers, first the one
// drawn first: slaves differ in what their dialog offers first.
QStringList DrawComforts(QRandomGenerator& random) {
  QStringList all;
  for (qsizetype i = 0; i < static_cast<qsizetype>(std::size(kComforts)); ++i) all << QString::number(i + 1);
  // A full shuffle before the cut below, so both the choice of comforts and their order vary
  // between slaves.
  for (qsizetype i = all.size() - 1; i > 0; --i) all.swapItemsAt(i, random.bounded(static_cast<quint32>(i + 1)));
  // bounded(3) is 0..2, hence two to four of the five.
  return all.mid(0, 2 + random.bounded(3u));
}

// The comfort a value stands for: the values are its number from 1.
QString ComfortName(const QString& type) {
  // toInt() gives 0 for text that is no number, so the index becomes -1 and the general word is
  // used.
  const int index = type.toInt() - 1;
  if (index < 0 || index >= static_cast<int>(std::size(kComforts))) return S("安抚");
  return S(kComforts[index]);
}

// Adds a tenth in whole numbers but at least 10: 250 becomes 275, while 95 becomes 105 because 95
// / 10 is only 9.
qint64 RaisedPrice(qint64 price) { return price + std::max<qint64>(10, price / 10); }

}  // namespace

// The world is drawn before any route is registered, so no handler meets empty tables. The
// handlers keep this, so the module must live as long as they can be called.
void TradingModule::Install(DemoSite& site) {
  site.WithWorld([this](World& world) { Build(world); });
  // Wraps a member handler in the session check. page chooses the refusal: a browser page is
  // redirected to the start page, a post gets JSON with kNoSession. Handlers dereference
  // call.account unchecked, so a new route has to go through this wrapper.
  const auto withAccount = [this](Reply (TradingModule::*handler)(const Call&), bool page) {
    return [this, handler, page](const Call& call) {
      if (!call.account) return page ? Reply::Redirect(QStringLiteral("/")) : Answer(slave_errno::kNoSession);
      return (this->*handler)(call);
    };
  };
  site.Handle(QStringLiteral("GET"), QStringLiteral("/~slave/index.php"), withAccount(&TradingModule::HomePage, true));
  site.Handle(QStringLiteral("GET"), QStringLiteral("/slave/selslave_dialog.php"),
              withAccount(&TradingModule::SelectionDialog, true));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/slave/buy_dialog.php"),
              withAccount(&TradingModule::BuyDialog, true));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/slave/buy.php"), withAccount(&TradingModule::Buy, false));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/slave/pain1_submit.php"),
              withAccount(&TradingModule::Treat, false));
  site.Handle(QStringLiteral("GET"), QStringLiteral("/slave/comfort_dialog.php"),
              withAccount(&TradingModule::ComfortDialog, true));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/slave/comfort1.php"), withAccount(&TradingModule::Comfort, false));
}

// --- World ---

void TradingModule::Build(World& world) {
  // A generator of its own makes the starting state depend on the seed and the accounts alone, and
  // takes nothing from the sequence behind World::Draw().
  QRandomGenerator random(world.seed() ^ kTradingStream);
  QSet<QString> uids;
  // Account uids are reserved first, so that a drawn person cannot replace an account in people_.
  for (const DemoAccount& account : world.accounts()) uids.insert(account.uid);
  const auto add = [this, &random](const QString& uid, const QString& name) {
    SlavePerson person;
    person.uid = uid;
    person.name = name;
    // Prices run from 200 to 490 in steps of 10.
    person.price = 200 + 10 * static_cast<qint64>(random.bounded(30u));
    person.comfortTypes = DrawComforts(random);
    AddPerson(person);
  };
  for (const DemoAccount& account : world.accounts()) add(account.uid, account.name);
  QStringList people;
  for (int i = 0; i < kPeople; ++i) {
    const QString uid = DrawUid(random, uids);
    uids.insert(uid);
    people << uid;
    add(uid, S(kPeopleNames[i]));
  }
  for (const DemoAccount& account : world.accounts()) {
    SlaveAccount& state = accounts_[account.uid];
    // Two 32-bit draws as 16 hex digits; the padding keeps leading zeros, so the length is
    // constant.
    state.verify = QString::number(random.generate(), 16).rightJustified(8, QLatin1Char('0')) +
                   QString::number(random.generate(), 16).rightJustified(8, QLatin1Char('0'));
    // Enough for a purchase or two: a pass also meets a purchase refused.
    state.cash = 300 + 100 * static_cast<qint64>(random.bounded(3u));
    for (const DemoAccount& other : world.accounts()) {
      if (other.uid != account.uid) state.friends << other.uid;
    }
    for (const QString& uid : std::as_const(people)) {
      // Each person is a friend with a chance of two in three, so the accounts' lists differ.
      if (random.bounded(3u) != 0) state.friends << uid;
    }
    // Without this shuffle the other accounts would always lead the list, and the selection dialog
    // shows only its first few eligible entries.
    for (qsizetype i = state.friends.size() - 1; i > 0; --i) {
      state.friends.swapItemsAt(i, random.bounded(static_cast<quint32>(i + 1)));
    }
  }
  // A few people start as someone's slaves.
  for (const QString& uid : std::as_const(people)) {
    // About one person in three starts with an owner. The check for an empty account list protects
    // the at() below.
    if (random.bounded(3u) != 0 || world.accounts().isEmpty()) continue;
    const DemoAccount& owner = world.accounts().at(random.bounded(static_cast<quint32>(world.accounts().size())));
    // Hold numbers these as it does later purchases, so they come before anyone bought during
    // play.
    Hold(owner.uid, uid, S("小跟班"));
  }
}

// Finds the account's state or creates it, and does the same for its entry in people_. Callers may
// therefore rely on Person(account.uid) being non-null afterwards, as HomePage does.
SlaveAccount& TradingModule::StateOf(World& world, const DemoAccount& account) {
  auto found = accounts_.find(account.uid);
  if (found == accounts_.end()) {
    // An account the world gained after the trading world was drawn.
    SlaveAccount state;
    state.verify = QString::number(world.Draw(), 16).rightJustified(8, QLatin1Char('0'));
    // A late account starts with more cash than a drawn one but with no friends, so it has nobody
    // to buy until some are added.
    state.cash = 2000;
    found = accounts_.insert(account.uid, state);
  }
  if (!people_.contains(account.uid)) {
    // The price stays at the struct's default of 100, and only comfort "1" is offered.
    SlavePerson person;
    person.uid = account.uid;
    person.name = account.name;
    person.comfortTypes = {QStringLiteral("1")};
    AddPerson(person);
  }
  return *found;
}

// A person who is no demo account has no state, so the answer is nullptr even though Person()
// finds them. Buy depends on this when the former owner may be nobody.
SlaveAccount* TradingModule::Account(World& world, const QString& uid) {
  const DemoAccount* account = world.FindByUid(uid);
  return account ? &StateOf(world, *account) : nullptr;
}

SlavePerson* TradingModule::Person(const QString& uid) {
  const auto found = people_.find(uid);
  return found == people_.end() ? nullptr : &*found;
}

// A known uid keeps its place in order_, so replacing a person adds no duplicate. The whole record
// is replaced, including owner, nickname and heldSince.
void TradingModule::AddPerson(const SlavePerson& person) {
  if (!people_.contains(person.uid)) order_ << person.uid;
  people_.insert(person.uid, person);
}

// Walks order_ instead of the hash, whose iteration order is unspecified, so equal heldSince
// values are listed the same way on each run.
QStringList TradingModule::SlavesOf(const QString& ownerUid) const {
  QVector<const SlavePerson*> held;
  for (const QString& uid : order_) {
    const auto person = people_.constFind(uid);
    // An empty ownerUid marks a free person; without the first test, asking for the slaves of ""
    // would return everyone who is free.
    if (!ownerUid.isEmpty() && person != people_.cend() && person->ownerUid == ownerUid) held << &*person;
  }
  std::stable_sort(held.begin(), held.end(),
                   [](const SlavePerson* a, const SlavePerson* b) { return a->heldSince < b->heldSince; });
  QStringList uids;
  for (const SlavePerson* person : held) uids << person->uid;
  return uids;
}

// Changes ownership only: no cash moves, the price stays, and the limit kMostHeld is not checked.
// Buy does those parts around this call. An unknown slave is ignored.
void TradingModule::Hold(const QString& ownerUid, const QString& slaveUid, const QString& nickname) {
  SlavePerson* person = Person(slaveUid);
  if (!person) return;
  person->ownerUid = ownerUid;
  person->nickname = ownerUid.isEmpty() ? QString() : nickname;
  // Each call takes the next number, so the slave moves to the end of its new owner's list.
  // Releasing someone uses up a number too, which is harmless because only the order counts.
  person->heldSince = ++purchases_;
}

// Repeated calls add up, and a negative count changes nothing.
void TradingModule::HomeWithoutCountNext(int count) { homesWithoutCount_ += std::max(count, 0); }

void TradingModule::BuyDialogWithoutScriptFor(const QString& slaveUid, int count) {
  if (count > 0) dialogsWithoutScript_[slaveUid] += count;
}

// An empty value is refused before the comparison. Each handler that takes a verify calls this
// before it looks at the slave.
bool TradingModule::VerifyOk(const Call& call, const QString& verify) {
  return !verify.isEmpty() && verify == StateOf(call.world, *call.account).verify;
}

// --- Pages ---

Reply TradingModule::HomePage(const Call& call) {
  const DemoAccount& account = *call.account;
  const SlaveAccount& state = StateOf(call.world, account);
  const SlavePerson* self = Person(account.uid);
  const QStringList held = SlavesOf(account.uid);

  // Passing the texts to arg() together replaces the markers in one pass, so a name containing
  // "%2" is not taken for a marker.
  QString body = S("<h1>朋友买卖</h1>\n<p>%1 现金：%2元 身价：%3元</p>\n")
                     .arg(Escaped(account.name), QString::number(state.cash), QString::number(self->price));
  // A free account has an empty ownerUid, which finds nobody, so the owner line is left out.
  if (const SlavePerson* owner = Person(self->ownerUid)) {
    body += S("<p>我的主人：<a href=\"/!slave/index.php?uid=%1\">%2</a></p>\n").arg(owner->uid, Escaped(owner->name));
  }
  if (homesWithoutCount_ > 0) {
    // Each home page served uses up one requested fault. Only the number disappears; the list of
    // slaves below stays complete.
    --homesWithoutCount_;
    body += S("<p>我的奴隶</p>\n");
  } else {
    body += S("<p>我的奴隶：<strong class=\"dred\">%1</strong>/%2</p>\n").arg(held.size()).arg(kMostHeld);
  }
  body += QStringLiteral("<ul class=\"slaves\">\n");
  for (const QString& uid : held) {
    // SlavesOf returns only uids present in people_, so this pointer is never null.
    const SlavePerson& slave = *Person(uid);
    body += S("<li><strong><a href=\"/!slave/index.php?uid=%1\">%2</a></strong> 绰号：%3 身价：%4元 "
              "<a href=\"javascript:comfort(%1);\">安抚</a></li>\n")
                .arg(uid, Escaped(slave.name), Escaped(slave.nickname), QString::number(slave.price));
  }
  body += QStringLiteral("</ul>\n<a href=\"javascript:selslave();\">") + S("买奴隶") + QStringLiteral("</a>\n");
  // Hands verify to the page's script, which passes it on in the query of the selection dialog.
  const QString head = QStringLiteral(
                           "<script type=\"text/javascript\">\nvar g_verify = \"%1\";\n"
                           "function selslave() {\n  dialog('/slave/selslave_dialog.php?verify=' + g_verify);\n}\n"
                           "</script>\n")
                           .arg(state.verify);
  return Reply::Page(HtmlDocument(S("朋友买卖 - 万拓网"), head, body));
}

Reply TradingModule::SelectionDialog(const Call& call) {
  const DemoAccount& account = *call.account;
  if (!VerifyOk(call, call.request.Query(QStringLiteral("verify")))) return Dialog(S("<p>参数错误，请刷新页面</p>\n"));
  const SlaveAccount& state = StateOf(call.world, account);
  QString list;
  int offered = 0;
  for (const QString& uid : state.friends) {
    const SlavePerson* person = Person(uid);
    // Slaves the account already holds are skipped before counting, so they do not use up places
    // among the eight offers. Friends held by others stay on offer.
    if (!person || person->ownerUid == account.uid) continue;
    // The increment comes first: the eighth friend is still listed, the ninth ends the loop.
    if (++offered > kOfferedAtMost) break;
    list += S("<li><a href=\"javascript:parent.gotouser(%1)\" title=\"%2\">%2</a> 身价：%3元 "
              "<a href=\"javascript:buy(%1);\">买下</a></li>\n")
                .arg(uid, Escaped(person->name), QString::number(person->price));
  }
  if (list.isEmpty()) return Dialog(S("<p>没有可以购买的好友</p>\n"));
  return Dialog(S("<h3>选择要购买的好友</h3>\n<ul>\n") + list + QStringLiteral("</ul>\n"));
}

Reply TradingModule::BuyDialog(const Call& call) {
  const DemoAccount& account = *call.account;
  SlaveAccount& state = StateOf(call.world, account);
  // Cleared ahead of every check, so even a refused dialog cancels the token of the one before it.
  state.dialogSlave.clear();
  state.dialogAcc.clear();
  if (!VerifyOk(call, call.request.Form(QStringLiteral("verify")))) return Dialog(S("<p>参数错误，请刷新页面</p>\n"));
  const QString uid = call.request.Form(QStringLiteral("slaveuid"));
  const SlavePerson* person = Person(uid);
  if (!person || !state.friends.contains(uid)) return Dialog(S("<p>只能购买你的好友</p>\n"));
  if (person->ownerUid == account.uid) return Dialog(S("<p>他已经是你的奴隶了</p>\n"));

  state.dialogSlave = uid;
  // Remembered for Buy, which derives the treatment from what this dialog asked.
  state.dialogAskedNickname = person->ownerUid.isEmpty();
  QString html;
  // value() reads without creating an entry, so uids with no requested fault do not fill the hash.
  if (dialogsWithoutScript_.value(uid) > 0) {
    --dialogsWithoutScript_[uid];
    state.dialogAcc.clear();  // nothing a client could send matches
  } else {
    // A fresh seed for each dialog gives it its own script, while the same world seed and the same
    // sequence of draws reproduce it.
    const TokenScript script = MakeTokenScript(call.world.Draw());
    state.dialogAcc = script.token;
    state.issuedTokens << script.token;
    html += QStringLiteral("<script type=\"text/javascript\">\n") + script.script + QStringLiteral("</script>\n");
  }
  html += S("<p>购买 %1 需要 %2元</p>\n").arg(Escaped(person->name), QString::number(person->price));
  if (state.dialogAskedNickname) {
    html += S("<p>给他起个绰号：<input type=\"text\" name=\"nick\" value=\"\" /></p>\n");
  } else if (const SlavePerson* owner = Person(person->ownerUid)) {
    html += S("<p>他现在是 %1 的奴隶</p>\n").arg(Escaped(owner->name));
  }
  return Dialog(html);
}

// Checks run from the request to the rules of the game, and cash, ownership and price change only
// after the last one has passed. The token is the exception: it is spent as soon as verify is
// accepted, whatever follows.
Reply TradingModule::Buy(const Call& call) {
  const DemoAccount& account = *call.account;
  const RequestView& request = call.request;
  SlaveAccount& state = StateOf(call.world, account);
  if (!VerifyOk(call, request.Form(QStringLiteral("verify")))) return Answer(slave_errno::kWrongVerify);
  const QString uid = request.Form(QStringLiteral("slaveuid"));
  // A buy dialog allows one purchase, of its friend, with its token.
  const bool fromDialog = !state.dialogAcc.isEmpty() && state.dialogSlave == uid &&
                          request.Form(QStringLiteral("acc")) == state.dialogAcc;
  const bool askedNickname = state.dialogAskedNickname;
  // Clearing here makes the token good for one attempt. A purchase refused below, say for lack of
  // cash, needs a new buy dialog.
  state.dialogSlave.clear();
  state.dialogAcc.clear();
  if (!fromDialog) return Answer(slave_errno::kWrongAcc);
  SlavePerson* person = Person(uid);
  if (!person || !state.friends.contains(uid)) return Answer(slave_errno::kNotAFriend);
  if (person->ownerUid == account.uid) return Answer(slave_errno::kAlreadyYours);
  // With eight slaves a ninth can be bought; with nine the purchase is refused.
  if (SlavesOf(account.uid).size() >= kMostHeld) return Answer(slave_errno::kHoldsEnough);
  if (state.cash < person->price) return Answer(slave_errno::kNotEnoughCash);
  const QString nickname = request.Form(QStringLiteral("nick"));
  // Taken from the present owner, not from the dialog, since someone else may have bought the
  // friend in between. Must be read before Hold sets the new owner.
  const bool free = person->ownerUid.isEmpty();
  // A name of spaces alone counts as missing, though an accepted one is stored untrimmed.
  if (free && nickname.trimmed().isEmpty()) return Answer(slave_errno::kNoNickname);

  state.cash -= person->price;
  // Has to precede Hold, which overwrites ownerUid, and the raise, so that the former owner gets
  // exactly what the buyer paid. At a price of 250 the buyer loses 250, the former owner gains
  // 250, and the next price is 275.
  if (SlaveAccount* former = Account(call.world, person->ownerUid)) former->cash += person->price;
  // A slave taken from someone keeps its nickname, and the posted nick is ignored.
  Hold(account.uid, uid, free ? nickname : person->nickname);
  person->price = RaisedPrice(person->price);
  // There is one slot per account, so another purchase before the treatment replaces the slave
  // that is waiting.
  state.untreatedSlave = uid;
  // Follows the dialog rather than free, so the client can tell the treatment from the page it
  // saw.
  state.expectedPaintype = askedNickname ? QStringLiteral("6") : QStringLiteral("17");
  return Answer(slave_errno::kOk);
}

Reply TradingModule::Treat(const Call& call) {
  const RequestView& request = call.request;
  SlaveAccount& state = StateOf(call.world, *call.account);
  if (!VerifyOk(call, request.Form(QStringLiteral("verify")))) return Answer(slave_errno::kWrongVerify);
  const QString uid = request.Form(QStringLiteral("slaveuid"));
  // The empty test matters: without it, a post with an empty slaveuid would match when nothing is
  // pending.
  if (state.untreatedSlave.isEmpty() || uid != state.untreatedSlave ||
      request.Form(QStringLiteral("paintype")) != state.expectedPaintype) {
    return Answer(slave_errno::kWrongTreatment);
  }
  // Buy found this uid in people_ and entries are never removed, so the pointer is valid.
  Person(uid)->paintype = state.expectedPaintype;
  // Settles the purchase, so a repeated post gets kWrongTreatment.
  state.untreatedSlave.clear();
  state.expectedPaintype.clear();
  return Answer(slave_errno::kOk);
}

Reply TradingModule::ComfortDialog(const Call& call) {
  const RequestView& request = call.request;
  // Unlike the buying dialogs this one builds its reply with Reply::Page directly, so utf8Body is
  // not set here.
  if (!VerifyOk(call, request.Query(QStringLiteral("verify")))) return Reply::Page(S("<p>参数错误，请刷新页面</p>\n"));
  const SlavePerson* slave = Person(request.Query(QStringLiteral("slaveuid")));
  // One test covers an unknown uid, a free person and somebody else's slave.
  if (!slave || slave->ownerUid != call.account->uid) return Reply::Page(S("<p>他不是你的奴隶</p>\n"));
  QString html = S("<div class=\"dialog\">\n<p>安抚 %1</p>\n").arg(Escaped(slave->name));
  for (const QString& type : slave->comfortTypes) {
    html += S("<label><input type=\"radio\" name=\"comforttype\" value=\"%1\" />%2</label><br>\n")
                .arg(type, ComfortName(type));
  }
  return Reply::Page(html + QStringLiteral("</div>\n"));
}

Reply TradingModule::Comfort(const Call& call) {
  const RequestView& request = call.request;
  if (!VerifyOk(call, request.Form(QStringLiteral("verify")))) return Answer(slave_errno::kWrongVerify);
  SlavePerson* slave = Person(request.Form(QStringLiteral("slaveuid")));
  if (!slave || slave->ownerUid != call.account->uid) return Answer(slave_errno::kNotYourSlave);
  const QString type = request.Form(QStringLiteral("comforttype"));
  // Accepts only what this slave's own dialog offers: one with "3" and "1" refuses "2", although
  // "2" is a valid comfort elsewhere. Nothing limits how often a choice is repeated.
  if (!slave->comfortTypes.contains(type)) return Answer(slave_errno::kNoSuchComfort);
  ++slave->comforts;
  slave->lastComfort = type;
  return Answer(slave_errno::kOk);
}

}  // namespace vantuo::demo
