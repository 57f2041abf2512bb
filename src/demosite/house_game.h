#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "demosite/game_module.h"
#include "demosite/handler.h"
#include "demosite/world.h"

namespace vantuo::demo {

// A guest room of a house.
struct HouseRoom {
  QString id;         // unique within its house
  QString name;       // "主卧", "客房", ...
  int capacity = 2;   // guests that fit: demo accounts and strangers together
  int strangers = 0;  // guests who are no demo account
};

struct DemoHouse {
  QVector<HouseRoom> rooms;
  // false: the house's own page offers the stay (in its first room with a free
  // place); true: it links one page per room and each room page offers its own.
  bool roomPages = false;
  int hourlyPay = 20;  // yuan a guest earns per full hour lived here, paid when it moves on
};

struct HousePet {
  QString id;
  QString name;
  qint64 workEnds = 0;  // demo-clock time its job ends; 0 while it is free
  int wage = 0;         // paid when the job ends
};

// A demo account in the house game.
struct HouseAccountState {
  QString verify;  // the house pages' request token: the uid, "_", a token
  qint64 cash = 0;
  std::optional<QString> cashText;  // shown instead of cash (the cash itself still counts)
  QString hostUid;                  // owner of the house it lives in: empty when nowhere, its own uid at home
  QString roomId;                   // its room in the host's house; empty at home or nowhere
  qint64 stayStart = 0;             // demo-clock time it moved in
  std::optional<QString> stayText;  // shown instead of the time lived, until it moves
  QStringList friends;              // uids in the order the friend list shows them
  QVector<HousePet> pets;
};

// A job a pet can take.
struct HouseJob {
  QString id;
  QString name;
  int hours = 0;
  int wage = 0;
};

// The house game (application 1062). Every demo account lives in its own house,
// in a room of a friend's house, or nowhere; the friends are the other demo
// accounts and a few people who are no account, each with a house of one or
// more rooms, some of them full. A move is accepted when the room has a free
// place and the account has lived at least an hour where it is (any time when
// it lives nowhere); a guest is paid the house's hourly pay for every full hour
// it lived there when it moves on. Pets take jobs and are paid when they end.
//
// Pages and requests:
//   GET  /app/app.php?aid=1062&t=N            the house page
//   GET  /app/app.php?aid=1062&url=jobslist.php the job list
//   GET  /!house/index.php?_lgmode=pri        the house page again
//   GET  /house/friendlist.php                the friends, one gotoUser link each (the own first)
//   GET  /~house/index.php?_lgmode=pri&fuid=F F's house
//   GET  /~house/index.php?fuid=F&roomid=R    one room of F's house
//   POST /house/stayhouse.php  verify, roomid, tuid (own uid), fuid, status=0
//   POST /house/dojob.php      verify, petid [, jobid]
// Both posts answer {"ret":N,"msg":"..."}: ret 0 done, below 0 refused.
//
// The house world is drawn from the world's seed the first time a request or
// one of the calls below needs it; the stays then begin before World::Now() of
// that moment, so a test that fixes the demo clock does so first.
//
// The public calls shape the world for tests and demos. Call them only under
// the site's lock, that is inside DemoSite::WithWorld, with the World it hands.
class HouseModule final : public GameModule {
 public:
  void Install(DemoSite& site) override;

  // The state of the account uid; nullptr when uid is no demo account.
  HouseAccountState* Account(World& world, const QString& uid);
  // The house of uid (a demo account or a person added here); nullptr when none.
  DemoHouse* House(World& world, const QString& ownerUid);
  // The people who are no demo account, in the order they were made.
  QStringList People(World& world);
  // The display name of an account or a person; empty when unknown.
  QString NameOf(World& world, const QString& uid);
  // Adds a person who is no demo account, with a house (replacing one of the same uid).
  void AddPerson(World& world, const QString& uid, const QString& name, const DemoHouse& house);

  // Makes uid live at hostUid (its own uid: at home; empty: nowhere), in roomId
  // of that house, since minutesLived minutes before World::Now(). Checks
  // nothing about room or friends; drops a stay text set before. False when
  // uid is no demo account.
  bool LiveAt(World& world, const QString& uid, const QString& hostUid, const QString& roomId, int minutesLived);
  // Shows text (HTML-escaped, as every text) wherever the site writes how long
  // uid has lived where it is, until it moves.
  void SetStayText(World& world, const QString& uid, const QString& text);
  // How long uid has lived where it is, as the pages write it: "2小时15分" in a
  // friend's house ("0小时35分" under an hour); at home the same from an hour on
  // and "35分" below. Empty when it lives nowhere.
  QString StayText(World& world, const QString& uid);
  // Guests in a room now: strangers and demo accounts.
  int Guests(World& world, const QString& ownerUid, const QString& roomId);

  // The next count stay requests are refused whatever they ask.
  void RefuseNextStays(World& world, int count);

  static QVector<HouseJob> Jobs();

 private:
  void EnsureWorld(World& world);
  void BuildWorld(World& world);
  HouseAccountState& StateOf(World& world, const DemoAccount& account);
  void PayFinishedJobs(World& world, HouseAccountState& state);
  const HouseRoom* FreeRoom(World& world, const QString& ownerUid, const DemoHouse& house);

  Reply AppPage(const Call& call);
  Reply HousePage(const Call& call);
  Reply JobListPage(const Call& call);
  Reply FriendListPage(const Call& call);
  Reply FriendHousePage(const Call& call);
  Reply Stay(const Call& call);
  Reply DoJob(const Call& call);

  QString ResidentsHtml(World& world, const QString& ownerUid, const HouseRoom& room);

  bool built_ = false;
  QHash<QString, HouseAccountState> accounts_;  // by uid
  QHash<QString, DemoHouse> houses_;            // by owner uid
  QStringList people_;                          // uids of the people who are no account
  QHash<QString, QString> peopleNames_;         // by uid
  int refuseStays_ = 0;
};

}  // namespace vantuo::demo
