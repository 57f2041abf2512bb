#pragma once

#include "storage/tea.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>

#include <optional>

namespace vantuo {

class Settings;

// What a load or a save of a stored file did. The numbers are the original
// program's status numbers, kept for whoever logs or compares them.
enum class StorageResult {
  Failed = 0,
  NoFile = 1,  // load only: there is no file, which is an empty list
  Done = 3,
};

// Where the stored files live and the cipher constant they are written under.
struct StorageLocation {
  QString folder;
  quint32 delta = kDefaultTeaDelta;

  QString PathOf(const QString& fileName) const;
  static StorageLocation InFolder(const QString& folder, const Settings& settings);
};

// The enciphered container: headerWords random words of 34..127 (one character
// each), then the cipher words; every word 4 bytes, least significant first.
// The key text is keyWords header characters from keyFirstWord (0-based).
struct ContainerLayout {
  int headerWords;
  int keyFirstWord;
  int keyWords;
};

inline constexpr ContainerLayout kListFileLayout{20, 5, 10};       // words 6-15, then 6 spaces
inline constexpr ContainerLayout kRunSettingsLayout{50, 15, 20};   // words 16-35, first 16 used

// Files beyond this size are refused unread and never written. Lists are typed
// in by hand and each account is logged in one after another, so a real file is
// a few hundred kilobytes at most; the cap keeps the memory of a load bounded.
inline constexpr qsizetype kMaxContainerBytes = 4 * 1024 * 1024;

// Header values are drawn from this range; a file with another value is not ours.
inline constexpr quint32 kHeaderValueMin = 34;
inline constexpr quint32 kHeaderValueMax = 127;

// The record text of a container, or nothing when the bytes are not one: too
// short, a header value out of range, or a deciphered text that no writer makes
// (a control character, or neither the closing ">" of a record nor the filling
// space at its end — what a file written under another delta gives).
std::optional<QString> OpenContainer(QByteArrayView bytes, const ContainerLayout& layout, quint32 delta);

// The container bytes for a text under the given header, or nothing when the
// text could not be read back (see OpenContainer) or the file would pass the cap.
std::optional<QByteArray> SealContainer(const QString& text, const ContainerLayout& layout, quint32 delta,
                                        const QVector<quint32>& header);

// Fresh header values for one save, each uniform in 34..127.
QVector<quint32> RandomHeader(const ContainerLayout& layout);

struct ContainerText {
  StorageResult status = StorageResult::Failed;
  QString text;
};

// Reads a container file: StorageResult::NoFile when nothing is at the path,
// StorageResult::Failed when it cannot be read as a container.
ContainerText ReadContainerFile(const QString& path, const ContainerLayout& layout, quint32 delta);

// Writes a container file with a fresh header through a temporary file in the
// same folder that replaces the old file only once it is complete. A failure
// keeps the old file as it was. The file is left readable by its owner only,
// also when the old one was not. The temporary files that killed saves of the
// same file left behind are removed first.
StorageResult WriteContainerFile(const QString& path, const ContainerLayout& layout, quint32 delta, const QString& text);

}  // namespace vantuo
