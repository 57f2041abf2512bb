#include "notify/channel_report.h"

#include "notify/notices.h"

#include <QDateTime>

namespace vantuo {

ChannelReport SendThroughChannels(const Settings& settings, const ClientSettings& client, const Notice& notice,
                                  const QString& only) {
  NoticeChannels channels = MakeNoticeChannels(settings, client);
  ChannelReport report;
  bool allOk = true;
  for (const ChannelError& error : channels.errors) {
    if (!only.isEmpty() && error.channel != only) continue;
    report.lines.append(error.channel + QStringLiteral(": ") + error.message);
    allOk = false;
  }
  for (const std::unique_ptr<NoticeChannel>& channel : channels.channels) {
    if (!only.isEmpty() && channel->name() != only) continue;
    const ChannelSendResult result = channel->Send(notice);
    const bool ok = result.result == ChannelSend::Delivered;
    report.lines.append(channel->name() + QStringLiteral(": ") + (ok ? QStringLiteral("ok") : result.reason));
    allOk = allOk && ok;
  }
  report.allOk = allOk && !report.lines.isEmpty();
  if (report.lines.isEmpty()) {
    report.lines.append(only.isEmpty() ? QStringLiteral("no notice channel is configured")
                                       : QStringLiteral("the channel ") + only + QStringLiteral(" is not configured"));
  }
  return report;
}

ChannelReport TestNoticeChannels(const Settings& settings, const ClientSettings& client, const QString& only) {
  return SendThroughChannels(settings, client, TestNotice(QDateTime::currentSecsSinceEpoch()), only);
}

}  // namespace vantuo
