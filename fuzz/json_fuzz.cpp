// Feeds arbitrary text to the JSON helpers. Besides crashes and memory errors
// it stops on broken promises:
//   - every member of a parsed object whose key is ASCII (every key the page
//     readers ask for is) can be taken as text. Qt's own lookup misses some
//     parsed keys that mix Latin-1 letters with other characters (found by this
//     target: a key of U+FFFD runs around one U+00C3), though iterating shows
//     them; such a key never hides another member;
//   - a member that is an object is taken as one, and its text parses back to
//     the same object when all its keys, also those of the objects within, are
//     ASCII (Qt's comparison looks keys up and meets the same miss);
//   - a string member's text is the string itself.

#include "session/scraping.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsAscii(const QString& text) {
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

bool AllKeysAscii(const QJsonValue& value) {
  if (value.isArray()) {
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(), [](const QJsonValue& element) { return AllKeysAscii(element); });
  }
  if (!value.isObject()) return true;
  const QJsonObject object = value.toObject();
  for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
    if (!IsAscii(it.key()) || !AllKeysAscii(it.value())) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantuo;
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const std::optional<QJsonObject> object = ParseJsonObject(text);
  if (!object) return 0;
  for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
    const QString key = it.key();
    const std::optional<QString> member = JsonText(*object, key);
    const bool ascii = IsAscii(key);
    if (!member) {
      Require(!ascii);
      continue;
    }
    const std::optional<QJsonObject> inner = JsonObject(*object, key);
    Require(inner.has_value() == it->isObject());
    if (inner && AllKeysAscii(*inner)) Require(ParseJsonObject(*member) == *inner);
    if (it->isString()) Require(*member == it->toString());
  }
  Require(!JsonText(*object, QStringLiteral("\x01no such key")).has_value());
  return 0;
}
