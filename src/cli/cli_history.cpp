/*
 * Hooks the standard-error and log-file sinks into the store, adds a webhook sink if the setting
 * holds a usable address, and unhooks them on destruction.
 */
#include "cli/cli_history.h"

#include <QMutexLocker>

namespace vantuo::cli {

void ErrNoticeSink::Deliver(const Notice& notice) {
  // Keeps lines whole when several threads deliver at once.
  const QMutexLocker lock(&lock_);
  err_ << "vantuo-cli: notice " << NoticeEventName(notice.event) << ": " << NoticeText(notice) << '\n';
  err_.flush();
}

CliHistory::CliHistory(const QString& dataFolder, const Settings& settings, const ClientSettings& client,
                       QTextStream& err, LogFile& logFile)
    : store_(dataFolder), errSink_(err), fileSink_(logFile) {
  store_.AddNoticeSink(&errSink_);
  store_.AddNoticeSink(&fileSink_);
  const QString webhook = settings.Text(keys::kNotifyWebhook).trimmed();
  if (webhook.isEmpty()) return;
  if (!IsUsableWebhook(webhook)) {
    err << "vantuo-cli: notify/webhook is no http or https address; no webhook is sent\n";
    err.flush();
    return;
  }
  webhook_ = std::make_unique<WebhookSink>(webhook, client, store_);
  store_.AddNoticeSink(webhook_.get());
}

// The store is declared first and so destroyed last; unhooking here keeps it from holding pointers
// to sinks already gone.
CliHistory::~CliHistory() {
  if (webhook_) store_.RemoveNoticeSink(webhook_.get());
  store_.RemoveNoticeSink(&fileSink_);
  store_.RemoveNoticeSink(&errSink_);
}

}  // namespace vantuo::cli
