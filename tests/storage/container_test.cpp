#include "storage/container.h"
#include "storage/list_stores.h"
#include "storage/run_settings.h"

#include "stored_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vantuo {
namespace {

using testing::AssembleContainer;
using testing::kListHeader;
using testing::kListKey;
using testing::ReadBytes;
using testing::TakeApartContainer;
using testing::WriteBytes;

// Reads the literal as UTF-8, which the expected Chinese names need; the files themselves hold
// other bytes for the same characters.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The test framework makes a new fixture object for each test, so files written by one test are
// never seen by another.
class ContainerFiles : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  // Makes a new location at each call: stores built from it share the folder and the constant, but
  // each has its own list.
  StorageLocation Location() const { return {dir_.path(), kDefaultTeaDelta}; }

  // Deletes the folder with its files when the fixture is destroyed, which happens after the
  // locals of the test body are gone.
  QTemporaryDir dir_;
};

// A "user.db" put together from the byte layout with a known header loads as
// the accounts it holds.
TEST_F(ContainerFiles, GoldenUserFileLoads) {
  const QByteArray plain = QByteArrayLiteral("<a@b.c:pw1><\xD6\xD0\xCE\xC4@x.cn:p:w>");
  WriteBytes(Path("user.db"), AssembleContainer(kListHeader, kListKey, plain, kDefaultTeaDelta));

  AccountStore store(Location());
  ASSERT_EQ(LoadAccounts(store), StorageResult::Done);
  AccountList expected;
  expected.Append(S("a@b.c"), S("pw1"));
  expected.Append(S("中文@x.cn"), S("p:w"));
  EXPECT_EQ(store.Snapshot(), expected);
}

// A "config.db" with 50 header words whose key is words 16 to 31; words 32 to
// 35 differ from anything a 20-character key would add.
TEST_F(ContainerFiles, GoldenConfigFileLoads) {
  const QByteArray header = QByteArrayLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMN");
  ASSERT_EQ(header.size(), 50);
  const QByteArray key = header.mid(15, 16);
  ASSERT_EQ(key, QByteArrayLiteral("pqrstuvwxyz01234"));
  const QByteArray plain = QByteArrayLiteral("<autocar:1001000000000000000016><autohouse:0110000000000100000002>");
  WriteBytes(Path("config.db"), AssembleContainer(header, key, plain, kDefaultTeaDelta));

  RunSettings settings;  // today's lists: 7 parking and 14 house options
  settings.parking.options = QVector<bool>(7, false);
  settings.house.options = QVector<bool>(14, false);
  ASSERT_EQ(LoadRunSettings(Location(), settings), StorageResult::Done);
  EXPECT_EQ(settings.parking.options, QVector<bool>({true, false, false, true, false, false, false}));
  EXPECT_TRUE(settings.parking.loop);
  EXPECT_EQ(settings.parking.loopText, S("6"));
  QVector<bool> house(14, false);
  house[1] = house[2] = house[13] = true;
  EXPECT_EQ(settings.house.options, house);
  EXPECT_FALSE(settings.house.loop);
  EXPECT_EQ(settings.house.loopText, S("2"));
}

// A file written by the store, taken apart: header characters 34..127, the key
// from words 6 to 15 and six spaces, the record text filled up with spaces.
TEST_F(ContainerFiles, StoreWrittenUserFileTakenApart) {
  AccountStore store(Location());
  AccountList accounts;
  accounts.Append(S("a@b.c"), S("pw1"));
  accounts.Append(S("中文@x.cn"), S("p:w"));
  ASSERT_EQ(store.Save(accounts), StorageResult::Done);

  const QByteArray file = ReadBytes(store.path());
  const QByteArray expectedPlain = QByteArrayLiteral("<a@b.c:pw1><\xD6\xD0\xCE\xC4@x.cn:p:w>  ");
  ASSERT_EQ(file.size(), 80 + expectedPlain.size());
  for (int i = 0; i < 20; ++i) {
    const QByteArray word = file.mid(i * 4, 4);
    EXPECT_GE(static_cast<unsigned char>(word[0]), 34) << i;
    EXPECT_LE(static_cast<unsigned char>(word[0]), 127) << i;
    EXPECT_EQ(word.mid(1), QByteArray(3, '\0')) << i;
  }
  EXPECT_EQ(TakeApartContainer(file, 20, 5, 10, kDefaultTeaDelta), expectedPlain);
}

