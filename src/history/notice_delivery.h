#pragma once

// The delivery worker of the notices: a NoticeSink that only puts a notice
// in the queue of each channel and returns, so that no run ever waits for a
// receiver, and one thread per channel that takes the channel's rows from the
// queue in history.sqlite and sends them (a failing or stalled channel holds
// no other). Failed attempts are tried again after notify/retry_s and given
// up after a day; every failed attempt, refusal and give-up is one line for
// the log file, without the address or any secret. Stop() ends every thread
// within a fraction of a second whatever the receivers do: the sends under
// way are abandoned and their rows stay queued for the next program on the
// data folder. The channels are handed in by the composition.

#include "history/history_store.h"
#include "run/notice.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace vantuo {

struct NoticeDeliveryOptions {
  QVector<int> retrySeconds;  // notify/retry_s; empty: a minute each time
  // One line for the log file ("delivery failed: ..."); called on a worker's thread.
  std::function<void(const QString&)> logLine;
  // Set when the delivery stops; the channels' HTTP clients carry it
  // (ClientSettings::abandon), so a send under way ends at once.
  std::shared_ptr<std::atomic<bool>> abandon = std::make_shared<std::atomic<bool>>(false);
};

class NoticeDelivery final : public NoticeSink {
 public:
  // The threads start at once; store outlives this object.
  NoticeDelivery(HistoryStore& store, std::vector<std::unique_ptr<NoticeChannel>> channels,
                 NoticeDeliveryOptions options);
  ~NoticeDelivery() override;  // Stop()
  NoticeDelivery(const NoticeDelivery&) = delete;
  NoticeDelivery& operator=(const NoticeDelivery&) = delete;

  // Queues the notice for every channel; returns at once, on any thread.
  void Deliver(const Notice& notice) override;

  // A one-off command's end: waits until every channel has made its attempt
  // at the notices due now, at most waitMs in all, then Stop().
  void FinishWithin(int waitMs);
  // Ends every thread; idempotent.
  void Stop();

  qsizetype channelCount() const { return workers_.size(); }

 private:
  class ChannelWorker;
  std::vector<std::unique_ptr<ChannelWorker>> workers_;
  std::shared_ptr<std::atomic<bool>> abandon_;
};

}  // namespace vantuo
