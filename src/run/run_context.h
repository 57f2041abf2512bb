#pragma once

#include "platform/settings.h"
#include "run/clock.h"
#include "run/run_host.h"
#include "run/stop_signal.h"

#include <atomic>
#include <functional>
#include <optional>

namespace vantuo {

// What a run works with besides its session: the host it reports to, the clock,
// the settings, and the pause scale (0 makes every pause instant).
class RunContext {
 public:
  RunContext(RunHost& host, Clock& clock, const Settings& settings, double pauseScale = 1.0)
      : host_(host), clock_(clock), settings_(settings), pauseScale_(pauseScale) {}

  RunHost& host() const { return host_; }
  Clock& clock() const { return clock_; }
  const Settings& settings() const { return settings_; }

  // Every pause of the game logic goes through here. A stop request ends a
  // pause under way, and later pauses return at once.
  void Pause(int ms);
  // Sees every pause as the game logic asked for it (before scaling).
  void SetPauseObserver(std::function<void(int)> observer) { pauseObserver_ = std::move(observer); }

  // Asked from another thread (the owner of a run that must end soon): the run
  // leaves at its next check and every later pause is skipped.
  void RequestStop() { stop_.Request(); }
  bool StopRequested() const { return stop_.Requested(); }

  // A step that knows what the account gained in the game's money (the
  // profit of its cash lines) adds it here, for the run's summary.
  void NoteMoneyGained(qint64 amount) const {
    moneyGained_.fetch_add(amount);
    moneyKnown_.store(true);
  }
  std::optional<qint64> MoneyGained() const {
    return moneyKnown_.load() ? std::optional<qint64>(moneyGained_.load()) : std::nullopt;
  }

  // "[hh:nn:ss]" of now.
  QString Stamp() const { return LogStamp(clock_.LocalTime()); }
  // A stamped line.
  void Log(const QString& text, int channel, LogColor color) const {
    host_.AppendLog(Stamp() + text, channel, color);
  }

 private:
  RunHost& host_;
  Clock& clock_;
  const Settings& settings_;
  double pauseScale_;
  std::function<void(int)> pauseObserver_;
  StopSignal stop_;
  mutable std::atomic<qint64> moneyGained_{0};
  mutable std::atomic<bool> moneyKnown_{false};
};

}  // namespace vantuo