TEST_F(ContainerFiles, StoreWrittenConfigFileTakenApart) {
  RunSettings settings;
  settings.parking.options = QVector<bool>(7, false);
  settings.house.options = QVector<bool>(14, false);
  settings.parking.options[0] = settings.parking.options[3] = true;
  settings.parking.loop = true;
  settings.parking.loopText = S("6");
  settings.house.options[0] = true;
  settings.house.loop = false;
  settings.house.loopText = S("12");
  ASSERT_EQ(SaveRunSettings(Location(), settings), StorageResult::Done);

  const QByteArray file = ReadBytes(Path("config.db"));
  const QByteArray expectedPlain =
      QByteArrayLiteral("<autocar:1001000000000000000016><autohouse:10000000000000000000012> ");
  ASSERT_EQ(file.size(), 200 + expectedPlain.size());
  for (int i = 0; i < 50; ++i) {
    const quint32 value = static_cast<unsigned char>(file[i * 4]);
    EXPECT_TRUE(value >= 34 && value <= 127 && file.mid(i * 4 + 1, 3) == QByteArray(3, '\0')) << i;
  }
  EXPECT_EQ(TakeApartContainer(file, 50, 15, 16, kDefaultTeaDelta), expectedPlain);
}

// Files that are no readable container: status 0 and the list as it was.
TEST_F(ContainerFiles, UnreadableFilesFailAndKeepTheList) {
  const QByteArray validPlain = QByteArrayLiteral("<new@x.y:pw>");
  const QByteArray valid = AssembleContainer(kListHeader, kListKey, validPlain, kDefaultTeaDelta);
  QByteArray random(4096, '\0');
  QRandomGenerator seeded(7);
  for (char& c : random) c = static_cast<char>(seeded.bounded(256));
  QByteArray headerOutOfRange = valid;
  headerOutOfRange[3 * 4] = 20;  // below 34
  QByteArray controlCharacter = AssembleContainer(kListHeader, kListKey, QByteArrayLiteral("<a:b\x01>"), kDefaultTeaDelta);

  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"zero length", QByteArray()},
      {"header only (20 words)", valid.left(80)},
      {"21 words", valid.left(84)},
      {"21 words and 3 bytes", valid.left(87)},
      {"random bytes", random},
      {"header value out of range", headerOutOfRange},
      {"written under another constant", AssembleContainer(kListHeader, kListKey, validPlain, 0x12345679u)},
      {"a control character in the text", controlCharacter},
  };
  for (const Case& c : cases) {
    WriteBytes(Path("user.db"), c.bytes);
    AccountStore store(Location());
    AccountList before;
    before.Append(S("kept@x.y"), S("pw"));
    store.Replace(before);
    EXPECT_EQ(LoadAccounts(store), StorageResult::Failed) << c.name;
    EXPECT_EQ(store.Snapshot(), before) << c.name;
  }
}

TEST_F(ContainerFiles, FolderHugeAndMissingFiles) {
  AccountList before;
  before.Append(S("kept@x.y"), S("pw"));
  AccountStore store(Location());
  store.Replace(before);

  EXPECT_EQ(LoadAccounts(store), StorageResult::NoFile);
  EXPECT_EQ(store.Snapshot(), before);

  ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("user.db")));
  EXPECT_EQ(LoadAccounts(store), StorageResult::Failed);
  EXPECT_EQ(SaveAccounts(store), StorageResult::Failed);
  EXPECT_TRUE(QFileInfo(store.path()).isDir());
  ASSERT_TRUE(QDir(dir_.path()).rmdir(QStringLiteral("user.db")));

  // 100 MB (sparse): refused by its size, without being read.
  QFile huge(store.path());
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  ASSERT_TRUE(huge.resize(100LL * 1024 * 1024));
  huge.close();
  EXPECT_EQ(LoadAccounts(store), StorageResult::Failed);
  EXPECT_EQ(store.Snapshot(), before);
}

