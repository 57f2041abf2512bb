/*
 * Pins down the editing rules for ID, shield and account lists, which work on in-memory lists and
 * report their outcome as an enum. Some tests are sequences on one list, so a step's expected
 * result depends on the steps before it; the table-driven ones rebuild their list for each case.
 * Two things matter when a call is refused: which refusal wins when several apply, and that the
 * list is left alone.
 */
#include "storage/list_rules.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

TEST(ListRules, AddFriendIdTestsTheDuplicateBeforeTheInput) {
  // The upper limit is the largest signed 32-bit value, 2147483647. "x" fails the number test, so
  // AlreadyAdded for it shows that the duplicate lookup runs first.
  const struct {
    QString id;
    ListEdit expected;
  } cases[] = {
      {QStringLiteral("0012"), ListEdit::Done},  // kept as typed
      {QStringLiteral("2147483647"), ListEdit::Done},
      {QStringLiteral("2147483648"), ListEdit::BadInput},
      {QStringLiteral("0"), ListEdit::BadInput},
      {QStringLiteral("-5"), ListEdit::BadInput},
      {QStringLiteral("12a"), ListEdit::BadInput},
      {QStringLiteral("77"), ListEdit::AlreadyAdded},
      {QStringLiteral("x"), ListEdit::AlreadyAdded},  // a stored bad entry is still a duplicate first
  };
  for (const auto& c : cases) {
    FriendIdList ids{QStringLiteral("77"), QStringLiteral("x")};
    EXPECT_EQ(AddFriendId(ids, c.id), c.expected) << c.id.toStdString();
    EXPECT_EQ(ids.size(), c.expected == ListEdit::Done ? 3 : 2) << c.id.toStdString();
    if (c.expected == ListEdit::Done) {
      EXPECT_EQ(ids.last(), c.id);
    }
  }
  EXPECT_EQ(ListEditMessage(ListEdit::AlreadyAdded), QStringLiteral("已经添加过！"));
  EXPECT_EQ(ListEditMessage(ListEdit::BadInput), QStringLiteral("输入有误！"));
}

