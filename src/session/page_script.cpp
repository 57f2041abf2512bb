#include "session/page_script.h"

#include "session/scraping.h"

#include <QJSEngine>
#include <QJSValue>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantuo {
namespace {

// Interrupts the engine when the time runs out; stops waiting as soon as the
// evaluation is over. Joined on destruction, so it never outlives the engine.
class ScriptWatchdog {
 public:
  ScriptWatchdog(QJSEngine& engine, int timeoutMs)
      : thread_([this, &engine, timeoutMs] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return finished_; })) {
            engine.setInterrupted(true);
          }
        }) {}

  ~ScriptWatchdog() {
    {
      const std::lock_guard lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }

  ScriptWatchdog(const ScriptWatchdog&) = delete;
  ScriptWatchdog& operator=(const ScriptWatchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace

QString EvalPageScript(const QString& code, const QString& expression, int timeoutMs) {
  QJSEngine engine;
  QJSValue value;
  {
    const ScriptWatchdog watchdog(engine, timeoutMs);
    // A thrown value need not be an Error object; the stack trace tells.
    QStringList thrown;
    const QJSValue statement = engine.evaluate(code, QString(), 1, &thrown);
    if (statement.isError() || !thrown.isEmpty() || engine.isInterrupted()) return {};
    value = engine.evaluate(expression, QString(), 1, &thrown);
    if (!thrown.isEmpty()) return {};
  }
  if (engine.isInterrupted() || value.isError() || value.isUndefined() || value.isNull()) return {};
  return value.toString();
}

AccToken ComputeAccToken(const QString& page, const QString& endMarker, int timeoutMs) {
  const QString block = ExtractBlockContaining(page, QStringLiteral("var  g"), endMarker,
                                               QStringLiteral("function  acc()"));
  if (block.isEmpty()) return {};
  return {true, EvalPageScript(block + QStringLiteral("acc=acc();"), QStringLiteral("acc"), timeoutMs)};
}

}  // namespace vantuo
