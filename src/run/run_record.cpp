#include "run/run_record.h"

namespace vantuo {

QString RunOutcomeName(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Finished: return QStringLiteral("finished");
    case RunOutcome::Stopped: return QStringLiteral("stopped");
    case RunOutcome::Failed: return QStringLiteral("failed");
  }
  return {};
}

QString TurnOutcomeName(TurnOutcome outcome) {
  switch (outcome) {
    case TurnOutcome::LoginFailed: return QStringLiteral("login-failed");
    case TurnOutcome::Failed: return QStringLiteral("failed");
    case TurnOutcome::Stopped: return QStringLiteral("stopped");
    case TurnOutcome::Unfinished: return QStringLiteral("unfinished");
    case TurnOutcome::Done: return QStringLiteral("ok");
  }
  return {};
}

// Readings of 500, 700 and 650 leave 500 as before and 650 as after; a single reading fills both.
void TurnTally::NoteCash(qint64 cash) {
  if (!cashBefore_) cashBefore_ = cash;
  cashAfter_ = cash;
}

void TurnTally::NoteFailure(const QString& reason) {
  if (failure_.isEmpty()) failure_ = reason.left(kLongestFailureText);
}

void TurnTally::NoteStep(const QString& name, StepOutcome outcome) {
  if (outcome == StepOutcome::Unfinished) {
    if (firstUnfinished_.isEmpty()) firstUnfinished_ = name;
    return;
  }
  if (!stepsDone_.contains(name)) stepsDone_.append(name);
}

}  // namespace vantuo
