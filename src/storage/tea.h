#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace vantuo {

// The cipher of the stored files: XXTEA (Corrected Block TEA) over 32-bit words,
// with the text of the files in code page 936. No state of its own.

using TTeaData = std::vector<quint32>;
using TeaKey = std::array<quint32, 4>;  // the 16 key bytes as four little-endian words

inline constexpr quint32 kDefaultTeaDelta = 0x9E3779B9u;

// The text in CP936 laid over 16 spaces (its first 16 bytes at most).
TeaKey KeyFromText(const QString& text);

// The text in CP936, filled up with spaces to whole words and to 8 bytes at
// least; byte 4i+j is bits 8j..8j+7 of word i.
TTeaData WordsFromText(const QString& text);

// The words as bytes (least significant first) read as CP936, without the
// leading and trailing characters of code 32 or less.
QString TextFromWords(const TTeaData& words);

// The steps of the two functions above: the filled-up CP936 bytes of a text,
// bytes (a whole number of words) as words and back, and decoded bytes trimmed.
QByteArray PaddedBytesFromText(const QString& text);
TTeaData WordsFromBytes(const QByteArray& bytes);
QByteArray BytesFromWords(const TTeaData& words);
QString TextFromBytes(const QByteArray& bytes);

// XXTEA in place. Fewer than two words are left as they are.
void EncryptWords(TTeaData& words, const TeaKey& key, quint32 delta);
void DecryptWords(TTeaData& words, const TeaKey& key, quint32 delta);

}  // namespace vantuo
