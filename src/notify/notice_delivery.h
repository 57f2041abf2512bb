#pragma once

// Sends each notice through every channel, one after the other on the calling
// thread, with the once-an-hour limit of the failure notices (per event and
// account, kept in the run history so that it holds across the programs
// sharing a data folder); summaries, digests and tests are not limited. A
// channel that fails does not keep the others from their turn. Each outcome
// other than a delivery becomes a line for the log file, naming the channel
// and its reason (never a secret).

#include "history/history_store.h"
#include "notify/notice_channels.h"

#include <QMutex>

#include <functional>

namespace vantuo {

inline constexpr qint64 kFailureNoticeWindowSeconds = 60 * 60;

struct ChannelOutcome {
  QString channel;
  ChannelSendResult result;
};

class NoticeDelivery final : public NoticeSink {
 public:
  // store: where the once-an-hour claims are kept (null: none are, as for
  // tests); report: the lines for the log file.
  NoticeDelivery(NoticeChannels channels, HistoryStore* store, std::function<void(const QString&)> report,
                 bool failureNotices = true);

  // The failure notices (as a sink of the run history) and whatever else is
  // handed in. Never throws.
  void Deliver(const Notice& notice) override;
  // Through every channel, or the one named; no limit applies.
  QVector<ChannelOutcome> SendToAll(const Notice& notice, const QString& only = QString());

  bool empty() const { return channels_.channels.empty(); }

 private:
  NoticeChannels channels_;
  HistoryStore* store_;
  std::function<void(const QString&)> report_;
  bool failureNotices_;
  QMutex lock_;  // one notice at a time through the channels
};

// A test notice through each active channel, or the one named: one line per
// channel, "CHANNEL: ok" or "CHANNEL: " and the reason (also for a channel
// kept out by its settings); a single line saying so when none is configured.
struct ChannelTestReport {
  QStringList lines;
  bool allOk = false;  // some channel was tried and every one took it
};
ChannelTestReport TestNoticeChannels(const Settings& settings, const ClientSettings& client,
                                     const QString& only = QString());
// The same for any notice (no limit applies).
ChannelTestReport SendThroughChannels(const Settings& settings, const ClientSettings& client, const Notice& notice,
                                      const QString& only = QString());

}  // namespace vantuo
