/*
 * Creates and changes the parking game's state: players with lots and friend links, and cars that
 * refer to their places by lot uid and parkid. Generate hands a seed to WorldBuilder, which adds
 * players, links them and then parks cars through ParkingWorld's own methods. During play,
 * ParkRefusal or TicketRefusal must pass before Park or Ticket, as the latter two recheck little.
 * The clock comes in as an argument in seconds, so results depend only on the stored state and the
 * arguments.
 */
#include "demosite/parking_world.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <iterator>
#include <utility>

namespace vantuo::demo {
namespace {

struct CarModel {
  const char* name;
  const char* logo;
};

// Pick takes the length from the array itself. Adding or reordering entries changes the cars that
// an existing seed produces.
const CarModel kModels[] = {
    {"奥迪A6L", "audi_a6l"},         {"宝马X5", "bmw_x5"},          {"奔驰E300", "benz_e300"},
    {"大众帕萨特", "vw_passat"},     {"丰田凯美瑞", "toyota_camry"}, {"本田雅阁", "honda_accord"},
    {"别克君威", "buick_regal"},     {"比亚迪F3", "byd_f3"},        {"奇瑞QQ", "chery_qq"},
    {"吉利自由舰", "geely_ck"},      {"红旗H7", "hongqi_h7"},       {"保时捷911", "porsche_911"},
    {"法拉利F430", "ferrari_f430"},  {"雪佛兰科鲁兹", "chevy_cruze"}, {"日产天籁", "nissan_teana"},
    {"兰博基尼盖拉多", "lamborghini_gallardo"},
};

// Black, blue, silver, red, yellow and white have their own tags in the
// client; green, grey and orange have none.
const qint64 kColours[] = {0, 255, 13421772, 16711680, 16776960, 16777215, 65280, 8421504, 16753920};

// Friends of every account who are no account of the site.
const char* const kOtherPlayerNames[] = {"钱多多", "金满堂", "白云飞", "方圆", "乐天", "安心"};
// Must not exceed the number of names in the list above: AddOtherPlayer draws until it finds an
// unused one and would loop forever once they run out.
constexpr int kOtherPlayers = 3;
constexpr int kCarsPerOtherPlayer = 2;
constexpr int kLotSpaces = 4;

// Keeps the parking game's numbers apart from the accounts' and the world's.
constexpr quint32 kParkingStream = 0x9A2C1040u;

// The + 1 makes high reachable: 0 to 48000 draws from 48001 values. high must not be below low.
int Bounded(QRandomGenerator& random, int low, int high) {  // low..high inclusive
  return low + static_cast<int>(random.bounded(static_cast<quint32>(high - low + 1)));
}

template <class T, size_t N>
const T& Pick(QRandomGenerator& random, const T (&items)[N]) {
  return items[random.bounded(static_cast<quint32>(N))];
}

// On failure *parkid becomes 0, so callers test the result, not the number.
bool ParseParkid(const QString& text, qint64* parkid) {
  bool ok = false;
  *parkid = text.toLongLong(&ok);
  return ok;
}

// Builds the seeded world step by step; every draw comes from one generator
// in a fixed order, so a seed always gives the same world.
class WorldBuilder {
 public:
  WorldBuilder(quint32 seed, qint64 now) : random_(seed ^ kParkingStream), now_(now) {}

  ParkingWorld Build(const QVector<DemoAccount>& accounts) {
    // The order matters beyond the draws. Accounts come first, so the first account owns the first
    // lot and new uids can be checked against theirs; friend links must exist before the accounts'
    // cars look for a lot.
    for (const DemoAccount& account : accounts) AddPlayer(account.uid, account.name);
    for (int i = 0; i < kOtherPlayers; ++i) others_.append(AddOtherPlayer());
    for (const DemoAccount& account : accounts) accountUids_.append(account.uid);
    MakeFriends();
    ParkOtherPlayersCars();
    for (const QString& uid : std::as_const(accountUids_)) AddAccountCars(uid);
    // Moves the finished world out, which leaves the builder spent: Build can be called once per
    // builder.
    return std::move(world_);
  }

 private:
  void AddPlayer(const QString& uid, const QString& name) {
    ParkingPlayer player;
    player.uid = uid;
    player.name = name;
    // Gives 2000 to 50000 in cash, and below a scene money of 100 to 900 in steps of 100.
    player.cash = 2000 + Bounded(random_, 0, 48000);
    player.sceneMoney = 100 * Bounded(random_, 1, 9);
    // The last space of about one lot in three is reserved; the first lot
    // always has one, so every world shows such a space.
    const bool reservedLast = world_.players().isEmpty() || random_.bounded(3u) == 0;
    // With four spaces, only k == 3 can be the reserved one.
    for (int k = 0; k < kLotSpaces; ++k) player.spaces.append(world_.NewParkid(reservedLast && k == kLotSpaces - 1));
    world_.AddPlayer(player);
  }

