#include "cli/cli_history.h"

#include "cli/console_host.h"
#include "notify/notice_channels.h"
#include "notify/notices.h"

#include <QDateTime>
#include <QMutexLocker>

namespace vantuo::cli {

void ErrNoticeSink::Deliver(const Notice& notice) {
  const QMutexLocker lock(&lock_);
  err_ << "vantuo-cli: notice " << NoticeEventName(notice.event) << ": " << NoticeText(notice) << '\n';
  err_.flush();
}

CliHistory::CliHistory(const QString& dataFolder, const Settings& settings, const ClientSettings& client,
                       QTextStream& err, LogFile& logFile)
    : store_(dataFolder),
      errSink_(err),
      fileSink_(logFile),
      sendSummaries_(settings.Number(keys::kNotifyRunSummary) == 1),
      sendDigest_(settings.Number(keys::kNotifyDailyDigest) == 1),
      digestTime_(DigestTime(settings)) {
  store_.AddNoticeSink(&errSink_);
  store_.AddNoticeSink(&fileSink_);
  logFile.AddSecrets(NoticeChannelSecrets(settings));
  NoticeChannels channels = MakeNoticeChannels(settings, client);
  for (const ChannelError& error : channels.errors) {
    err << "vantuo-cli: " << error.message << "; the channel " << error.channel << " sends nothing\n";
    logFile.Note(QStringLiteral("notify ") + error.message);
  }
  if (sendDigest_ && !digestTime_) {
    err << "vantuo-cli: notify/digest_time is no time of day (HH:mm); no daily digest is sent\n";
  }
  err.flush();
  if (channels.channels.empty()) return;
  delivery_ = std::make_unique<NoticeDelivery>(
      std::move(channels), &store_, [&logFile](const QString& line) { logFile.Note(line); },
      settings.Number(keys::kNotifyFailures) == 1);
  store_.AddNoticeSink(delivery_.get());
}

CliHistory::~CliHistory() {
  digest_.reset();
  if (delivery_) store_.RemoveNoticeSink(delivery_.get());
  store_.RemoveNoticeSink(&fileSink_);
  store_.RemoveNoticeSink(&errSink_);
}

void CliHistory::Attach(ConsoleHost& host) {
  host.SetRecorder(&store_);
  if (delivery_ && sendSummaries_) host.SetSummaryListener([this](const RunSummary& summary) { SendSummary(summary); });
}

void CliHistory::KeepDailyDigest() {
  if (delivery_ && sendDigest_ && digestTime_) digest_ = std::make_unique<DailyDigest>(store_, *delivery_, *digestTime_);
}

void CliHistory::SendSummary(const RunSummary& summary) {
  if (!IsCycle(summary.kind)) return;
  delivery_->Deliver(RunSummaryNotice(summary, QDateTime::currentSecsSinceEpoch()));
}

}  // namespace vantuo::cli
