#pragma once

// What vantuo-cli adds to the engine's run history and notices: every notice
// on standard error as well (one line each), the notice channels' problems
// told there once, and a console host's runs recorded in the history with
// their summaries queued when asked for.

#include "engine/engine_services.h"
#include "run/notice.h"

#include <QMutex>
#include <QTextStream>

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

class ConsoleNotices {
 public:
  // engine outlives this object.
  ConsoleNotices(EngineServices& engine, QTextStream& err);
  ~ConsoleNotices();
  ConsoleNotices(const ConsoleNotices&) = delete;
  ConsoleNotices& operator=(const ConsoleNotices&) = delete;

  // The host's runs are recorded in the history, and their summaries queued
  // when asked for.
  void Attach(ConsoleHost& host);

 private:
  EngineServices& engine_;
  ErrNoticeSink errSink_;
};

// How long a one-off command waits for its notices' first attempt, in all.
inline constexpr int kNoticeFinishMs = 2000;

}  // namespace vantuo::cli
