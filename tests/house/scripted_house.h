#pragma once

#include "parking/scripted_site.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vantuo::testing {

// A friend's house of the scripted house game.
struct ScriptedHouse {
  QString ownerName{};
  // Rooms with pages of their own; empty: the house page itself offers the stay.
  QStringList rooms{};
  // Rooms whose page offers a stay; all of them when empty.
  QStringList roomsOffering{};
  bool offersStay = true;  // the house page's own stay link (no rooms)
  bool takesGuests = true;  // a stay request moves the account in
  qint64 pay = 0;           // cash paid to the account moving in
};

// An account of the scripted house game, by the e-mail it logs in with.
struct ScriptedHouseAccount {
  QString uid{};
  QString name{};
  QString cash = QStringLiteral("1200");
  QString hostUid{};  // empty: nowhere; its own uid: at home
  QString stay = QStringLiteral("2小时15分");
  QStringList friendLinks{};  // uids of the friend list's gotoUser links, in order
  QStringList pets{};       // pet ids of the job list
  bool stayScript = true;   // the page names the friend list in its stay script
};

// The house game as the engine meets it. Pages are drawn from the state of the
// logged-in account (the e-mail of the last log-in); a stay request that a
// house takes moves that account in. Log-in and log-out work unless refused.
struct ScriptedHouseGame {
  QHash<QString, ScriptedHouseAccount> accounts;  // by e-mail
  QHash<QString, ScriptedHouse> houses;           // by owner uid
  // attempt counts the log-in posts of that e-mail from 0.
  std::function<bool(const QString& email, int attempt)> refuseLogin;
  // A reply that replaces the game's own for a request; nothing: the game answers.
  std::function<std::optional<ScriptedReply>(const SeenRequest&)> interfere;
  std::function<void()> onCounterHit;

  QString loggedIn;
  QHash<QString, int> loginAttempts;

  ScriptedReply Answer(const SeenRequest& request);

 private:
  ScriptedReply HousePage(const ScriptedHouseAccount& account) const;
  ScriptedReply FriendHousePage(const ScriptedHouseAccount& viewer, const QString& ownerUid,
                                const QString& roomId) const;
  ScriptedReply Stay(const SeenRequest& request);
  QString NameOf(const QString& uid) const;
};

// Page pieces, as the site writes them.
QString HouseStatusPage(const QString& verify, const QString& ownName, const QString& cash, const QString& living,
                        const QString& friendListPath = QStringLiteral("house/friendlist.php"));
QString LivingAtHome(const QString& ownName, const QString& stay);
QString LivingWithFriend(const QString& hostUid, const QString& hostName);
QString FriendListPage(const QStringList& uids, const QStringList& names);
QString StayLink(const QString& fuid, const QString& tuid, const QString& roomId);
QString JobListPage(const QString& verify, const QStringList& pets);

}  // namespace vantuo::testing