  QString AddOtherPlayer() {
    QString uid;
    // Repeats until the nine-digit uid belongs to no player so far, accounts included.
    do {
      uid = QString::number(100000000 + random_.bounded(900000000u));
    } while (world_.FindPlayer(uid));
    QString name;
    do {
      name = QString::fromUtf8(Pick(random_, kOtherPlayerNames));
    } while (usedNames_.contains(name));
    usedNames_.insert(name);
    AddPlayer(uid, name);
    return uid;
  }

  // Every account has the other accounts and the other players as friends.
  // Neighbourhood goes both ways; the first other player is everybody's neighbour.
  void MakeFriends() {
    QHash<QString, QVector<ParkingFriendLink>> links;
    for (qsizetype i = 0; i < accountUids_.size(); ++i) {
      for (qsizetype j = i + 1; j < accountUids_.size(); ++j) {
        // One draw per pair, stored in both directions, so two accounts cannot disagree about
        // being neighbours.
        const bool neighbor = random_.bounded(3u) == 0;
        links[accountUids_[i]].append({accountUids_[j], neighbor});
        links[accountUids_[j]].append({accountUids_[i], neighbor});
      }
    }
    for (const QString& uid : std::as_const(accountUids_)) {
      QVector<ParkingFriendLink> friends;
      // The other accounts in account order, then the other players.
      for (const QString& other : std::as_const(accountUids_)) {
        for (const ParkingFriendLink& link : std::as_const(links[uid])) {
          if (link.uid == other) friends.append(link);
        }
      }
      // For k == 0 the test stops before the draw. The links go one way: the other players get no
      // friend lists of their own.
      for (qsizetype k = 0; k < others_.size(); ++k) friends.append({others_[k], k == 0 || random_.bounded(2u) == 0});
      world_.SetFriends(uid, friends);
    }
  }

  ParkingCar NewCar(const QString& ownerUid) {
    const CarModel& model = Pick(random_, kModels);
    ParkingCar car;
    car.ownerUid = ownerUid;
    car.name = QString::fromUtf8(model.name);
    car.logo = CarLogo(QString::fromUtf8(model.logo), Pick(random_, kColours));
    car.moneyMinute = Bounded(random_, 1, 12);
    // One to 600 minutes ago. For a car left standing nowhere this remains its ctime; Place
    // overwrites it for the others.
    car.ctime = now_ - 60 * Bounded(random_, 1, 600);
    return car;
  }

  // The other players' cars stand in the accounts' lots, so the accounts
  // have cars to ticket; the first one stands in the first lot's reserved
  // space, where it must never be ticketed.
  void ParkOtherPlayersCars() {
    bool first = true;
    for (const QString& owner : std::as_const(others_)) {
      for (int i = 0; i < kCarsPerOtherPlayer; ++i) {
        const QString carid = world_.AddCar(NewCar(owner));
        // Without accounts there is no lot to choose, but the car itself has already been added.
        if (accountUids_.isEmpty()) continue;
        const QString lotUid = first ? accountUids_.first() : accountUids_[DrawIndex(accountUids_.size())];
        const ParkingPlayer* lot = world_.FindPlayer(lotUid);
        // The last space of the first lot is the reserved one made by AddPlayer. FreeSpaceOf would
        // not offer it, so it is taken directly, and Place accepts reserved spaces.
        const qint64 parkid = first ? lot->spaces.last() : FreeSpaceOf(lotUid);
        if (parkid != 0) world_.Place(carid, lotUid, parkid, now_ - 60 * Bounded(random_, 20, 600));
        first = false;
      }
    }
  }

  // One to three cars. The first can move at once (it stands nowhere or has
  // stood long enough); the others stand long, stand less than 15 minutes,
  // or stand nowhere.
  void AddAccountCars(const QString& uid) {
    const int count = Bounded(random_, 1, 3);
    for (int i = 0; i < count; ++i) {
      const QString carid = world_.AddCar(NewCar(uid));
      // Kind 0 stands nowhere, 1 and 2 stand for 15 to 600 minutes, and 3 for 1 to 14. The first
      // car cannot draw 3, so each account starts with one that is free to move.
      const int kind = i == 0 ? Bounded(random_, 0, 2) : Bounded(random_, 0, 3);
      if (kind == 0) continue;  // stands nowhere since its ctime
      const int minutes = kind == 3 ? Bounded(random_, 1, 14) : Bounded(random_, 15, 600);
      const QVector<ParkingFriendLink>& friends = world_.FindPlayer(uid)->friends;
      if (friends.isEmpty()) continue;
      const QString lotUid = friends[DrawIndex(friends.size())].uid;
      const qint64 parkid = FreeSpaceOf(lotUid);
      // When the drawn lot is full no other is tried, and the car stands nowhere.
      if (parkid != 0) world_.Place(carid, lotUid, parkid, now_ - 60 * minutes);
    }
  }

