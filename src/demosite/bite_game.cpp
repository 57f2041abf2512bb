#include "demosite/bite_game.h"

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

// Keeps the bite world's numbers apart from the other games'.
constexpr quint32 kBiteStream = 0xB17E1048u;

constexpr qint64 kSecondsPerDay = 24 * 3600;
constexpr qint64 kSiteZoneSeconds = 8 * 3600;  // the site's days begin at midnight UTC+8

const char* const kPeopleNames[] = {"小咪", "阿狼", "大白", "小虎", "阿花", "老猫"};

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

QString GameTitle(const char* utf8) { return S("万拓网 - 咬人 - ") + S(utf8); }

Reply Answer(int ret, const char* message) {
  QJsonObject object;
  object.insert(QStringLiteral("ret"), ret);
  object.insert(QStringLiteral("msg"), S(message));
  return Reply::Json(object);
}

QString PairKey(const QString& a, const QString& b) { return a + QLatin1Char('#') + b; }

QString DayKey(qint64 day, const QString& a, const QString& b) {
  return QString::number(day) + QLatin1Char('#') + PairKey(a, b);
}

bool Offers(const QVector<QPair<QString, QString>>& choices, const QString& value) {
  return std::any_of(choices.cbegin(), choices.cend(), [&value](const auto& choice) { return choice.first == value; });
}

// One friend entry of the bitable and restable pages; note goes beside the name.
QString FriendEntry(const QString& uid, const QString& name, const QString& note) {
  return QStringLiteral(
             "<div class=\"f\"><div class=\"l\" style=\"width:8em;\"><a href=\"javascript:gotoUser(%1);\" "
             "class=\"sl\">%2</a></div><div class=\"r\">%3</div><div class=\"c\"></div></div>\n")
      .arg(uid, name.toHtmlEscaped(), note);
}

DemoApp BiteApp() {
  for (const DemoApp& app : StandardApps()) {
    if (app.aid == apps::kBite) return app;
  }
  return {};
}

}  // namespace

int BiteModule::BitesADay(int level) { return level >= 10 ? 2 : 1; }

QVector<QPair<QString, QString>> BiteModule::Styles() {
  return {{QStringLiteral("1"), S("轻轻咬")},
          {QStringLiteral("2"), S("狠狠咬")},
          {QStringLiteral("3"), S("咬一口就跑")},
          {QStringLiteral("4"), S("边咬边笑")}};
}

QVector<QPair<QString, QString>> BiteModule::Positions() {
  return {{QStringLiteral("1"), S("手")},
          {QStringLiteral("2"), S("脸")},
          {QStringLiteral("3"), S("耳朵")},
          {QStringLiteral("4"), S("脚")},
          {QStringLiteral("5"), S("屁股")}};
}

void BiteModule::Install(DemoSite& site) {
  const auto withAccount = [this](Reply (BiteModule::*handler)(const Call&)) {
    return [this, handler](const Call& call) {
      if (!call.account) return Reply::Redirect(QStringLiteral("/"));
      if (!call.account->installedApps.contains(apps::kBite)) {
        return Reply::Redirect(QStringLiteral("/app/app.php?aid=%1").arg(apps::kBite));
      }
      EnsureWorld(call.world);
      return (this->*handler)(call);
    };
  };
  site.Handle(QStringLiteral("GET"), QStringLiteral("/!bite/index.php*"), [this](const Call& call) {
    if (!call.account) return Reply::Redirect(QStringLiteral("/"));
    return EntryPage(call);
  });
  site.Handle(QStringLiteral("GET"), QStringLiteral("/~bite/index.php"), withAccount(&BiteModule::HomePage));
  site.Handle(QStringLiteral("GET"), QStringLiteral("/~bite/~bitable.php"), withAccount(&BiteModule::BitablePage));
  site.Handle(QStringLiteral("GET"), QStringLiteral("/~bite/~restable.php"), withAccount(&BiteModule::RestablePage));
  site.Handle(QStringLiteral("GET"), QStringLiteral("/~bite/~style.php"), withAccount(&BiteModule::StylePage));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/~bite/~agree.php"), withAccount(&BiteModule::Agree));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/~bite/~shield.php"), withAccount(&BiteModule::Shield));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/~bite/~bite.php"), withAccount(&BiteModule::Bite));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/~bite/~rest.php"), withAccount(&BiteModule::Rest));
}

