#include "session/form_encoding.h"

#include <string_view>

namespace vantuo {
namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kLastUnescaped = 0x20AC;
constexpr std::string_view kEscapedPrintables = "*#%<> []";
// Characters that separate fields or stand for a space in a form body.
constexpr std::string_view kFieldSyntax = "&=+";

enum class Escaping {
  Site,   // the site's own rule: "&", "=" and "+" travel as they are
  Typed,  // a value the user typed: those three are escaped too
};

bool TravelsUnescaped(char32_t codePoint, Escaping escaping) {
  if (codePoint < 0x21 || codePoint > kLastUnescaped) return false;
  if (codePoint >= 0x80) return true;
  const char ascii = static_cast<char>(codePoint);
  if (kEscapedPrintables.find(ascii) != std::string_view::npos) return false;
  return escaping == Escaping::Site || kFieldSyntax.find(ascii) == std::string_view::npos;
}

// Writes one code point as UTF-8 into bytes; returns how many were written.
int ToUtf8(char32_t codePoint, unsigned char (&bytes)[4]) {
  if (codePoint < 0x80) {
    bytes[0] = static_cast<unsigned char>(codePoint);
    return 1;
  }
  if (codePoint < 0x800) {
    bytes[0] = static_cast<unsigned char>(0xC0 | (codePoint >> 6));
    bytes[1] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 2;
  }
  if (codePoint < 0x10000) {
    bytes[0] = static_cast<unsigned char>(0xE0 | (codePoint >> 12));
    bytes[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
    bytes[2] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
    return 3;
  }
  bytes[0] = static_cast<unsigned char>(0xF0 | (codePoint >> 18));
  bytes[1] = static_cast<unsigned char>(0x80 | ((codePoint >> 12) & 0x3F));
  bytes[2] = static_cast<unsigned char>(0x80 | ((codePoint >> 6) & 0x3F));
  bytes[3] = static_cast<unsigned char>(0x80 | (codePoint & 0x3F));
  return 4;
}

void AppendEncoded(QByteArray& out, char32_t codePoint, Escaping escaping) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  unsigned char bytes[4];
  const int count = ToUtf8(codePoint, bytes);
  const bool unescaped = TravelsUnescaped(codePoint, escaping);
  for (int i = 0; i < count; ++i) {
    if (unescaped) {
      out.append(static_cast<char>(bytes[i]));
    } else {
      out.append('%');
      out.append(kHexDigits[bytes[i] >> 4]);
      out.append(kHexDigits[bytes[i] & 0x0F]);
    }
  }
}

// Walks the text by characters: a surrogate pair is one character above
// U+FFFF; a surrogate without its partner is taken as U+FFFD.
void AppendEncodedText(QByteArray& out, QStringView text, Escaping escaping = Escaping::Site) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar unit = text[i];
    char32_t codePoint = unit.unicode();
    if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      codePoint = QChar::surrogateToUcs4(unit, text[i + 1]);
      ++i;
    } else if (unit.isSurrogate()) {
      codePoint = kReplacementCharacter;
    }
    AppendEncoded(out, codePoint, escaping);
  }
}

}  // namespace

QByteArray EncodeFormLine(const QString& line) {
  QByteArray out;
  out.reserve(line.size() * 3);
  const qsizetype equals = line.indexOf(QLatin1Char('='));
  if (equals < 0) {
    AppendEncodedText(out, line);
    return out;
  }
  out.append(QStringView(line).first(equals + 1).toUtf8());
  AppendEncodedText(out, QStringView(line).sliced(equals + 1));
  return out;
}

QByteArray EncodeForm(const QStringList& lines) {
  FormBody body;
  for (const QString& line : lines) body.Line(line);
  return body.bytes();
}

void FormBody::Separate() {
  if (!empty_) bytes_.append('&');
  empty_ = false;
}

FormBody& FormBody::Line(const QString& line) {
  Separate();
  bytes_.append(EncodeFormLine(line));
  return *this;
}

FormBody& FormBody::TypedLine(const QString& name, const QString& value) { return TypedLine(name, {}, value); }

FormBody& FormBody::TypedLine(const QString& name, const QString& fixedLead, const QString& value) {
  Separate();
  bytes_.append(name.toUtf8());  // as the name of any line: unchanged
  bytes_.append('=');
  AppendEncodedText(bytes_, fixedLead);
  AppendEncodedText(bytes_, value, Escaping::Typed);
  return *this;
}

}  // namespace vantuo
