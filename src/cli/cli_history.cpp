#include "cli/cli_history.h"

#include "history/webhook_channel.h"

#include <QMutexLocker>

namespace vantuo::cli {

void ErrNoticeSink::Deliver(const Notice& notice) {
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
  if (!webhook.isEmpty() && !IsUsableWebhook(webhook)) {
    err << "vantuo-cli: notify/webhook is no http or https address; no webhook is sent\n";
    err.flush();
  }
  NoticeDeliveryOptions options;
  options.retrySeconds = NoticeRetryIntervals(settings);
  options.logLine = [&logFile](const QString& line) { logFile.NoticeNote(line); };
  ClientSettings channelClient = client;
  channelClient.abandon = options.abandon;
  std::vector<std::unique_ptr<NoticeChannel>> channels;
  if (IsUsableWebhook(webhook)) channels.push_back(WebhookChannelFrom(settings, channelClient));
  delivery_ = std::make_unique<NoticeDelivery>(store_, std::move(channels), std::move(options));
  store_.AddNoticeSink(delivery_.get());
}

CliHistory::~CliHistory() {
  store_.RemoveNoticeSink(delivery_.get());
  delivery_->Stop();
  store_.RemoveNoticeSink(&fileSink_);
  store_.RemoveNoticeSink(&errSink_);
}

}  // namespace vantuo::cli