TEST(ListRules, MovingStopsAtTheEdges) {
  QStringList entries{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
  // With three entries, row 0 has nothing above it, row 2 nothing below it, and row 3 is past the
  // end.
  EXPECT_FALSE(MoveUp(entries, 0));
  EXPECT_FALSE(MoveDown(entries, 2));
  EXPECT_FALSE(MoveUp(entries, 3));
  EXPECT_TRUE(MoveDown(entries, 0));
  EXPECT_EQ(entries, (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c")}));
  EXPECT_TRUE(MoveUp(entries, 2));
  EXPECT_EQ(entries, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
}

TEST(ListRules, ShieldGroupsGrowUnderTheirProtectedId) {
  BiteShieldGroups groups;
  EXPECT_EQ(AddShield(groups, QStringLiteral("1"), QStringLiteral("2")), ListEdit::Done);
  EXPECT_EQ(AddShield(groups, QStringLiteral("1"), QStringLiteral("2")), ListEdit::Done);  // no duplicate test here
  // A new protected ID is also looked up among the protecting IDs: 2 already stands under 1, so it
  // cannot open a group.
  EXPECT_EQ(AddShield(groups, QStringLiteral("2"), QStringLiteral("3")), ListEdit::AlreadyAdded);
  EXPECT_EQ(AddShield(groups, QStringLiteral("4"), QStringLiteral("0")), ListEdit::BadInput);
  EXPECT_EQ(AddShield(groups, QStringLiteral("1"), QStringLiteral("x")), ListEdit::BadInput);
  // The refused calls left no trace: 4 has no empty group, and 1 still has two entries.
  EXPECT_EQ(groups, (BiteShieldGroups{{QStringLiteral("1"), {QStringLiteral("2"), QStringLiteral("2")}}}));
  // Removal looks at protected IDs only, so 2 is not found although it stands twice under 1.
  EXPECT_EQ(RemoveShield(groups, QStringLiteral("2")), ListEdit::NotFound);
  EXPECT_EQ(RemoveShield(groups, QStringLiteral("1")), ListEdit::Done);
  EXPECT_TRUE(groups.isEmpty());
}

// The protection editor adds one node at a time: 1 protected by 2, and 3 on
// its own, before each case.
TEST(ListRules, TheProtectionTreeGrowsOneNodeAtATime) {
  const QString one = QStringLiteral("1");
  const struct {
    const char* name;
    bool protecting;  // else a protected ID
    // Index into the groups built below: 0 is the group of 1, 1 the group of 3. Both -1 and 2, one
    // past the end, give NoTarget.
    qsizetype group;
    QString id;
    ListEdit expected;
  } cases[] = {
      {"new protected ID", false, -1, QStringLiteral("0012"), ListEdit::Done},
      {"protected ID already protected", false, -1, one, ListEdit::AlreadyAdded},
      {"protected ID that stands as a protecting ID", false, -1, QStringLiteral("2"), ListEdit::AlreadyAdded},
      {"duplicate before the number test", false, -1, QStringLiteral("3"), ListEdit::AlreadyAdded},
      {"protected ID no number", false, -1, QStringLiteral("4x"), ListEdit::BadInput},
      {"protected ID zero", false, -1, QStringLiteral("0"), ListEdit::BadInput},
      {"protecting ID twice under one", true, 0, QStringLiteral("2"), ListEdit::Done},
      {"protecting ID equal to a protected one", true, 1, one, ListEdit::Done},
      {"protecting ID without a group", true, -1, QStringLiteral("5"), ListEdit::NoTarget},
      {"no group comes before the number test", true, 2, QStringLiteral("x"), ListEdit::NoTarget},
      {"protecting ID beyond the range", true, 0, QStringLiteral("2147483648"), ListEdit::BadInput},
  };
  for (const auto& c : cases) {
    BiteShieldGroups groups{{one, {QStringLiteral("2")}}, {QStringLiteral("3"), {}}};
    const BiteShieldGroups before = groups;
    const ListEdit result = c.protecting ? AddProtectingId(groups, c.group, c.id) : AddProtectedId(groups, c.id);
    EXPECT_EQ(result, c.expected) << c.name;
    // A refusal leaves the groups untouched; success appends, either to the chosen group or as a
    // new last group.
    if (c.expected != ListEdit::Done) {
      EXPECT_EQ(groups, before) << c.name;
    } else if (c.protecting) {
      EXPECT_EQ(groups[c.group].protectingIds.last(), c.id) << c.name;
    } else {
      EXPECT_EQ(groups.last(), (ShieldGroup{c.id, {}})) << c.name;
    }
  }
  EXPECT_EQ(ListEditMessage(ListEdit::NoTarget), QStringLiteral("请选择要保护的对象！"));
}

TEST(ListRules, AccountsKeepTheirOrderWhenOneBecomesMain) {
  AccountList accounts;
  // The email is trimmed before it is stored, so the next add finds "a@x" already there.
  EXPECT_EQ(AddAccount(accounts, QStringLiteral(" a@x "), QStringLiteral("p")), AccountEdit::Done);
  EXPECT_EQ(AddAccount(accounts, QStringLiteral("a@x"), QStringLiteral("q")), AccountEdit::Exists);
  EXPECT_EQ(AddAccount(accounts, QStringLiteral("b@x"), QString()), AccountEdit::Incomplete);
  // ":" ends the email in a stored record, so an email containing one could not be read back
  // whole.
  EXPECT_EQ(AddAccount(accounts, QStringLiteral("b:x"), QStringLiteral("p")), AccountEdit::BadInput);
  AddAccount(accounts, QStringLiteral("b@x"), QStringLiteral("p2"));
  AddAccount(accounts, QStringLiteral("c@x"), QStringLiteral("p3"));
  // The chosen account moves to the front and the others shift down: a, b, c becomes c, a, b,
  // where a swap would give c, b, a. The passwords are a parallel list and have to move in step,
  // or they would end up with the wrong emails.
  EXPECT_EQ(MakeMainAccount(accounts, QStringLiteral("c@x")), AccountEdit::Done);
  EXPECT_EQ(accounts.emails, (QStringList{QStringLiteral("c@x"), QStringLiteral("a@x"), QStringLiteral("b@x")}));
  EXPECT_EQ(accounts.passwords, (QStringList{QStringLiteral("p3"), QStringLiteral("p"), QStringLiteral("p2")}));
  EXPECT_EQ(RemoveAccount(accounts, QStringLiteral("a@x")), AccountEdit::Done);
  EXPECT_EQ(RemoveAccount(accounts, QStringLiteral("a@x")), AccountEdit::NotFound);
}

}  // namespace
}  // namespace vantuo
