/*
 * Packs and unpacks enciphered container files for the tests, and reads, writes and lists files on
 * disk. Assembling turns the plaintext into words, enciphers them in place and puts the header in
 * front; taking apart picks the key out of that header and reverses the steps. The byte packing is
 * done here by hand, while the cipher itself comes from EncryptWords and DecryptWords. File errors
 * are reported as gtest failures.
 */
#include "stored_files.h"

#include "storage/tea.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vantuo::testing {
namespace {

// The highest byte goes in first, so the bytes 01 02 03 04 give 0x04030201. The caller must have
// four bytes left at offset.
quint32 WordOf(const QByteArray& bytes, qsizetype offset) {
  quint32 word = 0;
  for (int i = 3; i >= 0; --i) word = word << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return word;
}

TeaKey KeyOf(const QByteArray& keyBytes) {
  return {WordOf(keyBytes, 0), WordOf(keyBytes, 4), WordOf(keyBytes, 8), WordOf(keyBytes, 12)};
}

}  // namespace

QByteArray LittleEndianWords(const std::vector<quint32>& words) {
  QByteArray bytes;
  for (const quint32 word : words) {
    for (int shift = 0; shift < 32; shift += 8) bytes.append(static_cast<char>(word >> shift & 0xFF));
  }
  return bytes;
}

QByteArray AssembleContainer(const QByteArray& headerText, const QByteArray& keyBytes, QByteArray plain,
                             quint32 delta) {
  EXPECT_EQ(keyBytes.size(), 16);
  while (plain.size() % 4 != 0 || plain.size() < 8) plain.append(' ');
  std::vector<quint32> header;
  for (const char c : headerText) header.push_back(static_cast<unsigned char>(c));
  TTeaData words;
  for (qsizetype i = 0; i < plain.size(); i += 4) words.push_back(WordOf(plain, i));
  EncryptWords(words, KeyOf(keyBytes), delta);
  return LittleEndianWords(header) + LittleEndianWords(words);
}

QByteArray TakeApartContainer(const QByteArray& file, int headerWords, int keyFirst, int keyChars, quint32 delta) {
  QByteArray keyBytes(16, ' ');
  // Positions past keyChars stay spaces. With kListHeader, keyFirst 5 and keyChars 10 give
  // "FGHIJKLMNO" and six spaces, which is kListKey.
  for (int i = 0; i < keyChars && i < 16; ++i) {
    keyBytes[i] = static_cast<char>(WordOf(file, (keyFirst + i) * 4));
  }
  TTeaData words;
  for (qsizetype offset = headerWords * 4; offset + 4 <= file.size(); offset += 4) words.push_back(WordOf(file, offset));
  DecryptWords(words, KeyOf(keyBytes), delta);
  return LittleEndianWords(words);
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList FolderEntries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace vantuo::testing