  // A drawn free space of the lot; 0 when it has none.
  qint64 FreeSpaceOf(const QString& lotUid) {
    QVector<qint64> free;
    for (const qint64 parkid : world_.FindPlayer(lotUid)->spaces) {
      // IsFree rejects reserved spaces, so none is drawn here.
      if (world_.IsFree(lotUid, parkid)) free.append(parkid);
    }
    return free.isEmpty() ? 0 : free[DrawIndex(free.size())];
  }

  // size must be above 0; callers check for an empty list first.
  qsizetype DrawIndex(qsizetype size) { return static_cast<qsizetype>(random_.bounded(static_cast<quint32>(size))); }

  QRandomGenerator random_;
  const qint64 now_;
  ParkingWorld world_;
  QVector<QString> accountUids_;
  QVector<QString> others_;
  QSet<QString> usedNames_;
};

}  // namespace

QString ParkingErrorMessage(int error) {
  using namespace parking_errno;
  switch (error) {
    case kOk:
      return {};
    case kNoSession:
      return QString::fromUtf8("请先登录");
    // Both token errors share one message, so only the errno tells them apart.
    case kWrongVerify:
    case kWrongAcc:
      return QString::fromUtf8("页面已过期，请刷新后再试");
    case kNotYourCar:
      return QString::fromUtf8("这不是你的车");
    case kNotAFriend:
      return QString::fromUtf8("对方不是你的好友");
    case kWrongNeighbor:
      return QString::fromUtf8("车位类型不符");
    case kNoSuchSpace:
      return QString::fromUtf8("车位不存在");
    case kReservedSpace:
      return QString::fromUtf8("该车位不能停车或贴条");
    case kSpaceTaken:
      return QString::fromUtf8("车位已被占用");
    case kTooSoon:
      return QString::fromUtf8("停车时间未满15分钟，不能更换车位");
    case kAlreadyThere:
      return QString::fromUtf8("你的车已经停在这里");
    case kNoCarThere:
      return QString::fromUtf8("车位上没有车");
    case kOwnCar:
      return QString::fromUtf8("不能给自己的车贴条");
    default:
      return QString::fromUtf8("系统繁忙，请稍后再试");
  }
}

// For example, "byd_f3" with colour 255 gives /img/car/byd_f3-255.swf.
QString CarLogo(const QString& model, qint64 colour) {
  return QStringLiteral("/img/car/%1-%2.swf").arg(model, QString::number(colour));
}

ParkingWorld ParkingWorld::Generate(quint32 seed, const QVector<DemoAccount>& accounts, qint64 now) {
  return WorldBuilder(seed, now).Build(accounts);
}

// The pointer leads into players_, so do not keep it across an AddPlayer, which may move the
// elements.
const ParkingPlayer* ParkingWorld::FindPlayer(const QString& uid) const {
  for (const ParkingPlayer& player : players_) {
    if (player.uid == uid) return &player;
  }
  return nullptr;
}

ParkingPlayer* ParkingWorld::FindPlayer(const QString& uid) {
  // as_const selects the const overload; without it this function would call itself forever.
  return const_cast<ParkingPlayer*>(std::as_const(*this).FindPlayer(uid));
}

const ParkingCar* ParkingWorld::FindCar(const QString& carid) const {
  for (const ParkingCar& car : cars_) {
    if (car.carid == carid) return &car;
  }
  return nullptr;
}

ParkingCar* ParkingWorld::FindCar(const QString& carid) {
  return const_cast<ParkingCar*>(std::as_const(*this).FindCar(carid));
}

// The pointers lead into cars_ and hold only until cars are added or removed.
QVector<const ParkingCar*> ParkingWorld::CarsOf(const QString& ownerUid) const {
  QVector<const ParkingCar*> owned;
  for (const ParkingCar& car : cars_) {
    if (car.ownerUid == ownerUid) owned.append(&car);
  }
  return owned;
}

const ParkingCar* ParkingWorld::CarAt(const QString& lotUid, qint64 parkid) const {
  for (const ParkingCar& car : cars_) {
    if (car.parked() && car.parkUid == lotUid && car.parkid == parkid) return &car;
  }
  return nullptr;
}

// Looks in uid's own list only, so the answer for the reverse direction can differ.
const ParkingFriendLink* ParkingWorld::FriendLink(const QString& uid, const QString& friendUid) const {
  const ParkingPlayer* player = FindPlayer(uid);
  if (!player) return nullptr;
  for (const ParkingFriendLink& link : player->friends) {
    if (link.uid == friendUid) return &link;
  }
  return nullptr;
}

bool ParkingWorld::HasSpace(const QString& lotUid, qint64 parkid) const {
  const ParkingPlayer* lot = FindPlayer(lotUid);
  return lot && lot->spaces.contains(parkid);
}

// A reserved space does not count as free even when it is empty.
bool ParkingWorld::IsFree(const QString& lotUid, qint64 parkid) const {
  return HasSpace(lotUid, parkid) && !IsReservedSpace(parkid) && !CarAt(lotUid, parkid);
}

bool ParkingWorld::LotFull(const QString& lotUid) const {
  const ParkingPlayer* lot = FindPlayer(lotUid);
  // An unknown lot counts as full. So does one whose only empty space is reserved, or one without
  // spaces, since none_of is true for an empty list.
  if (!lot) return true;
  return std::none_of(lot->spaces.cbegin(), lot->spaces.cend(),
                      [this, &lotUid](qint64 parkid) { return IsFree(lotUid, parkid); });
}

bool ParkingWorld::IsNeighbor(const QString& uid, const QString& friendUid) const {
  const ParkingFriendLink* link = FriendLink(uid, friendUid);
  return link && link->neighbor;
}

void ParkingWorld::AddPlayer(const ParkingPlayer& player) {
  if (ParkingPlayer* existing = FindPlayer(player.uid)) {
    *existing = player;
    SetLot(player.uid, player.spaces);  // cars at spaces the lot no longer has leave it
    return;
  }
  players_.append(player);
  // The low 16 bits of a parkid hold its running number. Keeping nextParkid_ above them prevents
  // repeats: 327684 is 0x50004, so the next number is at least 5.
  for (const qint64 parkid : player.spaces) nextParkid_ = std::max(nextParkid_, (parkid & 0xFFFF) + 1);
}

void ParkingWorld::SetLot(const QString& uid, const QVector<qint64>& spaces) {
  ParkingPlayer* player = FindPlayer(uid);
  if (!player) return;
  // Cars whose space disappears are set to stand nowhere. They keep their ctime, and their owners
  // are paid nothing for the time there.
  for (ParkingCar& car : cars_) {
    if (car.parkUid == uid && !spaces.contains(car.parkid)) {
      car.parkUid.clear();
      car.parkid = 0;
    }
  }
  player->spaces = spaces;
  for (const qint64 parkid : spaces) nextParkid_ = std::max(nextParkid_, (parkid & 0xFFFF) + 1);
}

void ParkingWorld::SetFriends(const QString& uid, const QVector<ParkingFriendLink>& friends) {
  if (ParkingPlayer* player = FindPlayer(uid)) player->friends = friends;
}

// A reserved space carries an extra number from 1 to 255 above bit 15. For base 4 that is 5,
// giving 5 * 65536 + 4 = 327684. The + 1 keeps the extra part from being 0 when base is a multiple
// of 255.
qint64 ParkingWorld::NewParkid(bool reserved) {
  const qint64 base = nextParkid_++;
  return reserved ? base | (((base % 255) + 1) << 16) : base;
}

QString ParkingWorld::AddCar(ParkingCar car) {
  // An empty or already used carid is replaced by a new number, so callers must go on with the
  // returned id.
  if (car.carid.isEmpty() || FindCar(car.carid)) car.carid = QString::number(nextCarid_++);
  // An empty result means that the car was not added, because its space does not exist or is
  // taken. Reserved spaces are allowed here.
  if (car.parked() && (!HasSpace(car.parkUid, car.parkid) || CarAt(car.parkUid, car.parkid))) return {};
  if (!car.parked()) car.parkid = 0;
  cars_.append(car);
  return car.carid;
}

void ParkingWorld::RemoveCar(const QString& carid) {
  cars_.removeIf([&carid](const ParkingCar& car) { return car.carid == carid; });
}

void ParkingWorld::RemoveCarsOf(const QString& ownerUid) {
  cars_.removeIf([&ownerUid](const ParkingCar& car) { return car.ownerUid == ownerUid; });
}

bool ParkingWorld::Place(const QString& carid, const QString& lotUid, qint64 parkid, qint64 ctime) {
  ParkingCar* car = FindCar(carid);
  if (!car || !HasSpace(lotUid, parkid)) return false;
  const ParkingCar* standing = CarAt(lotUid, parkid);
  // Placing a car where it already stands is allowed and just renews its ctime.
  if (standing && standing != car) return false;
  car->parkUid = lotUid;
  car->parkid = parkid;
  car->ctime = ctime;
  return true;
}

void ParkingWorld::Unpark(const QString& carid, qint64 ctime) {
  if (ParkingCar* car = FindCar(carid)) {
    car->parkUid.clear();
    car->parkid = 0;
    car->ctime = ctime;
  }
}

qint64 ParkingWorld::Profit(const ParkingCar& car, qint64 now) {
  if (!car.parked() || now <= car.ctime) return 0;
  // Whole minutes only, because the division comes first: 150 seconds at 5 a minute give 2 * 5 =
  // 10, not 12.
  return (now - car.ctime) / 60 * car.moneyMinute;
}

int ParkingWorld::ParkRefusal(const QString& uid, const QString& carid, const QString& lotUid,
                              const QString& parkidText, const QString& neighbor, qint64 now) const {
  using namespace parking_errno;
  const ParkingCar* car = FindCar(carid);
  if (!car || car->ownerUid != uid) return kNotYourCar;
  // A car that stands nowhere has no waiting time. This is tested before the target, so a car
  // parked too recently answers kTooSoon even for a wrong lot.
  if (car->parked() && now - car->ctime < kSecondsBeforeMove) return kTooSoon;
  const ParkingFriendLink* link = FriendLink(uid, lotUid);
  if (!link || !FindPlayer(lotUid)) return kNotAFriend;
  // The text must be exactly "1" or "0" and agree with the link; an empty or other value is
  // refused as well.
  if (neighbor != (link->neighbor ? QLatin1String("1") : QLatin1String("0"))) return kWrongNeighbor;
  qint64 parkid = 0;
  if (!ParseParkid(parkidText, &parkid) || !HasSpace(lotUid, parkid)) return kNoSuchSpace;
  if (IsReservedSpace(parkid)) return kReservedSpace;
  // Compares the lot, not the space: moving to another space in the same lot is refused too.
  if (car->parkUid == lotUid) return kAlreadyThere;
  if (CarAt(lotUid, parkid)) return kSpaceTaken;
  return kOk;
}

// Checks neither the target space nor the waiting time; ParkRefusal must have passed with the same
// values.
ParkingPayout ParkingWorld::Park(const QString& carid, const QString& lotUid, qint64 parkid, qint64 now) {
  ParkingCar* car = FindCar(carid);
  if (!car) return {parking_errno::kNotYourCar, 0};
  // Worked out before ctime is overwritten. The money goes to the car's owner, not to the lot's,
  // and is 0 for a car that stood nowhere.
  const qint64 earned = Profit(*car, now);
  if (ParkingPlayer* owner = FindPlayer(car->ownerUid)) owner->cash += earned;
  car->parkUid = lotUid;
  car->parkid = parkid;
  car->ctime = now;
  return {parking_errno::kOk, earned};
}

int ParkingWorld::TicketRefusal(const QString& uid, const QString& parkidText) const {
  using namespace parking_errno;
  qint64 parkid = 0;
  if (!ParseParkid(parkidText, &parkid) || !HasSpace(uid, parkid)) return kNoSuchSpace;
  if (IsReservedSpace(parkid)) return kReservedSpace;
  const ParkingCar* car = CarAt(uid, parkid);
  if (!car) return kNoCarThere;
  // The lot's owner may have a car in their own lot only through direct placement, since the
  // seeded friend lists leave out the player themselves.
  if (car->ownerUid == uid) return kOwnCar;
  return kOk;
}

ParkingPayout ParkingWorld::Ticket(const QString& uid, qint64 parkid, qint64 now) {
  const ParkingCar* car = CarAt(uid, parkid);
  if (!car) return {parking_errno::kNoCarThere, 0};
  // The fine equals what the car has earned there so far, and it must be read before Unpark clears
  // the place. The lot's owner receives it; the car's owner gets nothing for that stay, because
  // Unpark also restarts ctime.
  const qint64 fine = Profit(*car, now);
  if (ParkingPlayer* lotOwner = FindPlayer(uid)) lotOwner->cash += fine;
  Unpark(car->carid, now);
  return {parking_errno::kOk, fine};
}

}  // namespace vantuo::demo
