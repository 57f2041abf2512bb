#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include "demosite/game_module.h"
#include "demosite/handler.h"
#include "demosite/world.h"

namespace vantuo::demo {

// Someone who can be bought as a slave: a demo account or a person who is no
// account of the site.
struct SlavePerson {
  QString uid;
  QString name;
  qint64 price = 100;        // what the next buyer pays
  QString ownerUid;          // empty while nobody holds it
  QString nickname;          // given by the owner who bought it free
  QString paintype;          // the treatment of its latest purchase
  QStringList comfortTypes;  // what its comfort dialog offers, in that order
  int comforts = 0;          // comforts received
  QString lastComfort;       // the comforttype of the latest
  qint64 heldSince = 0;      // orders the slaves of one owner: the latest bought last
};

// A demo account in friend trading.
struct SlaveAccount {
  QString verify;  // the game's request token, the same on every page
  qint64 cash = 0;
  QStringList friends;  // uids the selection dialog offers, in this order
  // The latest buy dialog: one purchase may follow it, with its token.
  QString dialogSlave;
  QString dialogAcc;
  bool dialogAskedNickname = false;
  QStringList issuedTokens;  // the token of every buy dialog with a script, in order
  // The purchase still waiting for its treatment, and the one it must get.
  QString untreatedSlave;
  QString expectedPaintype;
};

// Friend trading (application 1028, 朋友买卖). An account holds up to nine
// slaves; it buys friends offered by the selection dialog, a free friend with a
// nickname (the buy dialog then asks "给他起个绰号" and the treatment is "6"), a
// friend held by someone else without (treatment "17"); the former owner gets
// the price, and the price rises by a tenth. Slaves are comforted with one of
// the choices their own comfort dialog offers.
//
// Pages and requests (every one needs a session; the token is the account's
// verify):
//   GET  /~slave/index.php                       home: verify, the count held, the slaves held
//   GET  /slave/selslave_dialog.php?verify=V     the friends offered (UTF-8 bytes whatever is declared)
//   POST /slave/buy_dialog.php   slaveuid, verify  the price, maybe the nickname prompt, a token script
//                                                (UTF-8 bytes whatever is declared)
//   POST /slave/buy.php          acc, slaveuid, nick, verify  the purchase (acc of the latest buy dialog)
//   POST /slave/pain1_submit.php slaveuid, paintype, verify   the new slave's treatment
//   GET  /slave/comfort_dialog.php?slaveuid=S&verify=V       the comfort choices
//   POST /slave/comfort1.php     slaveuid, comforttype, verify
// The posts answer {"errno":N,"error":"..."}: 0 done, anything else refused
// with nothing changed.
//
// The public calls shape the world for tests and demos. Call them only under
// the site's lock, that is inside DemoSite::WithWorld.
class TradingModule final : public GameModule {
 public:
  void Install(DemoSite& site) override;

  // The state of the account uid; nullptr when uid is no demo account.
  SlaveAccount* Account(World& world, const QString& uid);
  // Anyone who can be bought; nullptr when unknown.
  SlavePerson* Person(const QString& uid);
  // Adds a person who is no demo account (replacing one of the same uid).
  void AddPerson(const SlavePerson& person);
  // The slaves ownerUid holds, in the order its home page lists them.
  QStringList SlavesOf(const QString& ownerUid) const;
  // Makes ownerUid hold slaveUid (empty owner: free), as if bought long ago.
  void Hold(const QString& ownerUid, const QString& slaveUid, const QString& nickname = {});

  // --- Faults on demand ---

  // The next count home pages show no count of slaves held.
  void HomeWithoutCountNext(int count);
  // The next count buy dialogs for slaveUid carry no token script.
  void BuyDialogWithoutScriptFor(const QString& slaveUid, int count = 1);

  static constexpr int kMostHeld = 9;

 private:
  void Build(World& world);
  SlaveAccount& StateOf(World& world, const DemoAccount& account);
  bool VerifyOk(const Call& call, const QString& verify);

  Reply HomePage(const Call& call);
  Reply SelectionDialog(const Call& call);
  Reply BuyDialog(const Call& call);
  Reply Buy(const Call& call);
  Reply Treat(const Call& call);
  Reply ComfortDialog(const Call& call);
  Reply Comfort(const Call& call);

  QHash<QString, SlaveAccount> accounts_;  // by uid
  QHash<QString, SlavePerson> people_;     // everyone who can be bought, accounts included
  QStringList order_;                      // uids in the order they were made
  qint64 purchases_ = 0;  // numbers the purchases for heldSince
  int homesWithoutCount_ = 0;
  QHash<QString, int> dialogsWithoutScript_;  // by slave uid
};

}  // namespace vantuo::demo
