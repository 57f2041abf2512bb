#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

#include "demosite/world.h"

namespace vantuo::demo {

using Items = QList<QPair<QString, QString>>;

// The site's own percent decoding: "%XX" becomes that byte, everything else
// (also "+", which the client sends unescaped and which means itself) stays as
// it is; the bytes are read as UTF-8.
QString DecodeSiteText(const QByteArray& text);

// "a=1&b=2" as items in order: split at "&", each at its first "=" (an item
// without "=" has an empty value), both sides decoded. Empty pieces are skipped.
Items DecodeItems(const QByteArray& text);

// One request as a handler sees it.
struct RequestView {
  QString method;   // "GET", "POST"
  QString target;   // path and query as sent
  QString path;     // the target before its first "?", decoded
  QByteArray body;  // as received
  Items query;      // from the target after its first "?"
  Items form;       // from the body
  Items cookies;

  static RequestView Parse(const QByteArray& method, const QByteArray& target, const QByteArray& body,
                           const QByteArray& cookieHeader);

  // The first value of the named item; empty when there is none.
  QString Query(const QString& name) const;
  QString Form(const QString& name) const;
  QString Cookie(const QString& name) const;
  bool HasQuery(const QString& name) const;
  bool HasForm(const QString& name) const;
};

struct Reply {
  int status = 200;
  QString body;
  QString location;                      // sent as Location; a path from the site root is made absolute
  QByteArray contentType = "text/html";  // the site adds "; charset=..."
  // Sent as UTF-8 bytes whatever charset the site declares: some of the
  // site's dialogs do that in a GBK world.
  bool utf8Body = false;
  QList<QPair<QByteArray, QByteArray>> headers;
  int delayMs = 0;  // the site waits this long before it answers, without holding its lock

  static Reply Page(const QString& html);
  static Reply Json(const QString& json);
  static Reply Json(const QJsonObject& object);  // compact
  static Reply Redirect(const QString& location);  // 302
};

// What a handler gets. It runs under the site's lock: world and account may be
// read and changed freely, and so may the state a game module keeps, but the
// handler must not call back into DemoSite.
struct Call {
  const RequestView& request;
  DemoAccount* account;  // the session's account; nullptr without a session
  World& world;
};

using Handler = std::function<Reply(const Call&)>;

}  // namespace vantuo::demo
