/*
 * Turns the raw bytes of a request into decoded fields that handlers can look up by name, and
 * builds the replies they return. RequestView::Parse cuts the target at its first "?" and decodes
 * path, query, body and cookies into item lists that keep the request's order and duplicates. The
 * lookups scan those lists, and the Reply factories set only what differs from a default Reply.
 */
#include "demosite/handler.h"

#include <QJsonDocument>

namespace vantuo::demo {
namespace {

// The first of several equal names wins. A missing name and an empty value both come back as an
// empty string; Contains tells them apart.
QString FirstValue(const Items& items, const QString& name) {
  for (const auto& [key, value] : items) {
    if (key == name) return value;
  }
  return {};
}

bool Contains(const Items& items, const QString& name) {
  for (const auto& item : items) {
    if (item.first == name) return true;
  }
  return false;
}

// Splits at the first "=", so a value may hold more of them. Values are not percent-decoded, and a
// pair without a name is dropped.
Items DecodeCookies(const QByteArray& header) {
  Items cookies;
  for (const QByteArray& piece : header.split(';')) {
    const QByteArray pair = piece.trimmed();
    const qsizetype equals = pair.indexOf('=');
    if (equals <= 0) continue;
    cookies.append({QString::fromUtf8(pair.left(equals)), QString::fromUtf8(pair.mid(equals + 1))});
  }
  return cookies;
}

// The value of the hexadecimal digit at index; -1 when there is none.
int HexDigitAt(const QByteArray& text, qsizetype index) {
  if (index >= text.size()) return -1;
  const char c = text.at(index);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Collects bytes before reading them as UTF-8, since one character may span several escapes. "%41"
// gives 4 * 16 + 1 = 65, "A"; a "+" stays a plus.
QString DecodeSiteText(const QByteArray& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const int high = text.at(i) == '%' ? HexDigitAt(text, i + 1) : -1;
    const int low = high < 0 ? -1 : HexDigitAt(text, i + 2);
    if (low < 0) {
      bytes.append(text.at(i));  // also a "%" that starts no escape
      continue;
    }
    bytes.append(static_cast<char>(high * 16 + low));
    // With the loop's own step this passes the whole escape, so "%2541" becomes "%41" and is not
    // decoded twice.
    i += 2;
  }
  return QString::fromUtf8(bytes);
}

// Splits before decoding, so an escaped "%26" or "%3D" stays inside its name or value.
Items DecodeItems(const QByteArray& text) {
  Items items;
  for (const QByteArray& piece : text.split('&')) {
    if (piece.isEmpty()) continue;
    const qsizetype equals = piece.indexOf('=');
    if (equals < 0) {
      items.append({DecodeSiteText(piece), QString()});
    } else {
      items.append({DecodeSiteText(piece.left(equals)), DecodeSiteText(piece.mid(equals + 1))});
    }
  }
  return items;
}

RequestView RequestView::Parse(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                               const QByteArray& cookieHeader) {
  RequestView view;
  view.method = QString::fromLatin1(method);
  view.target = QString::fromUtf8(target);
  view.body = body;
  const qsizetype question = target.indexOf('?');
  view.path = DecodeSiteText(question < 0 ? target : target.left(question));
  if (question >= 0) view.query = DecodeItems(target.mid(question + 1));
  // Done whatever the method or content type; view.body keeps the undecoded bytes.
  view.form = DecodeItems(body);
  view.cookies = DecodeCookies(cookieHeader);
  return view;
}

QString RequestView::Query(const QString& name) const { return FirstValue(query, name); }
QString RequestView::Form(const QString& name) const { return FirstValue(form, name); }
QString RequestView::Cookie(const QString& name) const { return FirstValue(cookies, name); }
bool RequestView::HasQuery(const QString& name) const { return Contains(query, name); }
bool RequestView::HasForm(const QString& name) const { return Contains(form, name); }

Reply Reply::Page(const QString& html) {
  Reply reply;
  reply.body = html;
  return reply;
}

Reply Reply::Json(const QString& json) {
  Reply reply;
  reply.body = json;
  reply.contentType = "application/json";
  return reply;
}

Reply Reply::Json(const QJsonObject& object) {
  return Json(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

Reply Reply::Redirect(const QString& location) {
  Reply reply;
  reply.status = 302;
  reply.location = location;
  return reply;
}

}  // namespace vantuo::demo