// --- World ---

void BiteModule::EnsureWorld(World& world) {
  if (built_) return;
  built_ = true;
  QRandomGenerator random(world.seed() ^ kBiteStream);
  QSet<QString> uids;
  for (const DemoAccount& account : world.accounts()) uids.insert(account.uid);
  QStringList people;
  for (const char* name : kPeopleNames) {
    QString uid;
    do {
      uid = QString::number(10000000 + random.bounded(90000000u));
    } while (uids.contains(uid));
    uids.insert(uid);
    people.append(uid);
    peopleNames_.insert(uid, S(name));
  }
  for (const DemoAccount& account : world.accounts()) {
    BiteAccountState state;
    state.level = 1 + static_cast<int>(random.bounded(15u));
    state.stamina = 2 + static_cast<int>(random.bounded(static_cast<quint32>(kMaxStamina - 1)));
    QStringList strangers;
    for (const DemoAccount& other : world.accounts()) {
      if (other.uid != account.uid) state.friends.append(other.uid);
    }
    for (const QString& person : people) (random.bounded(2u) == 1 ? state.friends : strangers).append(person);
    for (qsizetype i = state.friends.size() - 1; i > 0; --i) {
      state.friends.swapItemsAt(i, random.bounded(static_cast<quint32>(i + 1)));
    }
    // Some of the others ask to play.
    for (const QString& stranger : strangers) {
      if (random.bounded(2u) == 1) state.requests.append(stranger);
    }
    accounts_.insert(account.uid, state);
  }
}

BiteAccountState& BiteModule::StateOf(World& world, const DemoAccount& account) {
  EnsureWorld(world);
  auto found = accounts_.find(account.uid);
  // An account the world gained after the bite world was drawn: no friends,
  // full stamina.
  if (found == accounts_.end()) found = accounts_.insert(account.uid, BiteAccountState{1, kMaxStamina, {}, {}, {}, 0});
  WakeIfRested(world, *found);
  return *found;
}

BiteAccountState* BiteModule::Account(World& world, const QString& uid) {
  const DemoAccount* account = world.FindByUid(uid);
  return account ? &StateOf(world, *account) : nullptr;
}

void BiteModule::AddPerson(World& world, const QString& uid, const QString& name) {
  EnsureWorld(world);
  peopleNames_.insert(uid, name);
}

QString BiteModule::NameOf(World& world, const QString& uid) {
  EnsureWorld(world);
  if (const DemoAccount* account = world.FindByUid(uid)) return account->name;
  return peopleNames_.value(uid);
}

void BiteModule::WakeIfRested(World& world, BiteAccountState& state) {
  if (state.restingAt.isEmpty() || world.Now() - state.restStart < kRestSeconds) return;
  state.restingAt.clear();
  state.stamina = kMaxStamina;
}

qint64 BiteModule::Today(World& world) const { return (world.Now() + kSiteZoneSeconds) / kSecondsPerDay; }

int BiteModule::BitesToday(World& world, const QString& biter, const QString& target) {
  EnsureWorld(world);
  return bitesToday_.value(DayKey(Today(world), biter, target));
}

void BiteModule::SetBitesToday(World& world, const QString& biter, const QString& target, int count) {
  EnsureWorld(world);
  bitesToday_.insert(DayKey(Today(world), biter, target), count);
}

QString BiteModule::ShieldOf(World& world, const QString& uid) {
  EnsureWorld(world);
  return shields_.value(QString::number(Today(world)) + QLatin1Char('#') + uid);
}

int BiteModule::RestingIn(World& world, const QString& hostUid) {
  int guests = 0;
  for (const DemoAccount& account : world.accounts()) {
    if (StateOf(world, account).restingAt == hostUid) ++guests;
  }
  return guests;
}

QStringList BiteModule::RestPlacesOf(World& world, const DemoAccount& account) {
  QStringList places;
  for (const QString& friendUid : StateOf(world, account).friends) {
    if (RestingIn(world, friendUid) < kRoomPlaces) places.append(friendUid);
  }
  return places;
}

