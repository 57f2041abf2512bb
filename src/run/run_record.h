#pragma once

// What the run frame records of a run and of each account turn in it, and
// the interface a store of run history implements. The frame fills the
// records; the games add what only they read (cash, money gained, a failure)
// through the turn's tally. Nothing here ever holds a password.

#include "run/run_kind.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace vantuo {

enum class RunOutcome {
  Finished,  // got to its end
  Stopped,   // a stop request ended it early
  Failed,    // a failure escaped a step
};

// How an account's turn went, worst first.
enum class TurnOutcome {
  LoginFailed,
  Failed,      // a failure escaped a step, or a game noted one
  Stopped,     // a stop request came during the turn
  Unfinished,  // a step was left for the second pass
  Done,
};

// Stable lower-case names: "finished", "stopped", "failed"; "login-failed",
// "failed", "stopped", "unfinished", "ok".
QString RunOutcomeName(RunOutcome outcome);
QString TurnOutcomeName(TurnOutcome outcome);

// What the steps of one account's turn tell while they are played.
class TurnTally {
 public:
  // Every cash reading the game shows: the first is the cash before the
  // turn, the latest the cash after it.
  void NoteCash(qint64 cash);
  // A profit line of the game.
  void NoteGain(qint64 profit) {
    gained_ += profit;
    gainNoted_ = true;
  }
  // A failure as a short text; the first one is kept.
  void NoteFailure(const QString& reason);
  void NoteStep(const QString& slot, StepOutcome outcome);

  std::optional<qint64> cashBefore() const { return cashBefore_; }
  std::optional<qint64> cashAfter() const { return cashAfter_; }
  qint64 gained() const { return gained_; }
  // True once a profit line was noted: the gain is known, even when 0.
  bool gainNoted() const { return gainNoted_; }
  const QString& failure() const { return failure_; }
  // The names of the slots whose steps were done, each once, in play order.
  const QStringList& stepsDone() const { return stepsDone_; }
  bool anyUnfinished() const { return !firstUnfinished_.isEmpty(); }
  const QString& firstUnfinished() const { return firstUnfinished_; }

 private:
  std::optional<qint64> cashBefore_;
  std::optional<qint64> cashAfter_;
  qint64 gained_ = 0;
  bool gainNoted_ = false;
  QString failure_;
  QStringList stepsDone_;
  QString firstUnfinished_;
};

// The longest failure text kept.
inline constexpr qsizetype kLongestFailureText = 80;

struct TurnRecord {
  RunKind kind = RunKind::Parking;
  QString email;
  bool secondPass = false;
  qint64 startedAt = 0;  // Unix seconds, the run's clock
  qint64 endedAt = 0;
  bool loggedIn = false;
  QStringList steps;  // slot names of the steps done
  std::optional<qint64> cashBefore;
  std::optional<qint64> cashAfter;
  qint64 gained = 0;
  int requests = 0;  // requests sent to the site during the turn, log-in and log-out included
  TurnOutcome outcome = TurnOutcome::Done;
  QString failure;  // the first failure, short; empty when none
};

// One run as a history store keeps it. Used on the run's thread only, and
// destroyed there. Neither call throws, and neither lets a failure to write
// reach the run: what could not be written is tried again on the next call.
class RunRecording {
 public:
  virtual ~RunRecording() = default;
  virtual void Turn(const TurnRecord& turn) = 0;
  virtual void End(RunOutcome outcome, qint64 endedAt) = 0;
};

// Where the runs' history goes. BeginRun is called on the run's thread when
// a run begins; it may return null (nothing is recorded) and never throws.
class RunRecorder {
 public:
  virtual ~RunRecorder() = default;
  virtual std::unique_ptr<RunRecording> BeginRun(RunKind kind, qint64 startedAt) = 0;
};

}  // namespace vantuo
