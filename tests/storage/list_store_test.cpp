#include "storage/list_stores.h"

#include "session/scraping.h"
#include "stored_files.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vantuo {
namespace {

using testing::AssembleContainer;
using testing::kListHeader;
using testing::kListKey;
using testing::ReadBytes;
using testing::WriteBytes;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

AccountList Accounts(std::initializer_list<std::pair<const char*, const char*>> pairs) {
  AccountList accounts;
  for (const auto& [email, password] : pairs) accounts.Append(S(email), S(password));
  return accounts;
}

class ListFiles : public ::testing::Test {
 protected:
  // Google Test builds a new fixture for each test, so each test starts with an empty temporary
  // folder. Stores made from this location within one test share that folder but not their
  // in-memory lists.
  StorageLocation Location() const { return {dir_.path(), kDefaultTeaDelta}; }
  void PutRecordText(const char* fileName, const QByteArray& plain) {
    WriteBytes(dir_.filePath(QString::fromLatin1(fileName)),
               AssembleContainer(kListHeader, kListKey, plain, kDefaultTeaDelta));
  }

  QTemporaryDir dir_;
};

// Record texts as they stand in the files and the lists they load as.
TEST_F(ListFiles, AccountRecordsLoad) {
  struct Case {
    QByteArray plain;
    AccountList expected;
  };
  const Case cases[] = {
      {"<a@b.c:p:w>", Accounts({{"a@b.c", "p:w"}})},                 // ":" in a password survives
      {"<a@b.c:p>w>", Accounts({{"a@b.c", "p"}})},                   // ">" cuts it
      {"junk<a:1>between<b:2>tail", Accounts({{"a", "1"}, {"b", "2"}})},  // text outside records
      {"<a:1", Accounts({{"a", ""}})},                               // no closing ">"
      {"<\xD6\xD0\xCE\xC4:\xC3\xDC\xC2\xEB>", Accounts({{"中文", "密码"}})},
  };
  for (const Case& c : cases) {
    PutRecordText("user.db", c.plain);
    AccountStore store(Location());
    ASSERT_EQ(LoadAccounts(store), StorageResult::Done) << c.plain.constData();
    EXPECT_EQ(store.Snapshot(), c.expected) << c.plain.constData();
  }
}

TEST_F(ListFiles, ThirtyAccountsInFileOrder) {
  QByteArray plain;
  AccountList expected;
  for (int i = 29; i >= 0; --i) {
    plain += "<user" + QByteArray::number(i) + "@x.y:pw" + QByteArray::number(i) + ">";
    expected.Append(QStringLiteral("user%1@x.y").arg(i), QStringLiteral("pw%1").arg(i));
  }
  PutRecordText("user.db", plain);
  AccountStore store(Location());
  ASSERT_EQ(LoadAccounts(store), StorageResult::Done);
  EXPECT_EQ(store.Snapshot(), expected);
}

TEST_F(ListFiles, ShieldGroupsFormFromAdjacentRecords) {
  struct Case {
    QByteArray plain;
    BiteShieldGroups expected;
  };
  const Case cases[] = {
      {"<1:2><1:3><4:5>", {{S("1"), {S("2"), S("3")}}, {S("4"), {S("5")}}}},
      {"<1:2><4:5><1:3>", {{S("1"), {S("2")}}, {S("4"), {S("5")}}, {S("1"), {S("3")}}}},
      {"x<1:2>y<01:3>", {{S("1"), {S("2")}}, {S("01"), {S("3")}}}},  // exact comparison
  };
  for (const Case& c : cases) {
    PutRecordText("Bite1.db", c.plain);
    BiteShieldStore store(Location());
    ASSERT_EQ(LoadBiteShieldGroups(store), StorageResult::Done) << c.plain.constData();
    EXPECT_EQ(store.Snapshot(), c.expected) << c.plain.constData();
  }
}

TEST_F(ListFiles, IdRecordsLoadIgnoringTextOutside) {
  PutRecordText("Bite2.db", "lead<1>mid<0012>\xD6\xD0<3>tail");
  BiteRestStore store(Location());
  ASSERT_EQ(LoadBiteRestList(store), StorageResult::Done);
  EXPECT_EQ(store.Snapshot(), QStringList({S("1"), S("0012"), S("3")}));
}

// The empty list: 8 spaces of text, 88 bytes, loading back empty.
TEST_F(ListFiles, EmptyListIsEightyEightBytes) {
  AccountStore writer(Location());
  ASSERT_EQ(writer.Save(AccountList{}), StorageResult::Done);
  EXPECT_EQ(QFileInfo(writer.path()).size(), 88);

  AccountStore reader(Location());
  reader.Replace(Accounts({{"old@x.y", "pw"}}));
  ASSERT_EQ(LoadAccounts(reader), StorageResult::Done);
  EXPECT_EQ(reader.Snapshot(), AccountList{});

  BiteShieldStore shields(Location());
  ASSERT_EQ(shields.Save({{S("7"), {}}}), StorageResult::Done);  // a group without protectors writes nothing
  EXPECT_EQ(QFileInfo(shields.path()).size(), 88);
  ASSERT_EQ(LoadBiteShieldGroups(shields), StorageResult::Done);
  EXPECT_TRUE(shields.Snapshot().isEmpty());
}

// Saved lists load back; two saves of one list differ in their bytes.
TEST_F(ListFiles, SavesRoundTripAndDiffer) {
  const AccountList accounts =
      Accounts({{"中文@例子.cn", "密码:1"}, {"a@b.c", " spaced pw "}, {"x\xF0\x9F\x98\x80@y.z", "pw"}});
  AccountStore store(Location());
  ASSERT_EQ(store.Save(accounts), StorageResult::Done);
  const QByteArray first = ReadBytes(store.path());
  ASSERT_EQ(SaveAccounts(store), StorageResult::Done);
  const QByteArray second = ReadBytes(store.path());
  EXPECT_NE(first, second);
  EXPECT_EQ(first.size(), second.size());

  AccountList expected = accounts;
  expected.emails[2] = S("x?@y.z");  // no such character in CP936
  for (const QByteArray& bytes : {first, second}) {
    WriteBytes(store.path(), bytes);
    AccountStore reader(Location());
    ASSERT_EQ(LoadAccounts(reader), StorageResult::Done);
    EXPECT_EQ(reader.Snapshot(), expected);
  }

  const BiteShieldGroups groups{{S("1"), {S("2"), S("3")}}, {S("4"), {S("5")}}};
  BiteShieldStore shields(Location());
  ASSERT_EQ(shields.Save(groups), StorageResult::Done);
  shields.Replace({});
  ASSERT_EQ(LoadBiteShieldGroups(shields), StorageResult::Done);
  EXPECT_EQ(shields.Snapshot(), groups);
}

TEST_F(ListFiles, TheFiveFilesAreSeparate) {
  ListStores stores(Location());
  ASSERT_EQ(stores.accounts.Save(Accounts({{"a", "b"}})), StorageResult::Done);
  ASSERT_EQ(stores.slaveWhitelist.Save({S("1")}), StorageResult::Done);
  ASSERT_EQ(stores.bitePriority.Save({S("2")}), StorageResult::Done);
  ASSERT_EQ(stores.biteRest.Save({S("3")}), StorageResult::Done);
  ASSERT_EQ(stores.biteShield.Save({{S("4"), {S("5")}}}), StorageResult::Done);
  EXPECT_EQ(testing::FolderEntries(dir_.path()),
            QStringList({S("Bite.db"), S("Bite1.db"), S("Bite2.db"), S("Slave.db"), S("user.db")}));

  ListStores reread(Location());
  EXPECT_EQ(LoadSlaveWhitelist(reread.slaveWhitelist), StorageResult::Done);
  EXPECT_EQ(LoadBitePriorityList(reread.bitePriority), StorageResult::Done);
  EXPECT_EQ(LoadBiteRestList(reread.biteRest), StorageResult::Done);
  EXPECT_EQ(reread.slaveWhitelist.Snapshot(), QStringList{S("1")});
  EXPECT_EQ(reread.bitePriority.Snapshot(), QStringList{S("2")});
  EXPECT_EQ(reread.biteRest.Snapshot(), QStringList{S("3")});
}

TEST_F(ListFiles, NewFilesAreOwnerOnly) {
  SlaveWhitelistStore store(Location());
  ASSERT_EQ(store.Save({S("1")}), StorageResult::Done);
  EXPECT_EQ(QFile::permissions(store.path()) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The records read exactly as cutting the text with ExtractBetween and deleting
// its front would read them, record after record.
AccountList ParseAccountsByCutting(QString text) {
  AccountList accounts;
  // Each pass removes at least one "<", so the loop ends even when no ">" follows. In that case
  // only the "<" is cut and a later "<" in the same text starts another record: "<a<b" gives two.
  while (text.contains(QLatin1Char('<'))) {
    text.remove(0, text.indexOf(QLatin1Char('<')));
    accounts.Append(ExtractBetween(text, S("<"), S(":")), ExtractBetween(text, S(":"), S(">")));
    text.remove(0, text.indexOf(QLatin1Char('<')) + 1);
    const qsizetype close = text.indexOf(QLatin1Char('>'));
    if (close >= 0) text.remove(0, close + 1);
  }
  return accounts;
}

FriendIdList ParseIdsByCutting(QString text) {
  FriendIdList ids;
  while (text.contains(QLatin1Char('<'))) {
    text.remove(0, text.indexOf(QLatin1Char('<')));
    ids.append(ExtractBetween(text, S("<"), S(">")));
    text.remove(0, text.indexOf(QLatin1Char('<')) + 1);
    // The cut runs to the first ">", whatever lies before it: in "<a<b>" the inner "<" is removed
    // with the rest and starts no record of its own.
    const qsizetype close = text.indexOf(QLatin1Char('>'));
    if (close >= 0) text.remove(0, close + 1);
  }
  return ids;
}

TEST(RecordParsing, AgreesWithCuttingTheTextOnRandomTexts) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated. Half of the
  // alphabet is delimiters, which makes broken and nested records frequent; lengths run from 0 to
  // 23.
  QRandomGenerator random(20240601);
  const QString alphabet = S("<>:a1 ");
  for (int round = 0; round < 3000; ++round) {
    QString text;
    const int length = random.bounded(24);
    for (int i = 0; i < length; ++i) text += alphabet[random.bounded(static_cast<int>(alphabet.size()))];
    const AccountList accounts = ParseAccountsByCutting(text);
    ASSERT_EQ(ParseAccountRecords(text), accounts) << text.toStdString();
    ASSERT_EQ(ParseIdRecords(text), ParseIdsByCutting(text)) << text.toStdString();
    BiteShieldGroups groups;
    for (qsizetype i = 0; i < accounts.count(); ++i) {
      // Shield records have the same shape as account records, so the expected groups come from
      // the account reference: the email part is the protected ID, and a new group starts when it
      // differs from the previous one.
      if (groups.isEmpty() || groups.last().protectedId != accounts.emails[i]) groups.append({accounts.emails[i], {}});
      groups.last().protectingIds.append(accounts.passwords[i]);
    }
    ASSERT_EQ(ParseShieldRecords(text), groups) << text.toStdString();
  }
}

TEST(FriendIds, AsTheEditorsAcceptThem) {
  struct Case {
    const char* id;
    bool valid;
  };
  // The value must lie between 1 and 2147483647 and be written in ASCII digits alone: signs,
  // spaces and full-width digits are refused, leading zeros are not. The twenty nines would
  // overflow even 64 bits.
  const Case cases[] = {{"1", true},           {"0012", true},  {"2147483647", true}, {"2147483648", false},
                        {"0", false},          {"", false},     {"-5", false},        {"+5", false},
                        {"12a", false},        {"1 2", false},  {"99999999999999999999", false}, {"１２", false}};
  for (const Case& c : cases) EXPECT_EQ(IsValidFriendId(S(c.id)), c.valid) << c.id;
}

// A run copying the list while the editor replaces it and saves sees the old
// list or the new one, whole.
TEST_F(ListFiles, SnapshotDuringSaveSeesOneWholeList) {
  AccountList older, newer;
  for (int i = 0; i < 300; ++i) {
    // The two lists differ in each email, so a copy mixing entries of both equals neither.
    older.Append(QStringLiteral("old%1@x.y").arg(i), QStringLiteral("pw"));
    newer.Append(QStringLiteral("new%1@x.y").arg(i), QStringLiteral("pw"));
  }
  AccountStore store(Location());
  store.Replace(older);
  std::atomic<bool> done{false};
  std::thread editor([&] {
    for (int i = 0; i < 40; ++i) store.Save(i % 2 == 0 ? newer : older);
    done = true;
  });
  // Torn copies are counted, not asserted on the spot: a failing ASSERT would return before the
  // join, and destroying a joinable std::thread terminates the program.
  int torn = 0;
  int copies = 0;
  while (!done && copies < 1000000) {
    const AccountList copy = store.Snapshot();
    if (copy != older && copy != newer) ++torn;
    ++copies;
  }
  editor.join();
  EXPECT_EQ(torn, 0);
}

// Two stores on one folder, as two programs: a load while the other saves finds
// the old file or the new one, never a part of one.
TEST_F(ListFiles, LoadDuringSaveFindsOneWholeFile) {
  AccountList older, newer;
  for (int i = 0; i < 2000; ++i) {
    older.Append(QStringLiteral("old%1@x.y").arg(i), QStringLiteral("pw"));
    newer.Append(QStringLiteral("new%1@x.y").arg(i), QStringLiteral("pw"));
  }
  AccountStore writer(Location());
  ASSERT_EQ(writer.Save(older), StorageResult::Done);
  std::atomic<bool> done{false};
  std::thread saving([&] {
    for (int i = 0; i < 60; ++i) writer.Save(i % 2 == 0 ? newer : older);
    done = true;
  });
  AccountStore reader(Location());
  int bad = 0;
  int loads = 0;
  while (!done && loads < 100000) {
    const StorageResult status = LoadAccounts(reader);
    const AccountList copy = reader.Snapshot();
    if (status != StorageResult::Done || (copy != older && copy != newer)) ++bad;
    ++loads;
  }
  saving.join();
  EXPECT_EQ(bad, 0) << "of " << loads << " loads";
}

}  // namespace
}  // namespace vantuo
