#pragma once

// The notice channels over HTTP: the generic webhook (a template of the
// user's, as JSON, a form or text, with headers of the user's) and the
// presets of the push services — WeCom, DingTalk and Feishu group robots,
// Server酱, PushPlus, Bark, Telegram, ntfy — each sending the one request its
// service documents. A reason never holds the address (robot addresses hold
// their key), a token, a key or a header value.

#include "notify/channel_settings.h"
#include "notify/notice_template.h"
#include "run/notice.h"
#include "session/client_settings.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace vantuo {

struct ChannelRequest {
  QByteArray method = "POST";
  QByteArray url;
  QList<QByteArray> headers;  // "Name: value"
  QByteArray body;
};

// A request, or why there can be none (refusal).
struct BuiltRequest {
  std::optional<ChannelRequest> request;
  QString refusal;
};

// The request of an HTTP channel for a notice; now: Unix seconds of the
// sending (the signatures' time stamps).
BuiltRequest BuildChannelRequest(const ChannelSettings& channel, const Notice& notice, qint64 now);

// The template a channel uses when notify/<channel>/template is empty.
QString DefaultTemplate(const QString& channel, BodyFormat format);

// The body format of a channel's template: json, form or text for generic,
// text for the presets (whose requests carry it as the message text).
std::optional<BodyFormat> ChannelBodyFormat(const ChannelSettings& channel);

// Whether the reply of a service that answers 200 says the message was taken
// (WeCom/DingTalk "errcode" 0, Feishu "code" 0, ...); a reply that is no JSON
// object, or lacks the field, counts as taken.
bool ServiceTookIt(const QString& channel, const QByteArray& reply);

// DingTalk's signature: Base64(HMAC-SHA256(secret, "<ms>\n<secret>")).
QByteArray DingTalkSignature(const QString& secret, qint64 milliseconds);
// Feishu's: Base64(HMAC-SHA256 keyed with "<s>\n<secret>" over nothing).
QByteArray FeishuSignature(const QString& secret, qint64 seconds);

class HttpNoticeChannel final : public NoticeChannel {
 public:
  // client: the proxy of the program's requests; the bounds are the channel's
  // own (5 s to connect, 15 s in all, 64 KiB of reply).
  HttpNoticeChannel(ChannelSettings settings, const ClientSettings& client);

  QString name() const override { return settings_.channel; }
  ChannelSendResult Send(const Notice& notice) override;

 private:
  const ChannelSettings settings_;
  ClientSettings client_;
};

}  // namespace vantuo
