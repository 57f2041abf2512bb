#pragma once

// How the program opens the files it keeps in its data folder (lists,
// settings, the run history, log files, locks): never through a symbolic
// link, never anything but a regular file, and never in a way that can block.
// Anyone who can write to the folder could otherwise plant a FIFO (an open or
// read that waits for ever), a directory, or a link that turns the program's
// writes and mode changes onto a file elsewhere. Only the last part of the
// path is checked: the folder itself is the user's choice.

#include <QString>

#include <optional>

namespace vantuo {

// What is at a path, the path not followed.
enum class DataFileKind { Missing, Regular, NotRegular };

// A file's identity, to tell whether the name still means the file it meant
// when it was looked at (before and after handing the path to a library
// that opens it itself).
struct DataFileIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  bool operator==(const DataFileIdentity&) const = default;
};

struct DataFileLook {
  DataFileKind kind = DataFileKind::Missing;
  DataFileIdentity identity;  // Regular only
};
DataFileLook LookAtDataFile(const QString& path);

// Whether path is a folder itself, not a link to one.
bool IsRealFolder(const QString& path);

enum class DataFileAccess {
  Read,            // an existing file only
  AppendOrCreate,  // writes go to the end; a missing file is made owner-only
  ReadWrite,       // an existing file only
};

enum class DataFileOpen { Opened, Missing, NotRegular, Failed };

// An open descriptor of a regular file, closed when the handle goes unless
// Release hands it over (to QFile::open(int, ..., AutoCloseHandle)).
class DataFileHandle {
 public:
  DataFileHandle() = default;
  explicit DataFileHandle(int fd) : fd_(fd) {}
  ~DataFileHandle();
  DataFileHandle(DataFileHandle&& other) noexcept : fd_(other.Release()) {}
  DataFileHandle& operator=(DataFileHandle&& other) noexcept;
  DataFileHandle(const DataFileHandle&) = delete;
  DataFileHandle& operator=(const DataFileHandle&) = delete;

  int fd() const { return fd_; }
  int Release();

 private:
  int fd_ = -1;
};

struct DataFileOpening {
  DataFileOpen result = DataFileOpen::Failed;
  DataFileHandle handle;  // Opened only; in blocking mode again
};

// Opens path as access says, refusing a symbolic link, a FIFO, a directory,
// a device or a socket in its place (NotRegular) without waiting on any of
// them.
DataFileOpening OpenDataFile(const QString& path, DataFileAccess access);

// Takes group and other permissions away from an open file that has them;
// false when that fails.
bool MakeOwnerOnly(const DataFileHandle& handle);
// The same for a path, the path not followed; true when nothing is there.
bool MakeOwnerOnly(const QString& path);

// The one line that names a refused file: "PATH is not a regular file".
QString NotRegularFileText(const QString& path);

}  // namespace vantuo
