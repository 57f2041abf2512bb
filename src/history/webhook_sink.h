#pragma once

// The optional webhook of the notices ("notify/webhook"; empty: off): an
// HTTP POST of a small JSON object {event, account, kind, time, reason}
// through the program's own HTTP client, at most one per event and account
// an hour. Never carries a password: a notice holds none.

#include "history/history_store.h"
#include "run/notice.h"
#include "session/client_settings.h"

#include <QByteArray>
#include <QString>

namespace vantuo {

inline constexpr qint64 kWebhookWindowSeconds = 60 * 60;

// An http or https address with a host.
bool IsUsableWebhook(const QString& url);

// The JSON body of a notice; time as ISO 8601 in UTC.
QByteArray WebhookJson(const Notice& notice);

class WebhookSink final : public NoticeSink {
 public:
  // client: proxy and bounds of the program's requests; the webhook's own
  // bounds are tighter (it is sent on a run's thread, at the run's end).
  WebhookSink(QString url, const ClientSettings& client, HistoryStore& store);

  // The account notices only (not the history's own); sent on the calling
  // thread.
  void Deliver(const Notice& notice) override;

  // How many were posted and answered without an error (for tests and the log).
  int sent() const { return sent_; }

 private:
  const QString url_;
  ClientSettings client_;
  HistoryStore& store_;
  int sent_ = 0;
};

}  // namespace vantuo
