#include "cli/cli_history.h"

#include "cli/console_host.h"
#include "notify/notice_channels.h"
#include "notify/notices.h"

#include <QDateTime>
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
    : store_(dataFolder),
      errSink_(err),
      fileSink_(logFile),
      sendFailures_(settings.Number(keys::kNotifyFailures) == 1),
      sendSummaries_(settings.Number(keys::kNotifyRunSummary) == 1),
      sendDigest_(settings.Number(keys::kNotifyDailyDigest) == 1),
      digestTime_(DigestTime(settings)) {
  store_.AddNoticeSink(&errSink_);
  store_.AddNoticeSink(&fileSink_);
  logFile.AddSecrets(NoticeChannelSecrets(settings));
  NoticeDeliveryOptions options;
  options.retrySeconds = NoticeRetryIntervals(settings);
  options.logLine = [&logFile](const QString& line) { logFile.NoticeNote(line); };
  ClientSettings channelClient = client;
  channelClient.abandon = options.abandon;
  NoticeChannels channels = MakeNoticeChannels(settings, channelClient);
  for (const ChannelError& error : channels.errors) {
    err << "vantuo-cli: " << error.message << "; the channel " << error.channel << " sends nothing\n";
    logFile.NoticeNote(error.message + QStringLiteral("; the channel ") + error.channel + QStringLiteral(" sends nothing"));
  }
  if (sendDigest_ && !digestTime_) {
    err << "vantuo-cli: notify/digest_time is no time of day (HH:mm); no daily digest is sent\n";
  }
  err.flush();
  delivery_ = std::make_unique<NoticeDelivery>(store_, std::move(channels.channels), std::move(options));
  if (sendFailures_) store_.AddNoticeSink(delivery_.get());
}

CliHistory::~CliHistory() {
  digest_.reset();
  if (sendFailures_) store_.RemoveNoticeSink(delivery_.get());
  delivery_->Stop();
  store_.RemoveNoticeSink(&fileSink_);
  store_.RemoveNoticeSink(&errSink_);
}

void CliHistory::Attach(ConsoleHost& host) {
  host.SetRecorder(&store_);
  if (!sendSummaries_ || delivery_->channelCount() == 0) return;
  host.SetSummaryListener([this](const RunSummary& summary) {
    if (IsCycle(summary.kind)) delivery_->Deliver(RunSummaryNotice(summary, QDateTime::currentSecsSinceEpoch()));
  });
}

void CliHistory::KeepDailyDigest() {
  if (sendDigest_ && digestTime_ && delivery_->channelCount() > 0) {
    digest_ = std::make_unique<DailyDigest>(store_, *delivery_, *digestTime_);
  }
}

}  // namespace vantuo::cli
