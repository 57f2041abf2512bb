/*
 * Opens data files on the condition that they are regular files, and narrows their permissions to
 * the owner. On Unix the decision is made on the descriptor already opened, so it holds for the
 * very file that is then used; elsewhere the path is looked at through Qt before the opening. A
 * DataFileHandle owns the descriptor and closes it on every way out.
 */
#include "platform/data_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <utility>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <io.h>
#endif

namespace vantuo {

// -1 stands for no descriptor, which is what a released or moved-from handle holds.
DataFileHandle::~DataFileHandle() {
#ifdef Q_OS_UNIX
  if (fd_ >= 0) ::close(fd_);
#else
  if (fd_ >= 0) ::_close(fd_);
#endif
}

DataFileHandle& DataFileHandle::operator=(DataFileHandle&& other) noexcept {
  if (this != &other) {
    // The former descriptor goes to a temporary handle, which closes it at the end of this block.
    DataFileHandle old(std::exchange(fd_, other.Release()));
  }
  return *this;
}

// The caller owns the descriptor from here on and the handle will not close it.
int DataFileHandle::Release() { return std::exchange(fd_, -1); }

QString NotRegularFileText(const QString& path) { return path + QStringLiteral(" is not a regular file"); }

#ifdef Q_OS_UNIX

namespace {

// Given to every open(), but it takes effect only when O_CREAT makes a new file; an existing file
// keeps its permissions.
constexpr mode_t kOwnerOnlyFile = S_IRUSR | S_IWUSR;
constexpr mode_t kGroupAndOther = S_IRWXG | S_IRWXO;

int FlagsOf(DataFileAccess access) {
  // O_NONBLOCK: opening a FIFO (or a device) returns at once instead of
  // waiting for its other end; the descriptor is checked and made blocking
  // before anything is read or written through it.
  constexpr int kAlways = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  switch (access) {
    case DataFileAccess::Read: return kAlways | O_RDONLY;
    // The only access that creates a file. O_APPEND puts each write at the current end, even when
    // another program has written in between.
    case DataFileAccess::AppendOrCreate: return kAlways | O_WRONLY | O_APPEND | O_CREAT;
    case DataFileAccess::ReadWrite: return kAlways | O_RDWR;
  }
  return kAlways | O_RDONLY;
}

DataFileOpen ResultOfFailedOpen(int error, const QString& path) {
  if (error == ENOENT) return DataFileOpen::Missing;
  // ELOOP: a symbolic link; EISDIR: a directory opened for writing; ENXIO: a
  // FIFO without a reader, or a socket; ENODEV, ETXTBSY: special files.
  if (error == ELOOP || error == EISDIR || error == ENXIO || error == ENODEV || error == ETXTBSY) {
    return DataFileOpen::NotRegular;
  }
  // Other errors, such as a refused permission, do not tell what is at the path, so it is looked
  // at once more.
  return LookAtDataFile(path).kind == DataFileKind::NotRegular ? DataFileOpen::NotRegular : DataFileOpen::Failed;
}

}  // namespace

DataFileLook LookAtDataFile(const QString& path) {
  struct stat info {};
  // lstat does not follow a link, so a link to a regular file is still reported as not regular.
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
    // Only a path that surely leads nowhere is Missing. When the look fails for another reason,
    // the answer is NotRegular, so that nobody takes the place for free.
    return {errno == ENOENT || errno == ENOTDIR ? DataFileKind::Missing : DataFileKind::NotRegular, {}};
  }
  if (!S_ISREG(info.st_mode)) return {DataFileKind::NotRegular, {}};
  // Device and inode together identify the file whatever its path: two hard links give the same
  // pair.
  return {DataFileKind::Regular, {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)}};
}

bool IsRealFolder(const QString& path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

DataFileOpening OpenDataFile(const QString& path, DataFileAccess access) {
  DataFileOpening opening;
  DataFileHandle handle(::open(QFile::encodeName(path).constData(), FlagsOf(access), kOwnerOnlyFile));
  if (handle.fd() < 0) {
    // errno must be read before another system call can overwrite it.
    opening.result = ResultOfFailedOpen(errno, path);
    return opening;
  }
  struct stat info {};
  // Asks the descriptor, not the path, which may lead to another file by now. On each early return
  // the local handle closes the descriptor.
  if (::fstat(handle.fd(), &info) != 0) return opening;
  if (!S_ISREG(info.st_mode)) {
    opening.result = DataFileOpen::NotRegular;
    return opening;
  }
  const int flags = ::fcntl(handle.fd(), F_GETFL);
  // Takes away O_NONBLOCK alone; O_APPEND, set at the opening, must survive.
  if (flags < 0 || ::fcntl(handle.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) return opening;
  opening.result = DataFileOpen::Opened;
  opening.handle = std::move(handle);
  return opening;
}

bool MakeOwnerOnly(const DataFileHandle& handle) {
  struct stat info {};
  if (::fstat(handle.fd(), &info) != 0) return false;
  if ((info.st_mode & kGroupAndOther) == 0) return true;
  // The owner's bits stay as they are and 07777 cuts off the file type that st_mode also holds:
  // 0644 becomes 0600.
  return ::fchmod(handle.fd(), info.st_mode & ~kGroupAndOther & 07777) == 0;
}

#else  // no O_NOFOLLOW: what Qt can tell

DataFileLook LookAtDataFile(const QString& path) {
  const QFileInfo info(path);
  // exists() follows links and is false for one whose target is gone, so isSymLink() is asked as
  // well; such a link counts as not regular.
  if (!info.exists() && !info.isSymLink()) return {DataFileKind::Missing, {}};
  if (info.isSymLink() || !info.isFile()) return {DataFileKind::NotRegular, {}};
  return {DataFileKind::Regular, {}};
}

bool IsRealFolder(const QString& path) {
  const QFileInfo info(path);
  return info.isDir() && !info.isSymLink();
}

DataFileOpening OpenDataFile(const QString& path, DataFileAccess access) {
  DataFileOpening opening;
  const DataFileKind kind = LookAtDataFile(path).kind;
  if (kind == DataFileKind::NotRegular) {
    opening.result = DataFileOpen::NotRegular;
    return opening;
  }
  // QFile would create a missing file when opened with ReadWrite, so that case is turned away
  // here.
  if (kind == DataFileKind::Missing && access != DataFileAccess::AppendOrCreate) {
    opening.result = DataFileOpen::Missing;
    return opening;
  }
  QFile file(path);
  const QIODevice::OpenMode mode = access == DataFileAccess::Read         ? QIODevice::ReadOnly
                                   : access == DataFileAccess::ReadWrite ? QIODevice::ReadWrite
                                                                          : QIODevice::WriteOnly | QIODevice::Append;
  if (!file.open(mode)) return opening;
  opening.result = DataFileOpen::Opened;
  // A copy of the descriptor, because QFile closes its own when this function returns.
  opening.handle = DataFileHandle(::_dup(file.handle()));
  return opening;
}

// Permissions are left alone on this platform, and callers are told of success.
bool MakeOwnerOnly(const DataFileHandle&) { return true; }

#endif

bool MakeOwnerOnly(const QString& path) {
  const DataFileOpening opening = OpenDataFile(path, DataFileAccess::Read);
  // Nothing to narrow, so a missing file counts as success, while a link or a file that cannot be
  // opened for reading gives false.
  if (opening.result == DataFileOpen::Missing) return true;
  return opening.result == DataFileOpen::Opened && MakeOwnerOnly(opening.handle);
}

}  // namespace vantuo
