#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>
#include <vector>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace vantuo::testing {

// Builds stored files byte by byte, apart from the code that writes them.

// Each word as 4 bytes, least significant first.
QByteArray LittleEndianWords(const std::vector<quint32>& words);

// A container: the header characters as words, then the plaintext (filled up
// with spaces to whole words) enciphered under the 16 key bytes.
QByteArray AssembleContainer(const QByteArray& headerText, const QByteArray& keyBytes, QByteArray plain,
                             quint32 delta);

// The plaintext bytes of a container with the given header size and key
// window (0-based first key character, key characters used up to 16).
QByteArray TakeApartContainer(const QByteArray& file, int headerWords, int keyFirst, int keyChars, quint32 delta);

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
QStringList FolderEntries(const QString& folder);

// The list header used by the golden files: words 6 to 15 are "FGHIJKLMNO".
inline const QByteArray kListHeader = QByteArrayLiteral("ABCDEFGHIJKLMNOPQRST");
inline const QByteArray kListKey = QByteArrayLiteral("FGHIJKLMNO      ");

}  // namespace vantuo::testing
