#include "history/webhook_channel.h"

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

QString FailureText(const HttpReply& reply) {
  switch (reply.failure) {
    case HttpFailure::None: return {};
    case HttpFailure::Transfer: return QStringLiteral("no connection or a broken reply");
    case HttpFailure::TimedOut: return QStringLiteral("no answer within its time");
    case HttpFailure::ErrorStatus: return QStringLiteral("HTTP status %1").arg(reply.status);
    case HttpFailure::TooLarge: return QStringLiteral("a reply too large");
  }
  return {};
}

}  // namespace

bool IsUsableWebhook(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  const QString scheme = parsed.scheme();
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

WebhookChannel::WebhookChannel(QString url, const ClientSettings& client) : url_(url.trimmed()), client_(client) {
  client_.connectTimeoutMs = std::min(client_.connectTimeoutMs, kConnectTimeoutMs);
  client_.requestTimeoutMs = kRequestTimeoutMs;
  client_.readTimeoutMs = kRequestTimeoutMs;
  client_.maxReplyBytes = kMaxReplyBytes;
}

ChannelSendResult WebhookChannel::Send(const Notice& notice) {
  if (!IsUsableWebhook(url_)) return {ChannelSend::Refused, QStringLiteral("notify/webhook is no http or https address")};
  HttpClient client(client_);
  const HttpReply& reply = client.PostJson(url_.toUtf8(), WebhookJson(notice));
  if (reply.ok()) return {ChannelSend::Delivered, QString()};
  return {ChannelSend::Failed, FailureText(reply)};
}

std::unique_ptr<NoticeChannel> WebhookChannelFrom(const Settings& settings, const ClientSettings& client) {
  const QString url = settings.Text(keys::kNotifyWebhook).trimmed();
  if (url.isEmpty()) return nullptr;
  return std::make_unique<WebhookChannel>(url, client);
}

}  // namespace vantuo