// The token script of a page about touid, ending where the page's own script
// goes on; a fresh token for uid. Empty (the token kept) for the pages that
// come without one.
QString BiteModule::TokenScriptFor(World& world, const QString& uid, const QString& touid, const QString& restUid) {
  if (withoutTokenScript_.contains(touid)) return {};
  const TokenScript script = MakeTokenScript(world.Draw());
  tokens_.insert(uid, script.token);
  return QStringLiteral(
             "<script type=\"text/javascript\">\n%1var g_be_rest_uid = \"%2\";\n"
             "if (g_be_rest_uid) {\n  document.getElementById(\"rest\").style.display = \"none\";\n}\n"
             "</script>\n")
      .arg(script.script, restUid);
}

// --- Pages ---

Reply BiteModule::EntryPage(const Call& call) {
  const DemoApp app = BiteApp();
  if (!call.account->installedApps.contains(apps::kBite)) return Reply::Page(InstallPage(app));
  const QString address = (call.world.root() + app.indexPath).toHtmlEscaped();
  return Reply::Page(HtmlDocument(GameTitle("咬人"), {},
                            S("<h1>咬人</h1>\n<p><a href=\"%1\">进入游戏</a></p>\n"
                              "<iframe src=\"%2\" width=\"760\" height=\"600\"></iframe>\n")
                                .arg(address, (call.world.root() + QStringLiteral("/~bite/index.php")).toHtmlEscaped())));
}

Reply BiteModule::HomePage(const Call& call) {
  if (call.request.HasQuery(QStringLiteral("touid"))) return FriendHomePage(call);
  World& world = call.world;
  const DemoAccount& account = *call.account;
  const BiteAccountState& state = StateOf(world, account);

  QString body = S("<div class=\"me\"><a href=\"/home/?uid=%1\" class=\"sl2\">%2</a></div>\n")
                     .arg(account.uid, account.name.toHtmlEscaped());
  QString status;
  if (!state.restingAt.isEmpty()) {
    status = S("<i class=\"cb2\" style=\"width:17em;\">休息中</i>");
  } else if (state.stamina <= 0) {
    status = S("<i class=\"cb1\" style=\"width:17em;\">体力已耗尽</i>");
  } else {
    status = S("<i class=\"cb1\" style=\"width:%1em;\">体力%2/%3</i>")
                 .arg(qMax(1, 17 * state.stamina / kMaxStamina))
                 .arg(state.stamina)
                 .arg(kMaxStamina);
  }
  body += S("<div class=\"state\"><span>状态：</span>%1</div>\n").arg(status);
  body += S("<div class=\"level\"><span>级别：</span><em>%1</em></div>\n").arg(state.level);
  if (!state.restingAt.isEmpty()) {
    body += S("<div class=\"rest\">正在<a href=\"/~bite/index.php?touid=%1\" class=\"sl\">%2</a>的房间休息</div>\n")
                .arg(state.restingAt, NameOf(world, state.restingAt).toHtmlEscaped());
  }
  body += S("<h3>请求</h3>\n<ul class=\"requests\">\n");
  for (const QString& requester : state.requests) {
    if (requester == QLatin1String("0")) {
      body += S("<li>系统通知：咬人游戏新增了咬法 <a href=\"javascript:disagree(0);\">知道了</a></li>\n");
      continue;
    }
    body += S("<li>%1想和你一起玩 <a href=\"javascript:agree(%2);\">同意</a> "
              "<a href=\"javascript:disagree(%2);\">拒绝</a></li>\n")
                .arg(NameOf(world, requester).toHtmlEscaped(), requester);
  }
  if (state.requests.isEmpty()) body += S("<li>没有新的请求</li>\n");
  body += S("</ul>\n<div class=\"menu\"><a href=\"/~bite/~bitable.php\">去咬人</a> | "
            "<a href=\"/~bite/~restable.php\">去休息</a></div>\n");
  return Reply::Page(HtmlDocument(GameTitle("我的咬人"), {}, body));
}

