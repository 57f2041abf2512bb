/*
 * Runs a small housing game in memory: pages show where an account lives, and two posts move it
 * into a friend's room or send a pet to work. BuildWorld draws the houses, people and starting
 * places once, and the handlers then read and change them through StateOf and House. Nothing runs
 * on a timer: the time lived and finished jobs are worked out from World::Now() when a request
 * needs them, and room occupancy is counted anew each time. HousePage and JobListPage print the
 * account's token, and Stay and DoJob compare the posted one with it before they move anyone or
 * start a job.
 */
#include "demosite/house_game.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <iterator>

#include "demosite/demo_site.h"
#include "demosite/pages.h"

namespace vantuo::demo {
namespace {

// Keeps the house world's numbers apart from the accounts' and the world's own.
constexpr quint32 kHouseStream = 0x40C5E062u;

constexpr qint64 kSecondsPerHour = 3600;
constexpr qint64 kSecondsPerMinute = 60;

// BuildWorld takes up to five different names from this list, so it must not become shorter than
// that.
const char* const kPeopleNames[] = {"小雪", "阿福", "大海", "小胖", "阿珍", "老周", "小鱼", "阿杰"};
const char* const kRoomNames[] = {"主卧", "次卧", "客房", "书房", "阁楼"};
const char* const kPetNames[] = {"小白", "旺财", "咪咪", "豆豆", "花花", "阿黄"};

constexpr int kMaxRooms = static_cast<int>(std::size(kRoomNames));

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// An empty range gives 0 instead of reaching the generator. The cast selects the 32-bit overload
// for Qt's container sizes.
quint32 Bounded(QRandomGenerator& random, qsizetype bound) {
  return bound <= 0 ? 0 : random.bounded(static_cast<quint32>(bound));
}

QString GameTitle(const char* utf8) { return S("万拓网 - 买房子 - ") + S(utf8); }

Reply Answer(int ret, const char* message) {
  QJsonObject object;
  object.insert(QStringLiteral("ret"), ret);
  object.insert(QStringLiteral("msg"), S(message));
  return Reply::Json(object);
}

// "2小时15分"; below an hour "0小时35分", or "35分" without the hours when
// hoursAlways is false.
QString DurationText(qint64 seconds, bool hoursAlways) {
  // A start that lies after the current time counts as no time at all. Leftover seconds are
  // dropped: 8159 seconds are 2 hours with 959 left over, which gives 15 minutes.
  seconds = std::max<qint64>(seconds, 0);
  const qint64 hours = seconds / kSecondsPerHour;
  const qint64 minutes = seconds % kSecondsPerHour / kSecondsPerMinute;
  if (hours == 0 && !hoursAlways) return S("%1分").arg(minutes);
  return S("%1小时%2分").arg(hours).arg(minutes);
}

QString HouseLink(const QString& ownerUid) { return QStringLiteral("/~house/index.php?_lgmode=pri&fuid=") + ownerUid; }

QString RoomLink(const QString& ownerUid, const QString& roomId) {
  return QStringLiteral("/~house/index.php?fuid=%1&roomid=%2").arg(ownerUid, roomId);
}

// The script arguments are owner, viewer, room, in that order; Stay expects the same three values
// as fuid, tuid and roomid.
QString StayLink(const QString& ownerUid, const QString& viewerUid, const QString& roomId, const char* caption) {
  return QStringLiteral("<a href=\"javascript:stayhouse(%1,%2,%3);\">%4</a>")
      .arg(ownerUid, viewerUid, roomId, S(caption));
}

// The result points into house.rooms, so it holds only as long as that list is not changed. An
// unknown id gives nullptr.
const HouseRoom* FindRoom(const DemoHouse& house, const QString& roomId) {
  for (const HouseRoom& room : house.rooms) {
    if (room.id == roomId) return &room;
  }
  return nullptr;
}

// The generator is shared with everything BuildWorld draws later, so one draw more or less here
// changes all that follows for the same seed.
DemoHouse DrawHouse(QRandomGenerator& random) {
  DemoHouse house;
  house.roomPages = random.bounded(2u) == 1;
  // A house with room pages gets 2 to 5 rooms, since bounded(4) gives 0 to 3; the upper end
  // follows the number of room names, so kRoomNames[i] stays in range. Any other house has a
  // single room.
  const int roomCount = house.roomPages ? 2 + static_cast<int>(random.bounded(kMaxRooms - 1u)) : 1;
  for (int i = 0; i < roomCount; ++i) {
    HouseRoom room;
    room.id = QString::number(i + 1);
    room.name = S(kRoomNames[i]);
    room.capacity = 1 + static_cast<int>(random.bounded(3u));
    // About one room in four is full of strangers.
    room.strangers = random.bounded(4u) == 0 ? room.capacity : static_cast<int>(random.bounded(room.capacity));
    house.rooms.append(room);
  }
  // From 10 to 50 yuan in steps of 5.
  house.hourlyPay = 10 + 5 * static_cast<int>(random.bounded(9u));
  return house;
}

// Eight-digit uids, drawn again until one is not taken. The caller has to add the result to the
// set itself before it asks for the next one.
QString DrawUid(QRandomGenerator& random, const QSet<QString>& taken) {
  for (;;) {
    const QString uid = QString::number(10000000 + random.bounded(90000000u));
    if (!taken.contains(uid)) return uid;
  }
}

// None to three pets. Their ids are unique within one account only, which is enough because DoJob
// searches just the pets of the account that asks; names may repeat.
QVector<HousePet> DrawPets(QRandomGenerator& random) {
  QVector<HousePet> pets;
  QSet<QString> ids;
  const int count = static_cast<int>(random.bounded(4u));
  for (int i = 0; i < count; ++i) {
    QString id;
    do {
      id = QString::number(200000 + random.bounded(800000u));
    } while (ids.contains(id));
    ids.insert(id);
    pets.append({id, S(kPetNames[Bounded(random, std::size(kPetNames))]), 0, 0});
  }
  return pets;
}

template <class T>
void Shuffle(QRandomGenerator& random, QList<T>& items) {
  // A Fisher-Yates shuffle from the back: each place swaps with one at or before it, itself
  // included. With three items, index 2 picks from 0 to 2 and index 1 from 0 to 1. Lists of none
  // or one are left alone without a draw.
  for (qsizetype i = items.size() - 1; i > 0; --i) items.swapItemsAt(i, Bounded(random, i + 1));
}

// Minutes an account has lived where it starts: about three in ten less than an hour.
int DrawMinutesLived(QRandomGenerator& random) {
  // Either 10 to 59 minutes or 60 to 599, so some accounts start below the hour that Stay demands
  // before a move and the others can move at once.
  if (random.bounded(10u) < 3) return 10 + static_cast<int>(random.bounded(50u));
  return 60 + static_cast<int>(random.bounded(540u));
}

}  // namespace

// The order matters: the first job is the one JobListPage checks beforehand and the one DoJob
// takes when the post names none.
QVector<HouseJob> HouseModule::Jobs() {
  return {
      {QStringLiteral("1"), S("发传单"), 2, 30},
      {QStringLiteral("2"), S("送外卖"), 3, 60},
      {QStringLiteral("3"), S("搬砖"), 4, 80},
  };
}

// The handlers keep this pointer, so the module must live as long as the site may call them.
void HouseModule::Install(DemoSite& site) {
  DemoApp house;
  for (const DemoApp& app : StandardApps()) {
    if (app.aid == apps::kHouse) house = app;
  }
  site.RegisterApp(house, [this](const Call& call) { return AppPage(call); });

  // Wraps a page or post method so that it can rely on a session account and a drawn world;
  // without a session the visitor is sent to the site root. AppPage is registered outside this
  // wrapper and therefore calls EnsureWorld itself.
  const auto withAccount = [this](Reply (HouseModule::*handler)(const Call&)) {
    return [this, handler](const Call& call) {
      if (!call.account) return Reply::Redirect(QStringLiteral("/"));
      EnsureWorld(call.world);
      return (this->*handler)(call);
    };
  };
  site.Handle(QStringLiteral("GET"), QStringLiteral("/!house/index.php"), withAccount(&HouseModule::HousePage));
  site.Handle(QStringLiteral("GET"), QStringLiteral("/house/friendlist.php"),
              withAccount(&HouseModule::FriendListPage));
  site.Handle(QStringLiteral("GET"), QStringLiteral("/~house/index.php"), withAccount(&HouseModule::FriendHousePage));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/house/stayhouse.php"), withAccount(&HouseModule::Stay));
  site.Handle(QStringLiteral("POST"), QStringLiteral("/house/dojob.php"), withAccount(&HouseModule::DoJob));
}

// --- World ---

void HouseModule::EnsureWorld(World& world) {
  if (built_) return;
  built_ = true;
  BuildWorld(world);
}

void HouseModule::BuildWorld(World& world) {
  // One generator feeds the whole build, so the same seed and the same accounts in the same order
  // give the same houses, people and friendships. Reordering the steps below changes the world
  // that a seed yields.
  QRandomGenerator random(world.seed() ^ kHouseStream);
  const QVector<DemoAccount>& accounts = world.accounts();

  // Starts with all the account uids, so that no person drawn below can share one and overwrite
  // that account's house.
  QSet<QString> uids;
  for (const DemoAccount& account : accounts) {
    uids.insert(account.uid);
    houses_.insert(account.uid, DrawHouse(random));
  }

  QStringList names;
  for (const char* name : kPeopleNames) names.append(S(name));
  // Taking the first names of a shuffled list gives 3 to 5 people without a repeated name.
  Shuffle(random, names);
  const int peopleCount = 3 + static_cast<int>(random.bounded(3u));
  for (int i = 0; i < peopleCount; ++i) {
    const QString uid = DrawUid(random, uids);
    uids.insert(uid);
    people_.append(uid);
    peopleNames_.insert(uid, names.at(i));
    houses_.insert(uid, DrawHouse(random));
  }

  for (const DemoAccount& account : accounts) {
    HouseAccountState state;
    // The random part is padded to eight hex digits, so a draw of 0x2f becomes "0000002f" after
    // the underscore.
    state.verify =
        account.uid + QLatin1Char('_') + QString::number(random.generate(), 16).rightJustified(8, QLatin1Char('0'));
    // From 500 to 3000 yuan in steps of 10.
    state.cash = 500 + 10 * static_cast<qint64>(random.bounded(251u));
    state.pets = DrawPets(random);
    // All other accounts become friends, so these friendships run both ways; each person joins the
    // list on an even chance.
    for (const DemoAccount& other : accounts) {
      if (other.uid != account.uid) state.friends.append(other.uid);
    }
    for (const QString& person : people_) {
      if (random.bounded(2u) == 1) state.friends.append(person);
    }
    Shuffle(random, state.friends);
    accounts_.insert(account.uid, state);
  }

  // Where each account starts: at home, in a friend's room with a free place,
  // or nowhere, for a while up to now. The accounts placed so far are counted
  // here rather than looked up, which would take a pass over all accounts.
  QHash<QString, int> placed;  // owner uid and room id to accounts living there
  const auto roomKey = [](const QString& ownerUid, const QString& roomId) {
    return ownerUid + QLatin1Char('#') + roomId;
  };
  // Finds the first room with a place left after strangers and the accounts placed so far. Friends
  // are accounts or people whose houses were drawn above, so the lookup by operator[] adds no
  // empty house.
  const auto freeRoom = [&](const QString& ownerUid) -> const HouseRoom* {
    for (const HouseRoom& room : houses_[ownerUid].rooms) {
      if (room.strangers + placed.value(roomKey(ownerUid, room.id)) < room.capacity) return &room;
    }
    return nullptr;
  };
  const qint64 now = world.Now();
  for (const DemoAccount& account : accounts) {
    HouseAccountState& state = accounts_[account.uid];
    // 0 means at home, 1 in a friend's room and 2 nowhere. An account that draws 1 but has no
    // friend with a free place also ends up nowhere.
    const quint32 place = random.bounded(3u);
    const int minutesLived = DrawMinutesLived(random);
    if (place == 0) {
      state.hostUid = account.uid;
    } else if (place == 1) {
      QStringList withRoom;
      for (const QString& friendUid : state.friends) {
        if (freeRoom(friendUid)) withRoom.append(friendUid);
      }
      if (!withRoom.isEmpty()) {
        state.hostUid = withRoom.at(Bounded(random, withRoom.size()));
        state.roomId = freeRoom(state.hostUid)->id;
        // Counted at once, so that the accounts placed after this one see the place as taken and
        // no room is filled beyond its capacity.
        ++placed[roomKey(state.hostUid, state.roomId)];
      }
    }
    // An account living nowhere keeps a stayStart of 0. For the others, 95 minutes lived puts the
    // start 5700 seconds before now.
    if (!state.hostUid.isEmpty()) state.stayStart = now - minutesLived * kSecondsPerMinute;
  }
}

// Returns the stored state itself, so changes made through the reference are kept. State for a
// late account is created on its first lookup, together with its house.
HouseAccountState& HouseModule::StateOf(World& world, const DemoAccount& account) {
  EnsureWorld(world);
  auto found = accounts_.find(account.uid);
  if (found == accounts_.end()) {
    // An account the world gained after the house world was drawn: a house of
    // one room, no friends, living nowhere.
    HouseAccountState state;
    state.verify = account.uid + QStringLiteral("_00000000");
    found = accounts_.insert(account.uid, state);
    houses_.insert(account.uid, DemoHouse{{HouseRoom{QStringLiteral("1"), S(kRoomNames[0]), 2, 0}}, false, 20});
  }
  return *found;
}

// Looks the uid up among the world's accounts first, so a person who has only a house gives
// nullptr and no state is created for an unknown uid.
HouseAccountState* HouseModule::Account(World& world, const QString& uid) {
  const DemoAccount* account = world.FindByUid(uid);
  return account ? &StateOf(world, *account) : nullptr;
}

DemoHouse* HouseModule::House(World& world, const QString& ownerUid) {
  EnsureWorld(world);
  const auto found = houses_.find(ownerUid);
  return found == houses_.end() ? nullptr : &*found;
}

QStringList HouseModule::People(World& world) {
  EnsureWorld(world);
  return people_;
}

// The name comes back unescaped; the pages escape it where they write it into HTML.
QString HouseModule::NameOf(World& world, const QString& uid) {
  EnsureWorld(world);
  if (const DemoAccount* account = world.FindByUid(uid)) return account->name;
  return peopleNames_.value(uid);
}

void HouseModule::AddPerson(World& world, const QString& uid, const QString& name, const DemoHouse& house) {
  EnsureWorld(world);
  // Adding the same uid again replaces name and house but keeps its place in the order. No friend
  // list is touched, and Stay accepts only friends as hosts, so an account can move in by request
  // only once the uid is in its friends.
  if (!peopleNames_.contains(uid)) people_.append(uid);
  peopleNames_.insert(uid, name);
  houses_.insert(uid, house);
}

bool HouseModule::LiveAt(World& world, const QString& uid, const QString& hostUid, const QString& roomId,
                         int minutesLived) {
  HouseAccountState* state = Account(world, uid);
  if (!state) return false;
  state->hostUid = hostUid;
  // The room is dropped at home and nowhere, whatever was passed, because Guests and the pages
  // match guests by host and room together.
  state->roomId = hostUid.isEmpty() || hostUid == uid ? QString() : roomId;
  state->stayStart = hostUid.isEmpty() ? 0 : world.Now() - minutesLived * kSecondsPerMinute;
  state->stayText.reset();
  return true;
}

void HouseModule::SetStayText(World& world, const QString& uid, const QString& text) {
  if (HouseAccountState* state = Account(world, uid)) state->stayText = text;
}

QString HouseModule::StayText(World& world, const QString& uid) {
  const HouseAccountState* state = Account(world, uid);
  if (!state || state->hostUid.isEmpty()) return {};
  if (state->stayText) return *state->stayText;
  // The hours are always written for a guest, but at home only from one hour on.
  return DurationText(world.Now() - state->stayStart, state->hostUid != uid);
}

// Occupancy is not stored but counted on each call: a room with one stranger and one account
// living in it gives 2. An unknown house or room contributes no strangers.
int HouseModule::Guests(World& world, const QString& ownerUid, const QString& roomId) {
  EnsureWorld(world);
  const DemoHouse* house = House(world, ownerUid);
  const HouseRoom* room = house ? FindRoom(*house, roomId) : nullptr;
  int guests = room ? room->strangers : 0;
  for (const DemoAccount& account : world.accounts()) {
    const auto state = accounts_.constFind(account.uid);
    // Looks without creating: an account that has no state yet lives nowhere and cannot be a
    // guest. The owner is left out, as living at home takes up no guest place.
    if (state == accounts_.cend() || account.uid == ownerUid) continue;
    if (state->hostUid == ownerUid && state->roomId == roomId) ++guests;
  }
  return guests;
}

void HouseModule::RefuseNextStays(World& world, int count) {
  EnsureWorld(world);
  // Sets the number rather than adding to what is left, so 0 ends the refusals; a negative count
  // does the same.
  refuseStays_ = std::max(count, 0);
}

const HouseRoom* HouseModule::FreeRoom(World& world, const QString& ownerUid, const DemoHouse& house) {
  for (const HouseRoom& room : house.rooms) {
    if (Guests(world, ownerUid, room.id) < room.capacity) return &room;
  }
  return nullptr;
}

// Wages are settled when a page or post calls this, not at the moment a job ends. A job that ends
// exactly now is already paid, and clearing workEnds keeps it from being paid twice.
void HouseModule::PayFinishedJobs(World& world, HouseAccountState& state) {
  for (HousePet& pet : state.pets) {
    if (pet.workEnds == 0 || pet.workEnds > world.Now()) continue;
    state.cash += pet.wage;
    pet.workEnds = 0;
    pet.wage = 0;
  }
}

// --- Pages ---

Reply HouseModule::AppPage(const Call& call) {
  EnsureWorld(call.world);
  if (call.request.Query(QStringLiteral("url")) == QLatin1String("jobslist.php")) return JobListPage(call);
  return HousePage(call);
}

Reply HouseModule::HousePage(const Call& call) {
  World& world = call.world;
  const DemoAccount& account = *call.account;
  // Both ways to the house page pass here, the application page and its own address, so neither
  // shows the game to an account that has not installed it.
  if (!account.installedApps.contains(apps::kHouse)) {
    return Reply::Redirect(QStringLiteral("/app/app.php?aid=%1").arg(apps::kHouse));
  }
  HouseAccountState& state = StateOf(world, account);
  PayFinishedJobs(world, state);

  const QString name = account.name.toHtmlEscaped();
  // LiveAt does not check the host, so a uid without a house is possible; the page then shows the
  // account as living nowhere.
  const DemoHouse* host = state.hostUid.isEmpty() ? nullptr : House(world, state.hostUid);
  QString myInfo = QStringLiteral("<a href=\"/home/\" class=\"sl2\">%1</a>").arg(name);
  QString where;
  if (state.hostUid == account.uid) {
    myInfo += S("<br>已住") + StayText(world, account.uid).toHtmlEscaped();
    where = S("我目前住在自己家");
  } else if (host) {
    // The room may be unknown for the same reason, and a general word for a room then stands in
    // for its name.
    const HouseRoom* room = FindRoom(*host, state.roomId);
    // The link is written without quotes and relative to the site root.
    where = S("我目前住在<a href=%1 class=\"sl2\">%2</a>家的%3")
                .arg(HouseLink(state.hostUid).mid(1), NameOf(world, state.hostUid).toHtmlEscaped(),
                     room ? room->name.toHtmlEscaped() : S("房间"));
  } else {
    where = S("我目前露宿街头，快去朋友家住吧");
  }

  const QString head = QStringLiteral(
                           "<script type=\"text/javascript\">\n"
                           "var verify = \"%1\";\n"
                           "function mystay() {\n"
                           "  var url = '/house/friendlist.php';\n"
                           "  location.href = url;\n"
                           "}\n"
                           "</script>\n")
                           .arg(state.verify);
  // One arg call fills all the markers in a single pass, so a percent sign in a name is not taken
  // for another marker. A set cashText replaces the number in both places where it is shown.
  const QString body = S("<div class=\"myinfo\">%1</div>\n"
                         "<div class=\"money\">现金：<span class=\"cash\" title=\"%2元\">%2元</span></div>\n"
                         "<div class=\"where\">%3</div>\n"
                         "<div class=\"menu\"><a href=\"javascript:mystay();\">去朋友家住</a> | "
                         "<a href=\"/app/app.php?aid=%4&url=jobslist.php\">宠物打工</a> | "
                         "<a href=\"%5\">我的房子</a></div>\n")
                           .arg(myInfo, state.cashText.value_or(QString::number(state.cash)).toHtmlEscaped(), where,
                                QString::number(apps::kHouse),
                                (world.root() + QStringLiteral("/!house/index.php?_lgmode=pri")).toHtmlEscaped());
  return Reply::Page(HtmlDocument(GameTitle("我的家"), head, body));
}

Reply HouseModule::JobListPage(const Call& call) {
  World& world = call.world;
  HouseAccountState& state = StateOf(world, *call.account);
  PayFinishedJobs(world, state);

  QString jobs;
  bool first = true;
  for (const HouseJob& job : Jobs()) {
    // The numbers go through arg calls of their own, each filling the lowest marker still left:
    // the hours take %4, then the wage %5.
    jobs += S("<div class=\"j\"><input name=\"jobid\" type=\"radio\" value=\"%1\"%2>%3：%4小时，%5元</div>\n")
                .arg(job.id, first ? QStringLiteral(" checked") : QString(), job.name)
                .arg(job.hours)
                .arg(job.wage);
    first = false;
  }
  QString pets;
  for (const HousePet& pet : state.pets) {
    // Only free pets get a radio button. Finished jobs were settled above, so a pet whose time is
    // up is already offered again here.
    if (pet.workEnds == 0) {
      pets += QStringLiteral("<div class=\"l\"><input name=\"petid\" type=\"radio\" value=\"%1\">%2</div>\n")
                  .arg(pet.id, pet.name.toHtmlEscaped());
    } else {
      pets += S("<div class=\"w\">%1：打工中，还要%2</div>\n")
                  .arg(pet.name.toHtmlEscaped(), DurationText(pet.workEnds - world.Now(), false));
    }
  }
  if (state.pets.isEmpty()) pets = S("<div class=\"w\">你还没有宠物</div>\n");

  // The same token that HousePage prints, here under the name g_verify.
  const QString head =
      QStringLiteral("<script type=\"text/javascript\">\nvar g_verify = \"%1\";\n</script>\n").arg(state.verify);
  const QString body = S("<h2>打工</h2>\n<form method=\"post\" action=\"/house/dojob.php\">\n"
                         "<div class=\"jobs\">\n%1</div>\n<div class=\"pets\">\n%2</div>\n"
                         "<input type=\"submit\" value=\"去打工\">\n</form>\n")
                           .arg(jobs, pets);
  return Reply::Page(HtmlDocument(GameTitle("打工"), head, body));
}

Reply HouseModule::FriendListPage(const Call& call) {
  World& world = call.world;
  const DemoAccount& account = *call.account;
  const HouseAccountState& state = StateOf(world, account);
  QString list =
      S("<div class=\"me\"><a href=\"javascript:gotoUser(%1);\">%2</a>（我）</div>\n<ul class=\"friends\">\n")
          .arg(account.uid, account.name.toHtmlEscaped());
  // Friends appear in their stored order, which BuildWorld has shuffled, so accounts and people
  // are mixed.
  for (const QString& friendUid : state.friends) {
    list += S("<li><a href=\"javascript:gotoUser(%1);\">%2</a> <a href=\"%3\">去他家看看</a></li>\n")
                .arg(friendUid, NameOf(world, friendUid).toHtmlEscaped(), HouseLink(friendUid));
  }
  if (state.friends.isEmpty()) list += S("<li>你还没有好友</li>\n");
  list += QStringLiteral("</ul>\n");
  return Reply::Page(HtmlDocument(GameTitle("好友"), {}, list));
}

QString HouseModule::ResidentsHtml(World& world, const QString& ownerUid, const HouseRoom& room) {
  QString html = S("<div class=\"rname\">%1（%2/%3）</div>\n")
                     .arg(room.name.toHtmlEscaped())
                     .arg(Guests(world, ownerUid, room.id))
                     .arg(room.capacity);
  for (const DemoAccount& account : world.accounts()) {
    const HouseAccountState& state = StateOf(world, account);
    // Selects the same accounts as Guests, so the number in the heading equals the guests listed
    // plus the strangers summed up in the last line.
    if (account.uid == ownerUid || state.hostUid != ownerUid || state.roomId != room.id) continue;
    html +=
        S("<div class=\"guest\"><a href=\"%1\" class=\"sl\">%2</a><br>已住%3</div>\n")
            .arg(HouseLink(account.uid), account.name.toHtmlEscaped(), StayText(world, account.uid).toHtmlEscaped());
  }
  if (room.strangers > 0) html += S("<div class=\"guest\">另有%1位房客</div>\n").arg(room.strangers);
  return html;
}

Reply HouseModule::FriendHousePage(const Call& call) {
  World& world = call.world;
  const QString viewer = call.account->uid;
  const HouseAccountState& viewerState = StateOf(world, *call.account);
  const QString ownerUid = call.request.Query(QStringLiteral("fuid"));
  const DemoHouse* house = ownerUid.isEmpty() ? nullptr : House(world, ownerUid);
  if (!house) return Reply::Page(HtmlDocument(GameTitle("房子"), {}, S("<p>这位朋友还没有房子。</p>\n")));

  const bool ownHouse = ownerUid == viewer;
  const auto livesIn = [&](const HouseRoom& room) {
    return viewerState.hostUid == ownerUid && viewerState.roomId == room.id;
  };
  // The order of the checks matters: the viewer counts as a guest, so in a room for one that the
  // viewer lives in, testing for a full room first would hide that it is the viewer's own place.
  // The link does not promise success, since Stay checks friendship and the hour lived by itself.
  const auto offer = [&](const HouseRoom& room, const char* caption) {
    if (ownHouse) return S("<p>这是我的房子</p>\n");
    if (livesIn(room)) return S("<p>我住在这里</p>\n");
    if (Guests(world, ownerUid, room.id) >= room.capacity) return S("<p>房间已住满</p>\n");
    return QStringLiteral("<p>%1</p>\n").arg(StayLink(ownerUid, viewer, room.id, caption));
  };

  QString body = S("<div class=\"owner\">房主：<a href=\"%1\" class=\"sl2\">%2</a></div>\n"
                   "<div class=\"pay\">房客每住满1小时可得%3元</div>\n")
                     .arg(HouseLink(ownerUid), NameOf(world, ownerUid).toHtmlEscaped())
                     .arg(house->hourlyPay);

  // The mere presence of roomid selects the room page, so an empty or unknown id gets the message
  // that the room does not exist.
  if (call.request.HasQuery(QStringLiteral("roomid"))) {
    const HouseRoom* room = FindRoom(*house, call.request.Query(QStringLiteral("roomid")));
    if (!room) return Reply::Page(HtmlDocument(GameTitle("房间"), {}, body + S("<p>这个房间不存在。</p>\n")));
    body += QStringLiteral("<div class=\"room\">\n%1</div>\n").arg(ResidentsHtml(world, ownerUid, *room));
    body += offer(*room, "住进这个房间");
    body += S("<p><a href=\"%1\">返回</a></p>\n").arg(HouseLink(ownerUid));
    return Reply::Page(HtmlDocument(GameTitle("房间"), {}, body));
  }

  for (const HouseRoom& room : house->rooms) {
    body += QStringLiteral("<div class=\"room\">\n%1</div>\n").arg(ResidentsHtml(world, ownerUid, room));
  }
  // With room pages the house page only links to the rooms, and the offer is made on each room's
  // page. Otherwise the first room with a free place carries the offer, and the remaining branches
  // say why there is none.
  if (house->roomPages) {
    body += S("<div class=\"rooms\">选择房间：");
    for (const HouseRoom& room : house->rooms) {
      body += QStringLiteral("<a href=\"%1\">%2</a> ").arg(RoomLink(ownerUid, room.id), room.name.toHtmlEscaped());
    }
    body += QStringLiteral("</div>\n");
  } else if (const HouseRoom* free = FreeRoom(world, ownerUid, *house); free && !ownHouse) {
    body += offer(*free, "我要入住");
  } else if (ownHouse || house->rooms.isEmpty()) {
    body += ownHouse ? S("<p>这是我的房子</p>\n") : S("<p>这座房子没有客房</p>\n");
  } else {
    body += S("<p>房间已住满</p>\n");
  }
  return Reply::Page(HtmlDocument(GameTitle("朋友的家"), {}, body));
}

// --- Requests ---

Reply HouseModule::Stay(const Call& call) {
  World& world = call.world;
  const DemoAccount& account = *call.account;
  HouseAccountState& state = StateOf(world, account);
  const RequestView& request = call.request;
  // Tested before the token and the fields, so even a malformed request uses up one of the
  // refusals.
  if (refuseStays_ > 0) {
    --refuseStays_;
    return Answer(-9, "系统繁忙，请稍后再试");
  }
  if (request.Form(QStringLiteral("verify")) != state.verify) return Answer(-1, "验证失败，请刷新页面");
  // The request has to name the session's own account as the one that moves.
  if (request.Form(QStringLiteral("status")) != QLatin1String("0") ||
      request.Form(QStringLiteral("tuid")) != account.uid) {
    return Answer(-2, "参数错误");
  }
  const QString ownerUid = request.Form(QStringLiteral("fuid"));
  if (ownerUid == account.uid) return Answer(-3, "不能住进自己家的客房");
  if (!state.friends.contains(ownerUid)) return Answer(-3, "只能住到好友家");
  const DemoHouse* house = House(world, ownerUid);
  const HouseRoom* room = house ? FindRoom(*house, request.Form(QStringLiteral("roomid"))) : nullptr;
  if (!room) return Answer(-4, "房间不存在");
  // Comes before the test of the hour, so asking for the current room gets this answer however
  // short the stay has been.
  if (state.hostUid == ownerUid && state.roomId == room->id) return Answer(-5, "你已经住在这里了");
  // Without a host stayStart means nothing, so both uses of this value first check that hostUid is
  // set. 3599 seconds still refuse the move and 3600 allow it, and time at home counts as well.
  const qint64 lived = world.Now() - state.stayStart;
  if (!state.hostUid.isEmpty() && lived < kSecondsPerHour) return Answer(-6, "居住时间不满1小时不能换房");
  if (Guests(world, ownerUid, room->id) >= room->capacity) return Answer(-7, "房间已住满");

  // The house being left pays for every full hour lived there.
  if (!state.hostUid.isEmpty() && state.hostUid != account.uid) {
    // Whole hours are taken first: 9000 seconds at 20 yuan pay 2 * 20 = 40, and the last half hour
    // is lost. This has to happen before hostUid and stayStart are overwritten below.
    if (const DemoHouse* left = House(world, state.hostUid)) state.cash += lived / kSecondsPerHour * left->hourlyPay;
  }
  state.hostUid = ownerUid;
  state.roomId = room->id;
  state.stayStart = world.Now();
  // A fixed text described the old stay; without the reset it would hide the time lived in the new
  // room.
  state.stayText.reset();
  return Answer(0, "入住成功");
}

Reply HouseModule::DoJob(const Call& call) {
  World& world = call.world;
  HouseAccountState& state = StateOf(world, *call.account);
  // Settled first, so that a pet whose job has just ended counts as free in the check below and
  // can start again with this request.
  PayFinishedJobs(world, state);
  const RequestView& request = call.request;
  if (request.Form(QStringLiteral("verify")) != state.verify) return Answer(-1, "验证失败，请刷新页面");
  const QVector<HouseJob> jobs = Jobs();
  // Only a missing jobid falls back to the first job; one that is present but empty or unknown is
  // refused.
  const QString jobId =
      request.HasForm(QStringLiteral("jobid")) ? request.Form(QStringLiteral("jobid")) : jobs.first().id;
  const auto job = std::find_if(jobs.begin(), jobs.end(), [&jobId](const HouseJob& j) { return j.id == jobId; });
  if (job == jobs.end()) return Answer(-4, "没有这份工作");
  const QString petId = request.Form(QStringLiteral("petid"));
  const auto pet =
      std::find_if(state.pets.begin(), state.pets.end(), [&petId](const HousePet& p) { return p.id == petId; });
  if (pet == state.pets.end()) return Answer(-2, "没有这只宠物");
  if (pet->workEnds != 0) return Answer(-3, "宠物正在打工");
  // The second job lasts 3 hours, so it ends 10800 seconds from now. The end time and the wage are
  // kept with the pet, and PayFinishedJobs needs nothing else to pay it later.
  pet->workEnds = world.Now() + job->hours * kSecondsPerHour;
  pet->wage = job->wage;
  return Answer(0, "宠物开始打工了");
}

}  // namespace vantuo::demo
