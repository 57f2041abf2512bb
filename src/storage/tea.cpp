/*
 * Converts text to 32-bit words and back, and enciphers such words in place with XXTEA. Writing
 * goes from text through padded CP936 bytes to words, then EncryptWords and BytesFromWords;
 * reading takes the same steps backwards. Both directions need the same key and delta.
 */
#include "storage/tea.h"

#include "platform/codepage.h"

#include <algorithm>

namespace vantuo {
namespace {

constexpr char kSpace = ' ';

quint32 WordAt(const QByteArray& bytes, qsizetype offset) {
  // The step through unsigned char matters where char is signed: 0xC4 would otherwise widen to
  // 0xFFFFFFC4 and spoil the higher bytes.
  const auto byte = [&](qsizetype i) { return static_cast<quint32>(static_cast<unsigned char>(bytes[offset + i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

quint32 Mix(quint32 y, quint32 z, quint32 sum, quint32 p, quint32 e, const TeaKey& key) {
  return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

// Two words get 32 cycles, 53 or more get 6. Zero would divide by zero, so callers turn away n < 2
// first.
quint32 CyclesFor(size_t n) { return 6 + 52 / static_cast<quint32>(n); }

}  // namespace

TeaKey KeyFromText(const QString& text) {
  QByteArray bytes(16, kSpace);
  const QByteArray converted = EncodeCp936(text);
  // Overwrites only as many spaces as there are bytes, so the key stays 16 bytes. The cut counts
  // bytes, not characters.
  bytes.replace(0, std::min<qsizetype>(converted.size(), 16), converted.left(16));
  return {WordAt(bytes, 0), WordAt(bytes, 4), WordAt(bytes, 8), WordAt(bytes, 12)};
}

QByteArray PaddedBytesFromText(const QString& text) {
  QByteArray bytes = EncodeCp936(text);
  // Rounds up to whole words, and to at least the two words the cipher needs: 0 or 5 bytes become
  // 8, 9 become 12.
  const qsizetype padded = std::max<qsizetype>((bytes.size() + 3) / 4 * 4, 8);
  bytes.append(padded - bytes.size(), kSpace);
  return bytes;
}

TTeaData WordsFromBytes(const QByteArray& bytes) {
  // One to three bytes left over at the end are dropped.
  TTeaData words(static_cast<size_t>(bytes.size() / 4));
  for (size_t i = 0; i < words.size(); ++i) words[i] = WordAt(bytes, static_cast<qsizetype>(i) * 4);
  return words;
}

TTeaData WordsFromText(const QString& text) { return WordsFromBytes(PaddedBytesFromText(text)); }

QByteArray BytesFromWords(const TTeaData& words) {
  QByteArray bytes(static_cast<qsizetype>(words.size()) * 4, Qt::Uninitialized);
  char* out = bytes.data();
  for (const quint32 word : words) {
    for (int shift = 0; shift < 32; shift += 8) *out++ = static_cast<char>((word >> shift) & 0xFF);
  }
  return bytes;
}

QString TextFromBytes(const QByteArray& bytes) {
  const QString text = DecodeCp936(bytes);
  qsizetype first = 0;
  qsizetype last = text.size();
  while (first < last && text[first].unicode() <= 32) ++first;
  while (last > first && text[last - 1].unicode() <= 32) --last;
  // Takes off the filling spaces, and with them any leading or trailing blanks the text itself
  // had.
  return text.mid(first, last - first);
}

QString TextFromWords(const TTeaData& words) { return TextFromBytes(BytesFromWords(words)); }

// The published XXTEA. Decryption counts its cycles instead of waiting for the
// sum to come back to 0: the two agree for every odd delta, and a delta for
// which some earlier multiple is 0 modulo 2^32 would otherwise stop early and
// leave a file that cannot be read back.
void EncryptWords(TTeaData& words, const TeaKey& key, quint32 delta) {
  const size_t n = words.size();
  if (n < 2) return;
  quint32 sum = 0;
  quint32 z = words[n - 1];
  for (quint32 cycle = CyclesFor(n); cycle > 0; --cycle) {
    sum += delta;
    const quint32 e = (sum >> 2) & 3;
    size_t p = 0;
    for (; p < n - 1; ++p) {
      const quint32 y = words[p + 1];
      // z keeps the new value, because the next word is mixed with its already enciphered left
      // neighbour.
      z = words[p] += Mix(y, z, sum, static_cast<quint32>(p), e, key);
    }
    const quint32 y = words[0];
    // p is n - 1 here, and the right neighbour wraps round to word 0, already changed in this
    // cycle.
    z = words[n - 1] += Mix(y, z, sum, static_cast<quint32>(p), e, key);
  }
}

void DecryptWords(TTeaData& words, const TeaKey& key, quint32 delta) {
  const size_t n = words.size();
  if (n < 2) return;
  const quint32 cycles = CyclesFor(n);
  // The sum EncryptWords ended on, modulo 2^32.
  quint32 sum = cycles * delta;
  quint32 y = words[0];
  for (quint32 cycle = cycles; cycle > 0; --cycle) {
    const quint32 e = (sum >> 2) & 3;
    // Goes from the last word down, so each Mix sees the same neighbours as when that word was
    // enciphered.
    size_t p = n - 1;
    for (; p > 0; --p) {
      const quint32 z = words[p - 1];
      y = words[p] -= Mix(y, z, sum, static_cast<quint32>(p), e, key);
    }
    const quint32 z = words[n - 1];
    y = words[0] -= Mix(y, z, sum, static_cast<quint32>(p), e, key);
    sum -= delta;
  }
}

}  // namespace vantuo