Reply BiteModule::FriendHomePage(const Call& call) {
  World& world = call.world;
  const BiteAccountState& state = StateOf(world, *call.account);
  const QString friendUid = call.request.Query(QStringLiteral("touid"));
  const QString name = NameOf(world, friendUid);
  if (name.isEmpty() || !state.friends.contains(friendUid)) {
    return Reply::Page(HtmlDocument(GameTitle("朋友"), {}, S("<p>只能去好友家。</p>\n")));
  }
  const QString head = TokenScriptFor(world, call.account->uid, friendUid, state.restingAt);
  const QString body = S("<div class=\"friend\"><a href=\"/home/?uid=%1\" class=\"sl2\">%2</a>的家</div>\n"
                         "<div class=\"room\">房间：%3/%4人在休息</div>\n"
                         "<div id=\"rest\"><a href=\"javascript:rest(%1);\">在这里休息</a></div>\n")
                           .arg(friendUid, name.toHtmlEscaped(), QString::number(RestingIn(world, friendUid)),
                                QString::number(kRoomPlaces));
  return Reply::Page(HtmlDocument(GameTitle("朋友的家"), head, body));
}

Reply BiteModule::BitablePage(const Call& call) {
  World& world = call.world;
  const DemoAccount& account = *call.account;
  const BiteAccountState& state = StateOf(world, account);
  QString body = S("<h3>可以咬的朋友</h3>\n<div class=\"list\">\n");
  for (const QString& friendUid : state.friends) {
    const int bitten = BitesToday(world, account.uid, friendUid);
    QString note = bitten > 0 ? S("今天咬过%1次了").arg(bitten)
                              : S("<a href=\"/~bite/~style.php?touid=%1\">咬他</a>").arg(friendUid);
    if (!ShieldOf(world, friendUid).isEmpty()) note += S(" 有人保护");
    body += FriendEntry(friendUid, NameOf(world, friendUid), note);
  }
  if (state.friends.isEmpty()) body += S("<p>还没有可以咬的朋友</p>\n");
  body += QStringLiteral("</div>\n");
  return Reply::Page(HtmlDocument(GameTitle("咬人"), {}, body));
}

Reply BiteModule::RestablePage(const Call& call) {
  World& world = call.world;
  QString body = S("<h3>可以休息的房间</h3>\n<div class=\"list\">\n");
  const QStringList places = RestPlacesOf(world, *call.account);
  for (const QString& place : places) {
    const QString note = S("<a href=\"/~bite/index.php?touid=%1\">去休息</a>（%2/%3）")
                             .arg(place)
                             .arg(RestingIn(world, place))
                             .arg(kRoomPlaces);
    body += FriendEntry(place, NameOf(world, place), note);
  }
  if (places.isEmpty()) body += S("<p>朋友家都住满了</p>\n");
  body += QStringLiteral("</div>\n");
  return Reply::Page(HtmlDocument(GameTitle("休息"), {}, body));
}

Reply BiteModule::StylePage(const Call& call) {
  World& world = call.world;
  const DemoAccount& account = *call.account;
  const BiteAccountState& state = StateOf(world, account);
  const QString target = call.request.Query(QStringLiteral("touid"));
  if (!state.friends.contains(target)) return Reply::Page(HtmlDocument(GameTitle("咬人"), {}, S("<p>只能咬好友。</p>\n")));

  const QString head = TokenScriptFor(world, account.uid, target, state.restingAt);
  // The position used last time stands above the choices, as a radio input
  // of its own.
  const QVector<QPair<QString, QString>> positions = Positions();
  const QString last = lastPositions_.value(PairKey(account.uid, target), positions.at(1).first);
  QString lastCaption;
  for (const auto& position : positions) {
    if (position.first == last) lastCaption = position.second;
  }
  QString body = S("<div class=\"target\">咬<a href=\"/home/?uid=%1\" class=\"sl2\">%2</a></div>\n"
                   "<form method=\"post\" action=\"/~bite/~bite.php\">\n"
                   "<div class=\"last\">上次咬的部位：<input type=radio name=position value=\"%3\" disabled>%4</div>\n"
                   "<div class=\"styles\">咬法：")
                     .arg(target, NameOf(world, target).toHtmlEscaped(), last, lastCaption);
  bool first = true;
  for (const auto& style : Styles()) {
    body += S("<input type=radio name=style value=\"%1\"%2>%3 ")
                .arg(style.first, first ? S(" checked") : QString(), style.second);
    first = false;
  }
  body += S("</div>\n<div class=\"positions\">部位：");
  first = true;
  for (const auto& position : positions) {
    body += S("<input type=radio name=position value=\"%1\"%2>%3 ")
                .arg(position.first, first ? S(" checked") : QString(), position.second);
    first = false;
  }
  body += S("</div>\n<input type=\"hidden\" name=\"touid\" value=\"%1\">\n<input type=\"submit\" value=\"咬\">\n</form>\n")
              .arg(target);
  return Reply::Page(HtmlDocument(GameTitle("咬人"), head, body));
}

