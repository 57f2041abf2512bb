#pragma once

// The run history as vantuo-cli keeps it: history.sqlite in the data folder,
// the notices on standard error (one line each), in the log file and to the
// webhook when "notify/webhook" names one.

#include "history/history_store.h"
#include "history/webhook_sink.h"
#include "logs/log_file.h"
#include "platform/settings.h"

#include <QMutex>
#include <QTextStream>

#include <memory>

namespace vantuo::cli {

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

 private:
  HistoryStore store_;
  ErrNoticeSink errSink_;
  LogFileNotices fileSink_;
  std::unique_ptr<WebhookSink> webhook_;
};

}  // namespace vantuo::cli
