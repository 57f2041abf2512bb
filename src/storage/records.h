#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vantuo {

// The user's site accounts in the user's order; index 0 is the main account.
struct AccountList {
  QStringList emails;
  QStringList passwords;

  qsizetype count() const { return emails.size(); }
  void Append(const QString& email, const QString& password) {
    emails.append(email);
    passwords.append(password);
  }
  friend bool operator==(const AccountList&, const AccountList&) = default;
};

// Friend IDs as typed (SlaveWhitelist, BitePriorityList, BiteRestList).
using FriendIdList = QStringList;

// One protected user ID with the IDs that protect it, in order.
struct ShieldGroup {
  QString protectedId;
  QStringList protectingIds;
  friend bool operator==(const ShieldGroup&, const ShieldGroup&) = default;
};
using BiteShieldGroups = QList<ShieldGroup>;

// What the list editors accept as a friend ID: a whole number from 1 to
// 2147483647 written in decimal digits (leading zeros allowed and kept).
bool IsValidFriendId(const QString& id);

// The plaintext of the list files: records in angle brackets, nothing between.
//   accounts  "<" e-mail ":" password ">"
//   IDs       "<" ID ">"
//   shields   "<" protected ":" protecting ">" per protecting ID
// Reading goes from "<" to "<"; an e-mail or protected ID ends at the first ":",
// every other field at the first ">"; text outside the records is skipped.
QString AccountRecords(const AccountList& accounts);
AccountList ParseAccountRecords(const QString& text);

QString IdRecords(const FriendIdList& ids);
FriendIdList ParseIdRecords(const QString& text);

// Adjacent records with the same protected ID (exact comparison) form one
// group; a group without protecting IDs writes nothing.
QString ShieldRecords(const BiteShieldGroups& groups);
BiteShieldGroups ParseShieldRecords(const QString& text);

}  // namespace vantuo
