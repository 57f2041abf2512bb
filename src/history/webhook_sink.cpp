/*
 * Posts account notices as JSON to one address, on the thread that delivers them. The event and
 * the address are checked first, then the store is asked for a claim, and only then is a request
 * made. Errors and exceptions end here and do not reach the caller.
 */
#include "history/webhook_sink.h"

#include "session/http_client.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

namespace vantuo {
namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr int kRequestTimeoutMs = 10000;
constexpr qint64 kMaxReplyBytes = 64 * 1024;

bool IsAccountNotice(NoticeEvent event) {
  return event == NoticeEvent::LoginFailures || event == NoticeEvent::AllLoginsFailed;
}

}  // namespace

bool IsUsableWebhook(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  const QString scheme = parsed.scheme();
  // Strict parsing rejects malformed text instead of repairing it. An address that carries a user
  // name or password is refused.
  return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !parsed.host().isEmpty() && parsed.userInfo().isEmpty();
}

QByteArray WebhookJson(const Notice& notice) {
  QJsonObject object;
  object.insert(QStringLiteral("event"), NoticeEventName(notice.event));
  object.insert(QStringLiteral("account"), notice.account);
  object.insert(QStringLiteral("kind"), notice.kind ? RunKindName(*notice.kind) : QString());
  object.insert(QStringLiteral("time"),
                QDateTime::fromSecsSinceEpoch(notice.time, Qt::UTC).toString(Qt::ISODate));
  object.insert(QStringLiteral("reason"), notice.reason);
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

WebhookSink::WebhookSink(QString url, const ClientSettings& client, HistoryStore& store)
    : url_(url.trimmed()), client_(client), store_(store) {
  // The connect timeout is only ever lowered: 3000 stays, 20000 becomes 5000. The other bounds are
  // replaced outright.
  client_.connectTimeoutMs = std::min(client_.connectTimeoutMs, kConnectTimeoutMs);
  client_.requestTimeoutMs = kRequestTimeoutMs;
  client_.readTimeoutMs = kRequestTimeoutMs;
  client_.maxReplyBytes = kMaxReplyBytes;
}

void WebhookSink::Deliver(const Notice& notice) {
  try {
    if (!IsAccountNotice(notice.event) || !IsUsableWebhook(url_)) return;
    // A claim uses up the window, so it comes after the checks that could still drop the notice.
    if (!store_.ClaimWebhook(notice, kWebhookWindowSeconds)) return;
    HttpClient client(client_);
    if (client.PostJson(url_.toUtf8(), WebhookJson(notice)).ok()) ++sent_;
  } catch (...) {
  }
}

}  // namespace vantuo
