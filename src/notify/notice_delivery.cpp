/*
 * Carries notices to the channels in two ways: Deliver works unattended, limits failure notices
 * and swallows exceptions, while SendToAll reports each outcome to its caller and knows no limit.
 * Deliver ends in SendToAll, which holds the lock for the whole round. SendThroughChannels makes a
 * fresh set of channels for one notice and joins their settings errors and outcomes into one
 * report.
 */
#include "notify/notice_delivery.h"

#include "notify/notices.h"

#include <QDateTime>
#include <QMutexLocker>

namespace vantuo {

NoticeDelivery::NoticeDelivery(NoticeChannels channels, HistoryStore* store, std::function<void(const QString&)> report,
                               bool failureNotices)
    : channels_(std::move(channels)), store_(store), report_(std::move(report)), failureNotices_(failureNotices) {}

void NoticeDelivery::Deliver(const Notice& notice) {
  // Whatever the store, a channel or the report function throws ends here, so a notice cannot
  // break the work that raised it.
  try {
    if (channels_.channels.empty()) return;
    if (IsFailureNotice(notice.event)) {
      if (!failureNotices_) return;
      // The claim is taken before the sending and is not given back, so a failed sending uses up
      // the window as well. Without a store there is no limit.
      if (store_ && !store_->ClaimWebhook(notice, kFailureNoticeWindowSeconds)) return;
    }
    SendToAll(notice);
  } catch (...) {
  }
}

QVector<ChannelOutcome> NoticeDelivery::SendToAll(const Notice& notice, const QString& only) {
  // Held while the channels send and while report_ runs. The mutex is not recursive, so report_
  // must not lead back into this method.
  const QMutexLocker lock(&lock_);
  QVector<ChannelOutcome> outcomes;
  for (const std::unique_ptr<NoticeChannel>& channel : channels_.channels) {
    if (!only.isEmpty() && channel->name() != only) continue;
    const ChannelSendResult result = channel->Send(notice);
    outcomes.append({channel->name(), result});
    if (result.result != ChannelSend::Delivered && report_) {
      report_(QStringLiteral("notify %1: %2 not sent: %3").arg(channel->name(), NoticeEventName(notice.event), result.reason));
    }
  }
  return outcomes;
}

ChannelTestReport TestNoticeChannels(const Settings& settings, const ClientSettings& client, const QString& only) {
  return SendThroughChannels(settings, client, TestNotice(QDateTime::currentSecsSinceEpoch()), only);
}

ChannelTestReport SendThroughChannels(const Settings& settings, const ClientSettings& client, const Notice& notice,
                                      const QString& only) {
  NoticeChannels channels = MakeNoticeChannels(settings, client);
  ChannelTestReport report;
  bool allOk = true;
  for (const ChannelError& error : channels.errors) {
    if (!only.isEmpty() && error.channel != only) continue;
    report.lines.append(error.channel + QStringLiteral(": ") + error.message);
    allOk = false;
  }
  NoticeDelivery delivery(std::move(channels), nullptr, nullptr);
  for (const ChannelOutcome& outcome : delivery.SendToAll(notice, only)) {
    const bool ok = outcome.result.result == ChannelSend::Delivered;
    report.lines.append(outcome.channel + QStringLiteral(": ") + (ok ? QStringLiteral("ok") : outcome.result.reason));
    allOk = allOk && ok;
  }
  // Decided before the placeholder line is added below: with nothing tried allOk is still true,
  // and only the empty list tells that apart from success.
  report.allOk = allOk && !report.lines.isEmpty();
  if (report.lines.isEmpty()) {
    report.lines.append(only.isEmpty() ? QStringLiteral("no notice channel is configured")
                                       : QStringLiteral("the channel ") + only + QStringLiteral(" is not configured"));
  }
  return report;
}

}  // namespace vantuo