// A link in a list's place is neither followed when read nor written
// through, and a FIFO is refused without waiting for a writer.
TEST_F(ContainerFiles, LinksAndFifosInAListsPlaceAreRefused) {
  QTemporaryDir elsewhere;
  const QString outside = QDir(elsewhere.path()).filePath(S("outside.db"));
  AccountList accounts;
  accounts.Append(S("a@x.y"), S("secret"));
  AccountStore source({elsewhere.path(), kDefaultTeaDelta});
  ASSERT_EQ(source.Save(accounts), StorageResult::Done);
  QFile::rename(source.path(), outside);
  ASSERT_TRUE(QFile::setPermissions(outside, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ReadGroup | QFileDevice::ReadOther));
  const QByteArray outsideBytes = ReadBytes(outside);

  AccountStore store(Location());
  ASSERT_TRUE(QFile::link(outside, store.path()));
  EXPECT_EQ(LoadAccounts(store), StorageResult::Failed);
  EXPECT_EQ(store.Snapshot().count(), 0);
  store.Replace(accounts);
  EXPECT_EQ(SaveAccounts(store), StorageResult::Failed);
  EXPECT_TRUE(QFileInfo(store.path()).isSymLink());
  EXPECT_EQ(ReadBytes(outside), outsideBytes);
  EXPECT_EQ(QFileInfo(outside).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
  ASSERT_TRUE(QFile::remove(store.path()));

  ASSERT_EQ(::mkfifo(QFile::encodeName(store.path()).constData(), 0600), 0);
  EXPECT_EQ(LoadAccounts(store), StorageResult::Failed);  // a blocking open would never return
  EXPECT_EQ(SaveAccounts(store), StorageResult::Failed);
}

// The size cap holds for valid files too, in both directions: the largest file
// is read, one word more is refused, and a list that would pass it is not written.
TEST_F(ContainerFiles, SizeCap) {
  const qsizetype plainBytes = kMaxContainerBytes - 80;
  QByteArray plain = QByteArray(1, '<') + QByteArray(plainBytes - 2, '7') + QByteArray(1, '>');
  WriteBytes(Path("Bite.db"), AssembleContainer(kListHeader, kListKey, plain, kDefaultTeaDelta));
  BitePriorityStore store(Location());
  ASSERT_EQ(LoadBitePriorityList(store), StorageResult::Done);
  ASSERT_EQ(store.Snapshot().size(), 1);
  EXPECT_EQ(store.Snapshot().first().size(), plainBytes - 2);

  plain.insert(1, "7777");
  const QByteArray tooLarge = AssembleContainer(kListHeader, kListKey, plain, kDefaultTeaDelta);
  WriteBytes(Path("Bite.db"), tooLarge);
  EXPECT_EQ(LoadBitePriorityList(store), StorageResult::Failed);

  store.Replace({QString::fromLatin1(plain.mid(1, plain.size() - 2))});
  EXPECT_EQ(SaveBitePriorityList(store), StorageResult::Failed);
  EXPECT_EQ(ReadBytes(store.path()), tooLarge);
}

// Whole words only: one to three bytes after them change nothing.
TEST_F(ContainerFiles, TrailingBytesAreIgnored) {
  const QByteArray file = AssembleContainer(kListHeader, kListKey, QByteArrayLiteral("<1><22>"), kDefaultTeaDelta);
  for (const QByteArray& tail : {QByteArray("\x01"), QByteArray("ab"), QByteArray("\xFF\xFF\xFF")}) {
    WriteBytes(Path("Slave.db"), file + tail);
    SlaveWhitelistStore store(Location());
    ASSERT_EQ(LoadSlaveWhitelist(store), StorageResult::Done) << tail.size();
    EXPECT_EQ(store.Snapshot(), QStringList({S("1"), S("22")}));
  }
}

}  // namespace
}  // namespace vantuo
