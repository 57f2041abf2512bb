#pragma once

// A notice sent at once through each active channel, or the one named, with
// a line per channel for the user: "CHANNEL: ok" or "CHANNEL: " and the
// reason (also for a channel its settings keep out). What "notify test",
// "notify digest" and the window's 测试通知 show; no queue, no limit.

#include "notify/notice_channels.h"

#include <QStringList>

namespace vantuo {

struct ChannelReport {
  QStringList lines;   // one line saying so when no channel is configured
  bool allOk = false;  // some channel was tried and every one took it
};

ChannelReport SendThroughChannels(const Settings& settings, const ClientSettings& client, const Notice& notice,
                                  const QString& only = QString());
// The test notice through them.
ChannelReport TestNoticeChannels(const Settings& settings, const ClientSettings& client,
                                 const QString& only = QString());

}  // namespace vantuo
