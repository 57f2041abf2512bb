#pragma once

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <deque>

#include "demosite/game_module.h"
#include "demosite/handler.h"
#include "demosite/world.h"

namespace vantuo::demo {

// A demo account in the bite game.
struct BiteAccountState {
  int level = 1;
  int stamina = 0;       // bites left; 0: spent
  QStringList friends;   // uids the bitable and restable pages show, in this order
  QStringList requests;  // uids of the pending requests, in page order; "0" is a notice that cannot be accepted
  QString restingAt;     // uid of the friend whose room it rests in; empty while up
  qint64 restStart = 0;  // demo-clock time the rest began
};

// A bite the game accepted.
struct AcceptedBite {
  QString biter;
  QString target;
  QString style;
  QString position;
  friend bool operator==(const AcceptedBite&, const AcceptedBite&) = default;
};

// The bite game (咬人, application 1048). Each bite costs one point of
// stamina; a friend can be bitten once a day by an account below level 10 and
// twice from level 10 on. An account whose stamina is spent rests in a
// friend's room (two places a room) and is fully rested after three hours.
// An account can shield another for the day: bites on it are refused. Pending
// requests become friends when accepted. Days begin at midnight UTC+8.
//
// Pages and requests (every one needs a session and the application
// installed, or it is sent to the front page or to the install offer):
//   GET  /!bite/index.php&t=N         the application's entry
//   GET  /~bite/index.php             the home page: requests, stamina, rest, own ID, level
//   GET  /~bite/index.php?touid=F     F's home page, with a token script
//   GET  /~bite/~bitable.php          the friends and how often each was bitten today
//   GET  /~bite/~restable.php         the friends whose room has a free place
//   GET  /~bite/~style.php?touid=F    the styles and positions of a bite, with a token script
//   POST /~bite/~agree.php   touid, agree=1
//   POST /~bite/~shield.php  touid, _
//   POST /~bite/~bite.php    acc, touid, style, position
//   POST /~bite/~rest.php    acc, touid
// The posts answer {"ret":N,"msg":"..."}: ret 0 done, below 0 refused. A
// token script page gives the account a fresh acc token; bite and rest
// accept the latest only.
//
// The bite world is drawn from the world's seed the first time it is needed.
// The public calls shape it for tests and demos; call them only under the
// site's lock (inside DemoSite::WithWorld).
class BiteModule final : public GameModule {
 public:
  static constexpr int kMaxStamina = 10;
  static constexpr qint64 kRestSeconds = 3 * 3600;
  static constexpr int kRoomPlaces = 2;

  void Install(DemoSite& site) override;

  // The state of the account uid; nullptr when uid is no demo account.
  BiteAccountState* Account(World& world, const QString& uid);
  // Adds a friend who is no demo account (replacing the name of one of the same uid).
  void AddPerson(World& world, const QString& uid, const QString& name);
  // The display name of an account or a person; empty when unknown.
  QString NameOf(World& world, const QString& uid);

  // How often biter has bitten target today.
  int BitesToday(World& world, const QString& biter, const QString& target);
  void SetBitesToday(World& world, const QString& biter, const QString& target, int count);
  // Who shields uid today; empty when nobody.
  QString ShieldOf(World& world, const QString& uid);
  // The acc token bite and rest accept from uid now; empty before its first token page.
  QString TokenOf(const QString& uid) const { return tokens_.value(uid); }
  // Every bite accepted so far, in order.
  const QVector<AcceptedBite>& Bites() const { return bites_; }

  // The pages about touid (its style page and its home page) come without
  // their token script; the token the account holds stays.
  void WithoutTokenScript(const QString& touid) { withoutTokenScript_.insert(touid); }

  // A friend may be bitten this often a day by an account of level.
  static int BitesADay(int level);
  // The choices of the style page, as value and caption, in page order.
  static QVector<QPair<QString, QString>> Styles();
  static QVector<QPair<QString, QString>> Positions();

 private:
  void EnsureWorld(World& world);
  BiteAccountState& StateOf(World& world, const DemoAccount& account);
  void WakeIfRested(World& world, BiteAccountState& state);
  qint64 Today(World& world) const;
  int RestingIn(World& world, const QString& hostUid);
  QStringList RestPlacesOf(World& world, const DemoAccount& account);
  QString TokenScriptFor(World& world, const QString& uid, const QString& touid, const QString& restUid);

  Reply EntryPage(const Call& call);
  Reply HomePage(const Call& call);
  Reply FriendHomePage(const Call& call);
  Reply BitablePage(const Call& call);
  Reply RestablePage(const Call& call);
  Reply StylePage(const Call& call);
  Reply Agree(const Call& call);
  Reply Shield(const Call& call);
  Reply Bite(const Call& call);
  Reply Rest(const Call& call);

  bool built_ = false;
  QHash<QString, BiteAccountState> accounts_;  // by uid
  QHash<QString, QString> peopleNames_;        // friends who are no account, by uid
  QHash<QString, int> bitesToday_;             // by day, biter and target
  QHash<QString, QString> shields_;            // by day and protected uid: the shielding uid
  QHash<QString, QString> tokens_;             // latest acc token by uid
  QHash<QString, QString> lastPositions_;      // by biter and target
  QVector<AcceptedBite> bites_;
  QSet<QString> withoutTokenScript_;          // touids of the pages without one
};

}  // namespace vantuo::demo
