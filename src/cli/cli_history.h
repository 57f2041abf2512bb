#pragma once

// The run history as vantuo-cli keeps it: history.sqlite in the data folder,
// the notices on standard error (one line each), in the log file and through
// the notice channels the settings switch on (notify/<channel>/...), and the
// run summaries through the channels when notify/run_summary is 1.

#include "history/history_store.h"
#include "logs/log_file.h"
#include "notify/daily_digest.h"
#include "notify/notice_delivery.h"
#include "platform/settings.h"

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
  // The host's runs are recorded here, and their summaries sent when asked for.
  void Attach(ConsoleHost& host);
  // The daily digest at notify/digest_time when notify/daily_digest is 1
  // ("run": on this thread's event loop).
  void KeepDailyDigest();

 private:
  void SendSummary(const RunSummary& summary);

  HistoryStore store_;
  ErrNoticeSink errSink_;
  LogFileNotices fileSink_;
  std::unique_ptr<NoticeDelivery> delivery_;
  const bool sendSummaries_;
  const bool sendDigest_;
  const std::optional<QTime> digestTime_;
  std::unique_ptr<DailyDigest> digest_;  // before delivery_ goes
};

}  // namespace vantuo::cli