// --- Requests ---

Reply BiteModule::Agree(const Call& call) {
  BiteAccountState& state = StateOf(call.world, *call.account);
  const QString requester = call.request.Form(QStringLiteral("touid"));
  if (call.request.Form(QStringLiteral("agree")) != QLatin1String("1")) return Answer(-2, "参数错误");
  if (requester == QLatin1String("0") || !state.requests.contains(requester)) return Answer(-1, "没有这个请求");
  state.requests.removeAll(requester);
  if (!state.friends.contains(requester)) state.friends.append(requester);
  return Answer(0, "已同意");
}

Reply BiteModule::Shield(const Call& call) {
  World& world = call.world;
  const QString uid = call.account->uid;
  const QString protectedUid = call.request.Form(QStringLiteral("touid"));
  if (protectedUid == uid) return Answer(-2, "不能保护自己");
  if (!world.FindByUid(protectedUid)) return Answer(-1, "没有这个用户");
  shields_.insert(QString::number(Today(world)) + QLatin1Char('#') + protectedUid, uid);
  return Answer(0, "保护成功");
}

Reply BiteModule::Bite(const Call& call) {
  World& world = call.world;
  const QString uid = call.account->uid;
  BiteAccountState& state = StateOf(world, *call.account);
  const RequestView& request = call.request;
  const QString token = tokens_.value(uid);
  if (token.isEmpty() || request.Form(QStringLiteral("acc")) != token) return Answer(-1, "验证失败，请刷新页面");
  const QString target = request.Form(QStringLiteral("touid"));
  if (!state.friends.contains(target)) return Answer(-2, "只能咬好友");
  if (!state.restingAt.isEmpty()) return Answer(-3, "休息中不能咬人");
  if (state.stamina <= 0) return Answer(-4, "体力已耗尽");
  if (BitesToday(world, uid, target) >= BitesADay(state.level)) return Answer(-5, "今天不能再咬他了");
  const QString style = request.Form(QStringLiteral("style"));
  const QString position = request.Form(QStringLiteral("position"));
  if (!Offers(Styles(), style) || !Offers(Positions(), position)) return Answer(-6, "参数错误");
  const QString shield = ShieldOf(world, target);
  if (!shield.isEmpty() && shield != uid) return Answer(-7, "有人保护他，咬不到");
  --state.stamina;
  SetBitesToday(world, uid, target, BitesToday(world, uid, target) + 1);
  lastPositions_.insert(PairKey(uid, target), position);
  bites_.append({uid, target, style, position});
  return Answer(0, "咬到了");
}

Reply BiteModule::Rest(const Call& call) {
  World& world = call.world;
  const QString uid = call.account->uid;
  BiteAccountState& state = StateOf(world, *call.account);
  const QString token = tokens_.value(uid);
  if (token.isEmpty() || call.request.Form(QStringLiteral("acc")) != token) return Answer(-1, "验证失败，请刷新页面");
  if (!state.restingAt.isEmpty()) return Answer(-3, "你已经在休息了");
  const QString host = call.request.Form(QStringLiteral("touid"));
  if (!RestPlacesOf(world, *call.account).contains(host)) return Answer(-2, "这个房间不能休息");
  state.restingAt = host;
  state.restStart = world.Now();
  return Answer(0, "开始休息");
}

}  // namespace vantuo::demo
