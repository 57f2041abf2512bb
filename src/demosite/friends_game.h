#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

#include "demosite/game_module.h"
#include "demosite/handler.h"
#include "demosite/world.h"

namespace vantuo::demo {

// One entry of an account's system messages.
struct SystemMessage {
  QString smid;
  QString fromUid;  // who asked to be a friend; empty for a notice
  QString text;
  bool accepted = false;  // a friend request already accepted: shown without its link
  bool IsWaitingRequest() const { return !fromUid.isEmpty() && !accepted; }
};

// An invitation the site took (it also became a request in the invitee's messages).
struct RecordedInvitation {
  QString fromUid;
  QString toUid;
  QString content;  // the "content" field as decoded, its "+++" included
  bool operator==(const RecordedInvitation&) const = default;
};

// Friendships, invitations and friend requests. Friends are demo accounts and
// people who are no account; every one of them has a friend list, in the
// order the friend pages show it. A friendship made on the site (an accepted
// request) is entered in both lists.
//
//   GET  /friend/[?uid=U&viewtype=&start=N]   a friend list, 40 a page, "下一页" when more
//        follow: the account's own (no uid, or its own) with its own entry markup, else U's
//   POST /friend/addverify.php   touid, content   invites touid: recorded, and a friend
//        request in touid's system messages; refused for oneself, a friend, an unknown
//        uid and a request already waiting
//   GET  /msg/sys.php?type=1&start=N   the system messages, newest first, 10 a page, each
//        waiting request with `<a href="javascript:agreefriend(UID, SMID);"`
//   POST /friend/editfriend.php   fuid, byname, memo, groups, start, sysmsgtype, from, smid
//        accepts the waiting request smid from fuid: the two become friends
//   GET  /set/detail.php?uid=U   a profile page (the home page links the own one)
//
// The public calls shape the world for tests and demos. Call them only under
// the site's lock, that is inside DemoSite::WithWorld.
class FriendsGame final : public GameModule {
 public:
  void Install(DemoSite& site) override;

  // No friendship, person, invitation or message.
  void RemoveAll();
  // A person who is no account (replacing the name of one of the same uid).
  void AddPerson(const QString& uid, const QString& name);
  // Enters each in the other's list (at its end) unless already there.
  void Befriend(const QString& a, const QString& b);
  // uid's friend list exactly as given, as the pages show it; the others' lists stay.
  void SetFriends(const QString& uid, const QStringList& friends);
  QStringList FriendsOf(const QString& uid) const { return friends_.value(uid); }
  bool AreFriends(const QString& a, const QString& b) const { return friends_.value(a).contains(b); }
  // A waiting request from fromUid in toUid's messages; returns its smid.
  QString AddFriendRequest(const QString& toUid, const QString& fromUid, const QString& text);
  // A message that is no request; returns its smid.
  QString AddNotice(const QString& uid, const QString& text);
  QVector<SystemMessage> MessagesOf(const QString& uid) const { return messages_.value(uid); }
  const QVector<RecordedInvitation>& invitations() const { return invitations_; }
  QString NameOf(World& world, const QString& uid) const;

  static constexpr int kFriendsPerPage = 40;
  static constexpr int kMessagesPerPage = 10;

 private:
  void Build(World& world);
  bool Knows(World& world, const QString& uid) const;
  QString NextSmid();
  void Prepend(const QString& uid, const SystemMessage& message);

  Reply FriendPage(const Call& call);
  Reply Invite(const Call& call);
  Reply MessagePage(const Call& call);
  Reply Accept(const Call& call);
  Reply Profile(const Call& call);

  QHash<QString, QStringList> friends_;             // by uid, in page order
  QHash<QString, QString> peopleNames_;             // people who are no account, by uid
  QHash<QString, QVector<SystemMessage>> messages_;  // by uid, newest first
  QVector<RecordedInvitation> invitations_;
  int lastSmid_ = 70000;
};

}  // namespace vantuo::demo
