/*
 * Converts between named charsets and Qt strings through iconv. Decoding takes two steps:
 * DecodeCharset has iconv turn the bytes into UTF-8, which QString then reads; input declared as
 * UTF-8 skips iconv. EncodeCp936 goes the other way, from the text's UTF-8 bytes. Both directions
 * loop over a fixed buffer and step past input that iconv refuses, so one bad character does not
 * end the conversion.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace vantuo {
namespace {

struct IconvCloser {
  void operator()(iconv_t handle) const { iconv_close(handle); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// iconv_open reports failure as (iconv_t)-1, which a unique_ptr would take for a real handle and
// close. It becomes null here, so callers need only test the pointer.
IconvHandle OpenIconv(const char* to, const char* from) {
  iconv_t handle = iconv_open(to, from);
  if (handle == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHandle(handle);
}

// Converts bytes into UTF-8, replacing each byte that cannot start a valid
// sequence with U+FFFD and going on after it.
QByteArray ConvertToUtf8(const QByteArray& bytes, const char* from, bool* known) {
  IconvHandle cd = OpenIconv("UTF-8", from);
  *known = cd != nullptr;
  if (!cd) return {};
  QByteArray out;
  out.reserve(bytes.size() * 3 / 2 + 16);
  char buffer[4096];
  char* in = const_cast<char*>(bytes.constData());
  size_t inLeft = static_cast<size_t>(bytes.size());
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
    // iconv advances its pointers past whatever it converted, even when it fails. The output must
    // therefore be kept before rc is examined, and after E2BIG the loop resumes where the input
    // stopped, with an empty buffer.
    out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a truncated sequence at the end): skip one byte.
    out.append("\xEF\xBF\xBD");
    ++in;
    --inLeft;
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

QString DecodeCharset(const QByteArray& bytes, const QByteArray& charset) {
  const QByteArray name = charset.trimmed().toLower();
  if (name.isEmpty() || name == "utf-8" || name == "utf8") return QString::fromUtf8(bytes);
  bool known = false;
  const QByteArray utf8 = ConvertToUtf8(bytes, name.constData(), &known);
  return known ? QString::fromUtf8(utf8) : QString::fromUtf8(bytes);
}

QString DecodeCp936(const QByteArray& bytes) { return DecodeCharset(bytes, "CP936"); }

QByteArray EncodeCp936(const QString& text) {
  IconvHandle cd = OpenIconv("CP936", "UTF-8");
  QByteArray utf8 = text.toUtf8();
  if (!cd) return utf8;
  QByteArray out;
  out.reserve(utf8.size());
  char buffer[4096];
  char* in = utf8.data();
  size_t inLeft = static_cast<size_t>(utf8.size());
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
    if (rc != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // A character CP936 cannot hold: write "?" and skip its UTF-8 sequence.
    out.append('?');
    // in still points at the refused character's lead byte. A lead of 0xF0 gives 4, so one "?"
    // stands for the whole character instead of one for each of its bytes.
    const size_t width = Utf8SequenceLength(static_cast<unsigned char>(*in));
    const size_t skip = width < inLeft ? width : inLeft;
    in += skip;
    inLeft -= skip;
    iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace vantuo
