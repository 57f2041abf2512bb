#include "storage/container.h"

#include "platform/data_file.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <memory>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vantuo {
namespace {

constexpr qsizetype kWordBytes = 4;

bool IsHeaderValue(quint32 value) { return value >= kHeaderValueMin && value <= kHeaderValueMax; }

template <typename Words>
TeaKey KeyOfHeader(const Words& header, const ContainerLayout& layout) {
  QString keyText;
  for (int i = layout.keyFirstWord; i < layout.keyFirstWord + layout.keyWords; ++i) {
    keyText.append(QChar(static_cast<char16_t>(header[i])));
  }
  return KeyFromText(keyText);
}

// A writer only ever enciphers typed text padded with spaces: no control
// characters besides tab and line breaks, and the last byte is the ">" that
// closes a record or a filling space.
bool IsWrittenText(const QByteArray& plain) {
  for (const char c : plain) {
    const auto byte = static_cast<unsigned char>(c);
    const bool control = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
    if (control || byte == 0x7F) return false;
  }
  return !plain.isEmpty() && (plain.back() == ' ' || plain.back() == '>');
}

// Everything written and on the disk before the new file takes the old one's
// place. QSaveFile alone does not do that: a write that stops short (a full
// disk, a file size limit) is not reported as an error and the shortened file
// is committed, and a failing sync is ignored.
bool CompletelyWritten(QSaveFile& file, const QByteArray& bytes) {
  if (file.write(bytes) != bytes.size() || !file.flush() || file.size() != bytes.size()) return false;
#if defined(Q_OS_LINUX)
  if (::fdatasync(file.handle()) != 0 && errno != EINVAL) return false;  // EINVAL: cannot sync this kind of file
#elif defined(Q_OS_UNIX)
  if (::fsync(file.handle()) != 0 && errno != EINVAL) return false;
#endif
  return true;
}

#ifdef Q_OS_UNIX
// The folder of a list file, open and locked against the saves of other
// processes for as long as this object lives, so that one save never takes
// another's temporary file for a leftover. No lock when the folder cannot be
// opened or locked.
class LockedFolder {
 public:
  explicit LockedFolder(const QString& folder)
      : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~LockedFolder() {
    if (fd_ >= 0) ::close(fd_);  // releases the lock
  }
  LockedFolder(const LockedFolder&) = delete;
  LockedFolder& operator=(const LockedFolder&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_;
};

struct DirectoryClose {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

// A save writes "<name>.XXXXXX" beside the list and renames it over the list;
// this is that name.
bool IsTemporaryNameOf(const QByteArray& entry, const QByteArray& fileName) {
  constexpr qsizetype kRandomChars = 6;
  if (entry.size() != fileName.size() + 1 + kRandomChars || !entry.startsWith(fileName + '.')) return false;
  const QByteArray random = entry.right(kRandomChars);
  return std::all_of(random.cbegin(), random.cend(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// Removes what saves killed between writing their temporary file and the
// rename left: the old list with its passwords, which would outlive their
// removal from the list. Only regular files of this user, of exactly that name.
void RemoveLeftovers(const LockedFolder& folder, const QString& fileName) {
  if (folder.fd() < 0) return;
  const int listFd = ::dup(folder.fd());
  if (listFd < 0) return;
  const std::unique_ptr<DIR, DirectoryClose> directory(::fdopendir(listFd));
  if (!directory) {
    ::close(listFd);
    return;
  }
  const QByteArray name = QFile::encodeName(fileName);
  QByteArrayList leftovers;
  while (const dirent* entry = ::readdir(directory.get())) {
    if (IsTemporaryNameOf(QByteArray(entry->d_name), name)) leftovers.append(QByteArray(entry->d_name));
  }
  for (const QByteArray& leftover : std::as_const(leftovers)) {
    struct stat info {};
    if (::fstatat(folder.fd(), leftover.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) ::unlinkat(folder.fd(), leftover.constData(), 0);
  }
}
#endif

StorageResult CommitAtomically(const QString& path, const QByteArray& bytes) {
  // QSaveFile writes through a symbolic link to the file it names, and would
  // take the place of a directory's contents or wait on a FIFO: only a
  // regular file, or none, is replaced.
  if (LookAtDataFile(path).kind == DataFileKind::NotRegular) return StorageResult::Failed;
#ifdef Q_OS_UNIX
  const QFileInfo target(path);
  const LockedFolder folder(target.absolutePath());
  RemoveLeftovers(folder, target.fileName());
#endif
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return StorageResult::Failed;
  // The new file would take over the modes of the one it replaces; a list
  // file is owner-only whatever the old one was.
  const bool ownerOnly = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (!ownerOnly || !CompletelyWritten(file, bytes)) {
    file.cancelWriting();
    return StorageResult::Failed;
  }
  // A link put in the file's place while it was written was followed by the
  // rename of a QSaveFile that resolved it first; the save is then no save.
  const bool committed = file.commit();
  return committed && LookAtDataFile(path).kind == DataFileKind::Regular ? StorageResult::Done : StorageResult::Failed;
}

}  // namespace

QString StorageLocation::PathOf(const QString& fileName) const { return QDir(folder).filePath(fileName); }

StorageLocation StorageLocation::InFolder(const QString& folder, const Settings& settings) {
  return {folder, settings.Unsigned(keys::kStorageDelta)};
}

std::optional<QString> OpenContainer(QByteArrayView bytes, const ContainerLayout& layout, quint32 delta) {
  if (bytes.size() > kMaxContainerBytes) return std::nullopt;
  const qsizetype wordCount = bytes.size() / kWordBytes;  // trailing bytes are no word
  const qsizetype cipherWords = wordCount - layout.headerWords;
  if (cipherWords < 2) return std::nullopt;

  const qsizetype headerBytes = layout.headerWords * kWordBytes;
  const TTeaData header = WordsFromBytes(bytes.first(headerBytes).toByteArray());
  for (const quint32 value : header) {
    if (!IsHeaderValue(value)) return std::nullopt;
  }
  TTeaData words = WordsFromBytes(bytes.sliced(headerBytes, cipherWords * kWordBytes).toByteArray());
  DecryptWords(words, KeyOfHeader(header, layout), delta);

  const QByteArray plain = BytesFromWords(words);
  if (!IsWrittenText(plain)) return std::nullopt;
  return TextFromBytes(plain);
}

std::optional<QByteArray> SealContainer(const QString& text, const ContainerLayout& layout, quint32 delta,
                                        const QVector<quint32>& header) {
  if (header.size() != layout.headerWords) return std::nullopt;
  for (const quint32 value : header) {
    if (!IsHeaderValue(value)) return std::nullopt;
  }
  const QByteArray plain = PaddedBytesFromText(text);
  const qsizetype size = layout.headerWords * kWordBytes + plain.size();
  if (size > kMaxContainerBytes || !IsWrittenText(plain)) return std::nullopt;

  TTeaData words = WordsFromBytes(plain);
  EncryptWords(words, KeyOfHeader(header, layout), delta);
  return BytesFromWords(TTeaData(header.begin(), header.end())) + BytesFromWords(words);
}

QVector<quint32> RandomHeader(const ContainerLayout& layout) {
  QVector<quint32> header(layout.headerWords);
  QRandomGenerator* random = QRandomGenerator::global();
  for (quint32& value : header) value = kHeaderValueMin + random->bounded(kHeaderValueMax - kHeaderValueMin + 1);
  return header;
}

ContainerText ReadContainerFile(const QString& path, const ContainerLayout& layout, quint32 delta) {
  DataFileOpening opening = OpenDataFile(path, DataFileAccess::Read);
  if (opening.result == DataFileOpen::Missing) return {StorageResult::NoFile, {}};
  if (opening.result != DataFileOpen::Opened) return {};
  QFile file;
  if (!file.open(opening.handle.Release(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return {};
  if (file.size() > kMaxContainerBytes) return {};
  // The file may have grown since it was looked at: read one byte past the cap at most.
  const QByteArray bytes = file.read(kMaxContainerBytes + 1);
  if (file.error() != QFileDevice::NoError) return {};
  std::optional<QString> text = OpenContainer(bytes, layout, delta);
  if (!text) return {};
  return {StorageResult::Done, std::move(*text)};
}

StorageResult WriteContainerFile(const QString& path, const ContainerLayout& layout, quint32 delta, const QString& text) {
  const std::optional<QByteArray> bytes = SealContainer(text, layout, delta, RandomHeader(layout));
  if (!bytes) return StorageResult::Failed;
  return CommitAtomically(path, *bytes);
}

}  // namespace vantuo
