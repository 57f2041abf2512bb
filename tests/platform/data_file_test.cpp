#include "platform/data_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vantuo {
namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

enum class Thing { Nothing, Regular, Fifo, Directory, LinkToFile, LinkToNothing };

// Every kind of thing in a data file's place, opened every way: only a
// regular file opens, nothing waits, and no link is followed.
TEST(DataFile, OnlyARegularFileOpensAndNothingWaits) {
  const struct {
    Thing thing;
    DataFileKind kind;
    DataFileOpen read;
    DataFileOpen append;
  } cases[] = {
      {Thing::Nothing, DataFileKind::Missing, DataFileOpen::Missing, DataFileOpen::Opened},
      {Thing::Regular, DataFileKind::Regular, DataFileOpen::Opened, DataFileOpen::Opened},
      {Thing::Fifo, DataFileKind::NotRegular, DataFileOpen::NotRegular, DataFileOpen::NotRegular},
      {Thing::Directory, DataFileKind::NotRegular, DataFileOpen::NotRegular, DataFileOpen::NotRegular},
      {Thing::LinkToFile, DataFileKind::NotRegular, DataFileOpen::NotRegular, DataFileOpen::NotRegular},
      {Thing::LinkToNothing, DataFileKind::NotRegular, DataFileOpen::NotRegular, DataFileOpen::NotRegular},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.thing));
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString path = QDir(folder.path()).filePath(S("user.db"));
    const QString target = QDir(elsewhere.path()).filePath(S("target"));
    const QByteArray name = QFile::encodeName(path);
    switch (c.thing) {
      case Thing::Nothing: break;
      case Thing::Regular: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        break;
      }
      case Thing::Fifo: ASSERT_EQ(::mkfifo(name.constData(), 0600), 0); break;
      case Thing::Directory: ASSERT_TRUE(QDir().mkdir(path)); break;
      case Thing::LinkToFile: {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadOther));
        ASSERT_TRUE(QFile::link(target, path));
        break;
      }
      case Thing::LinkToNothing: ASSERT_TRUE(QFile::link(target, path)); break;
    }
    EXPECT_EQ(LookAtDataFile(path).kind, c.kind);
    EXPECT_EQ(OpenDataFile(path, DataFileAccess::Read).result, c.read);
    EXPECT_EQ(OpenDataFile(path, DataFileAccess::ReadWrite).result, c.read);
    DataFileOpening appending = OpenDataFile(path, DataFileAccess::AppendOrCreate);
    EXPECT_EQ(appending.result, c.append);
    if (appending.result == DataFileOpen::Opened) {
      EXPECT_EQ(::write(appending.handle.fd(), "x", 1), 1);  // blocking again, and writable
    }
    EXPECT_EQ(MakeOwnerOnly(path), c.kind != DataFileKind::NotRegular);
    // Nothing reached through a link: the link to nothing made no file, and
    // the file elsewhere keeps its content and mode.
    if (c.thing == Thing::LinkToNothing) {
      EXPECT_FALSE(QFile::exists(target));
    }
    if (c.thing == Thing::LinkToFile) {
      EXPECT_EQ(QFileInfo(target).size(), 0);
      EXPECT_TRUE(QFile::permissions(target) & QFileDevice::ReadOther);
    }
  }
}

TEST(DataFile, AFileFoundWiderIsMadeOwnerOnlyAndItsIdentityTellsItApart) {
  QTemporaryDir folder;
  const QString path = QDir(folder.path()).filePath(S("history.sqlite"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
  const DataFileLook before = LookAtDataFile(path);
  EXPECT_TRUE(MakeOwnerOnly(path));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(LookAtDataFile(path).identity, before.identity);

  // Another file put in its place is another identity (the first one, moved
  // aside, keeps its inode from being reused).
  ASSERT_TRUE(QFile::rename(path, path + S(".aside")));
  QFile other(path);
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  EXPECT_FALSE(LookAtDataFile(path).identity == before.identity);
}

}  // namespace
}  // namespace vantuo
