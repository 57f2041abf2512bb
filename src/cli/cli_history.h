#pragma once

// The run history as vantuo-cli keeps it: history.sqlite in the data folder,
// the notices on standard error (one line each), in the log file and queued
// for the notice channels the settings switch on (notify/<channel>/..., and
// notify/webhook as the generic one), which the delivery worker sends off the
// runs' way; the run summaries and the daily digest go through that queue
// too when asked for.

#include "history/history_store.h"
#include "history/notice_delivery.h"
#include "logs/log_file.h"
#include "notify/daily_digest.h"
#include "platform/settings.h"
#include "session/client_settings.h"

#include <QMutex>
#include <QTextStream>

#include <memory>

namespace vantuo::cli {

class ConsoleHost;

// "vantuo-cli: notice EVENT: TEXT" on err, whichever thread the notice comes from.
class ErrNoticeSink final : public NoticeSink {
 public:
  explicit ErrNoticeSink(QTextStream& err) : err_(err) {}
  void Deliver(const Notice& notice) override;

 private:
  QMutex lock_;
  QTextStream& err_;
};

class CliHistory {
 public:
  CliHistory(const QString& dataFolder, const Settings& settings, const ClientSettings& client, QTextStream& err,
             LogFile& logFile);
  ~CliHistory();
  CliHistory(const CliHistory&) = delete;
  CliHistory& operator=(const CliHistory&) = delete;

  HistoryStore& store() { return store_; }
  // The host's runs are recorded here, and their summaries queued when asked for.
  void Attach(ConsoleHost& host);
  // The daily digest at notify/digest_time when notify/daily_digest is 1
  // ("run": on this thread's event loop).
  void KeepDailyDigest();
  // A one-off command's end: a first attempt at the notices due, at most
  // waitMs in all; the rest stay queued for the next command on the folder.
  void FinishNotices(int waitMs) { delivery_->FinishWithin(waitMs); }
  // The service's end: sends under way are abandoned, their notices stay queued.
  void StopNotices() { delivery_->Stop(); }

 private:
  HistoryStore store_;
  ErrNoticeSink errSink_;
  LogFileNotices fileSink_;
  std::unique_ptr<NoticeDelivery> delivery_;
  const bool sendFailures_;
  const bool sendSummaries_;
  const bool sendDigest_;
  const std::optional<QTime> digestTime_;
  std::unique_ptr<DailyDigest> digest_;  // goes before delivery_
};

// How long a one-off command waits for its notices' first attempt, in all.
inline constexpr int kNoticeFinishMs = 2000;

}  // namespace vantuo::cli
