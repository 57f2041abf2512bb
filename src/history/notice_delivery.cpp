#include "history/notice_delivery.h"

#include "history/notice_queue.h"

#include <QDateTime>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vantuo {
namespace {

// A row being sent is held this long against the other programs' workers;
// a process that died while sending lets it go then.
constexpr qint64 kSendingLeaseSeconds = 120;
// With the history unusable, the next try this much later.
constexpr qint64 kReopenSeconds = 5;

qint64 Now() { return QDateTime::currentSecsSinceEpoch(); }

QString AboutText(const QString& channel, const Notice& notice) {
  QString text = channel + QLatin1Char(' ') + NoticeEventName(notice.event);
  if (!notice.account.isEmpty()) text += QLatin1Char(' ') + notice.account;
  return text;
}

}  // namespace

class NoticeDelivery::ChannelWorker {
 public:
  ChannelWorker(HistoryStore& store, std::unique_ptr<NoticeChannel> channel, const NoticeDeliveryOptions& options)
      : store_(store),
        channel_(std::move(channel)),
        name_(channel_->name()),
        retrySeconds_(options.retrySeconds),
        logLine_(options.logLine),
        abandon_(options.abandon) {}
  ~ChannelWorker() { Join(); }
  ChannelWorker(const ChannelWorker&) = delete;
  ChannelWorker& operator=(const ChannelWorker&) = delete;

  void Start() { thread_ = std::thread([this] { Loop(); }); }

  void Queue(const Notice& notice) {
    const std::lock_guard lock(mutex_);
    inbox_.push_back(notice);
    wake_.notify_all();
  }

  // Until nothing is due now and nothing waits to be queued, or deadline.
  void WaitIdle(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    idleChanged_.wait_until(lock, deadline, [this] { return ended_ || (idle_ && inbox_.empty()); });
  }

  void RequestStop() {
    const std::lock_guard lock(mutex_);
    stop_ = true;
    wake_.notify_all();
  }

  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  // False when the thread is to end; otherwise the notices to queue are in pending.
  bool WaitForWork(std::deque<Notice>& pending) {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stop_) {
        ended_ = true;
        idleChanged_.notify_all();
        return false;
      }
      if (!inbox_.empty() || dueNow_) break;
      idle_ = true;
      idleChanged_.notify_all();
      if (nextDue_) {
        // Due times are wall-clock times: a wait across a clock change or
        // a sleep of the machine ends when the clock says so.
        const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(*nextDue_));
        wake_.wait_until(lock, at);
        if (std::chrono::system_clock::now() >= at) dueNow_ = true;
      } else {
        wake_.wait(lock);
      }
    }
    idle_ = false;
    dueNow_ = false;
    while (!inbox_.empty()) {
      pending.push_back(inbox_.front());
      inbox_.pop_front();
    }
    return true;
  }

  void WaitUntil(qint64 at) {
    const std::lock_guard lock(mutex_);
    nextDue_ = at;
  }

  void LookAgainAtOnce() {
    const std::lock_guard lock(mutex_);
    dueNow_ = true;
  }

  void Log(const QString& line) {
    if (logLine_) logLine_(line);
  }

  void Loop() {
    std::unique_ptr<HistoryConnection> connection;
    std::deque<Notice> pending;  // not in the queue yet
    while (WaitForWork(pending)) {
      const qint64 now = Now();
      if (!connection) {
        HistoryConnection::OpenResult result = HistoryConnection::OpenResult::Failed;
        connection = store_.Connect(HistoryConnection::Mode::CreateIfMissing, &result);
        if (result != HistoryConnection::OpenResult::Opened) connection.reset();
      }
      if (!connection) {
        WaitUntil(now + kReopenSeconds);
        continue;
      }
      NoticeQueue queue(connection->db());
      while (!pending.empty() && queue.Add(name_, pending.front(), now)) pending.pop_front();
      if (!pending.empty()) {
        connection.reset();
        WaitUntil(now + kReopenSeconds);
        continue;
      }
      if (const std::optional<QueuedNotice> row = queue.TakeDue(name_, now, kSendingLeaseSeconds)) {
        Attempt(queue, *row);
        LookAgainAtOnce();
        continue;
      }
      const std::optional<qint64> next = queue.NextDue(name_);
      // Never sooner than a second: a row that is due but cannot be taken
      // (the file busy) is not looked at in a tight loop.
      if (next) WaitUntil(std::max(*next, now + 1));
      else {
        const std::lock_guard lock(mutex_);
        nextDue_.reset();
      }
    }
  }

  void Attempt(NoticeQueue& queue, const QueuedNotice& row) {
    ChannelSendResult sent;
    try {
      sent = channel_->Send(row.notice);
    } catch (...) {
      sent = {ChannelSend::Failed, QStringLiteral("the channel failed")};
    }
    const qint64 now = Now();
    const QString about = AboutText(name_, row.notice);
    if (sent.result == ChannelSend::Delivered) {
      queue.Delivered(name_, row);
    } else if (abandon_->load()) {
      queue.Release(row);  // cut short by the program ending: the next one sends it
    } else if (sent.result == ChannelSend::Refused) {
      queue.Remove(row);
      Log(QStringLiteral("delivery refused: ") + about + QStringLiteral(": ") + sent.reason);
    } else {
      Log(QStringLiteral("delivery failed: ") + about + QStringLiteral(": ") + sent.reason);
      if (queue.Failed(row, now, retrySeconds_) == RetryOutcome::GivenUp) {
        Log(QStringLiteral("delivery given up after a day: ") + about);
      }
    }
  }

  HistoryStore& store_;
  const std::unique_ptr<NoticeChannel> channel_;
  const QString name_;
  const QVector<int> retrySeconds_;
  const std::function<void(const QString&)> logLine_;
  const std::shared_ptr<std::atomic<bool>> abandon_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idleChanged_;
  std::deque<Notice> inbox_;
  std::optional<qint64> nextDue_;
  bool dueNow_ = true;  // the rows left by earlier programs, at once
  bool idle_ = false;
  bool stop_ = false;
  bool ended_ = false;
  std::thread thread_;
};

NoticeDelivery::NoticeDelivery(HistoryStore& store, std::vector<std::unique_ptr<NoticeChannel>> channels,
                               NoticeDeliveryOptions options)
    : abandon_(options.abandon) {
  for (std::unique_ptr<NoticeChannel>& channel : channels) {
    if (!channel) continue;
    workers_.push_back(std::make_unique<ChannelWorker>(store, std::move(channel), options));
  }
  for (const auto& worker : workers_) worker->Start();
}

NoticeDelivery::~NoticeDelivery() { Stop(); }

void NoticeDelivery::Deliver(const Notice& notice) {
  for (const auto& worker : workers_) worker->Queue(notice);
}

void NoticeDelivery::FinishWithin(int waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (const auto& worker : workers_) worker->WaitIdle(deadline);
  Stop();
}

void NoticeDelivery::Stop() {
  abandon_->store(true);
  for (const auto& worker : workers_) worker->RequestStop();
  for (const auto& worker : workers_) worker->Join();
}

}  // namespace vantuo
