#pragma once

// The generic webhook channel of the notices ("notify/webhook"; empty: off):
// an HTTP POST of a small JSON object {event, account, kind, time, reason}
// through the program's own HTTP client, 5 s to connect and 10 s in all.
// Sent by the delivery worker, never on a run's thread. Never carries a
// password (a notice holds none), and its failure reasons never name the
// address, which may hold a token.

#include "platform/settings.h"
#include "run/notice.h"
#include "session/client_settings.h"

#include <memory>

#include <QByteArray>
#include <QString>

namespace vantuo {

// An http or https address with a host and no user name or password in it.
bool IsUsableWebhook(const QString& url);

// The JSON body of a notice; time as ISO 8601 in UTC.
QByteArray WebhookJson(const Notice& notice);

class WebhookChannel final : public NoticeChannel {
 public:
  // client: proxy, bounds and abandon flag of the program's requests; the
  // webhook's own bounds are tighter.
  WebhookChannel(QString url, const ClientSettings& client);

  QString name() const override { return QStringLiteral("generic"); }
  ChannelSendResult Send(const Notice& notice) override;

 private:
  const QString url_;
  ClientSettings client_;
};

// The channel of notify/webhook; null when the setting is empty. An address
// that is no http or https one gives a channel that refuses every notice
// (one log-file line each), so the mistake is seen.
std::unique_ptr<NoticeChannel> WebhookChannelFrom(const Settings& settings, const ClientSettings& client);

}  // namespace vantuo
