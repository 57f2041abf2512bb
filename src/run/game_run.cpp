#include "run/game_run.h"

#include "run/account_turn.h"
#include "services/usage_counter.h"

#include <QSet>

#include <chrono>

namespace vantuo {
namespace {

QString SlotOfManualAction(ManualAction action) {
  switch (action) {
    case ManualAction::Park: return QStringLiteral("park");
    case ManualAction::Ticket: return QStringLiteral("ticket");
    case ManualAction::Report: return QStringLiteral("report");
  }
  return QStringLiteral("park");
}

// How a turn went, from the log-in, what escaped, a stop and what the steps told.
TurnOutcome OutcomeOf(bool loggedIn, bool threw, bool stopped, const TurnTally& tally) {
  // The first match wins: a turn that threw while a stop was requested is Failed, not Stopped, and
  // a stopped turn with unfinished steps is Stopped.
  if (!loggedIn) return TurnOutcome::LoginFailed;
  if (threw) return TurnOutcome::Failed;
  if (stopped) return TurnOutcome::Stopped;
  if (tally.anyUnfinished()) return TurnOutcome::Unfinished;
  return tally.failure().isEmpty() ? TurnOutcome::Done : TurnOutcome::Failed;
}

QString FailureOf(TurnOutcome outcome, const TurnTally& tally) {
  switch (outcome) {
    case TurnOutcome::LoginFailed: return QStringLiteral("登录失败");
    case TurnOutcome::Failed:
      // The text a step noted is preferred; the fixed words fill in when there is none.
      return tally.failure().isEmpty() ? QStringLiteral("出错") : tally.failure();
    case TurnOutcome::Stopped:
      return tally.failure().isEmpty() ? QStringLiteral("已停止") : tally.failure();
    case TurnOutcome::Unfinished:
      return tally.failure().isEmpty() ? QStringLiteral("未完成:") + tally.firstUnfinished() : tally.failure();
    case TurnOutcome::Done: return {};
  }
  return {};
}

// The accounts and steps of one run; counts them in the run's summary.
class CycleRunner {
 public:
  CycleRunner(RunKind kind, RunContext& context, const ClientSettings& client, const GameRegistry& games,
              const AccountList& accounts, RunRecording* recording, RunSummary& summary)
      : kind_(kind),
        context_(context),
        host_(context.host()),
        session_(client),
        games_(games),
        accounts_(accounts),
        recording_(recording),
        unfinished_(accounts.count()),
        summary_(summary) {}
  // Runs also while an exception unwinds, so the request count reaches the summary of a failed run
  // too. The summary must outlive this object.
  ~CycleRunner() { summary_.requestsSent = session_.RequestsSent(); }
  CycleRunner(const CycleRunner&) = delete;
  CycleRunner& operator=(const CycleRunner&) = delete;

  // True when the run ought to arm its next run once it has ended.
  bool Run() {
    const RunOptions options = host_.Options();
    if (kind_ == RunKind::Parking && options.runMode == RunMode::Manual) {
      RunManual(options);
      return false;
    }
    MainPass();
    SecondPass();
    return IsCycle(kind_);
  }

 private:
  void MainPass() {
    const QVector<const StepSpec*> steps = games_.Steps(kind_);
    int served = 0;
    for (qsizetype j = 0; j < accounts_.count() && !context_.StopRequested(); ++j) {
      // Ticks are read afresh for each account, so one unticked while an earlier account plays is
      // still skipped.
      if (!RunOptions::Ticked(AccountTicksOf(kind_, host_.Options()), static_cast<int>(j))) continue;
      AccountPlay play = PlayOf(j, served, false);
      for (const TurnHook* hook : games_.TurnHooks(kind_)) hook->beforeTurn(play);
      Turn(play, [&] {
        for (const StepSpec* step : steps) {
          // Leaves only the steps; AccountTurn still logs out afterwards.
          if (context_.StopRequested()) break;
          if (!step->play || !step->wanted(host_.Options(), play)) continue;
          // Kept by the step's address, which SecondPass looks up in a fresh Steps list; the
          // registry must therefore not change during the run.
          if (PlayStep(*step, play) == StepOutcome::Unfinished) unfinished_[j].insert(step);
        }
      });
      ++served;
      ++summary_.accountsServed;
    }
  }

  // The accounts whose step was left unfinished, whatever their tick is now,
  // for the steps still wanted.
  void SecondPass() {
    int served = 0;
    for (qsizetype j = 0; j < accounts_.count() && !context_.StopRequested(); ++j) {
      // Accounts whose log-in failed are passed over here too, since no step of theirs ran.
      if (unfinished_.at(j).isEmpty()) continue;
      AccountPlay play = PlayOf(j, served, true);
      QVector<const StepSpec*> again;
      for (const StepSpec* step : games_.Steps(kind_)) {
        // wanted is asked again because the options may have changed since the first pass.
        if (unfinished_.at(j).contains(step) && step->wanted(host_.Options(), play)) again.append(step);
      }
      if (again.isEmpty()) continue;
      Turn(play, [&] {
        for (const StepSpec* step : again) {
          if (context_.StopRequested()) break;
          // The outcome is dropped: a step left unfinished twice gets no third try in this run.
          PlayStep(*step, play);
        }
      });
      ++served;
    }
  }

  void RunManual(const RunOptions& options) {
    const QString& email = options.manual.email;
    const QString& password = options.manual.password;
    if (email.isEmpty() || password.isEmpty()) {
      context_.Log(QStringLiteral("请输入Email和密码！"), PaneOf(kind_), kRed);
      return;
    }
    AccountPlay play{session_, context_, kind_, email, password};
    ++summary_.accountsServed;
    Turn(play, [&] {
      for (const StepSpec* step : games_.StepsIn(kind_, SlotOfManualAction(options.manual.action))) {
        if (step->play) PlayStep(*step, play);
      }
    });
  }

  AccountPlay PlayOf(qsizetype j, int served, bool secondPass) {
    // value gives an empty password where the password list is shorter than the e-mail list.
    return AccountPlay{session_,       context_, kind_, accounts_.emails.at(j), accounts_.passwords.value(j), j,
                       served,         secondPass};
  }

  StepOutcome PlayStep(const StepSpec& step, AccountPlay& play) {
    if (!step.app.isEmpty()) EnterApp(step.app);
    const StepOutcome outcome = step.play(play);
    if (play.tally) play.tally->NoteStep(step.slot, outcome);
    return outcome;
  }

  // The account's turn; the kind's home game is entered (installed when
  // missing) before its steps. Recorded when it is over, also when a failure
  // escapes it.
  template <typename Steps>
  void Turn(AccountPlay& play, Steps&& steps) {
    TurnTally tally;
    // The tally lives in this call, so play.tally must not be read once Turn has returned.
    play.tally = &tally;
    TurnRecord record;
    record.kind = kind_;
    record.email = play.email;
    record.secondPass = play.secondPass;
    record.startedAt = context_.clock().UnixSeconds();
    // The session counts over the whole run; the difference gives the turn's share, such as 150 -
    // 120 = 30 requests.
    const qint64 requestsBefore = session_.RequestsSent();
    bool loggedIn = false;
    try {
      AccountTurn(context_, session_, PaneOf(kind_), play.email, play.password, [&] {
        // Set inside the callback because AccountTurn's return value is lost when a step throws.
        loggedIn = true;
        EnterApp(HomeGameOf(kind_));
        steps();
      });
    } catch (...) {
      Summarise(tally, loggedIn);
      Record(record, tally, loggedIn, true, requestsBefore);
      // Rethrown once the turn is booked, so no further account is played; Framed catches it.
      throw;
    }
    Summarise(tally, loggedIn);
    Record(record, tally, loggedIn, false, requestsBefore);
  }

  // The turn's figures in the run's summary; a failure escaping the turn ends
  // the run, whose summary then holds the turns before it.
  void Summarise(const TurnTally& tally, bool loggedIn) {
    if (!loggedIn) ++summary_.loginsFailed;
    // moneyGained stays absent until a turn notes a gain: gains of 300 and 200 make 500, while a
    // run with none noted has no figure rather than 0.
    if (tally.gainNoted()) summary_.moneyGained = summary_.moneyGained.value_or(0) + tally.gained();
  }

  void Record(TurnRecord& record, const TurnTally& tally, bool loggedIn, bool threw, qint64 requestsBefore) {
    if (!recording_) return;
    try {
      record.endedAt = context_.clock().UnixSeconds();
      record.loggedIn = loggedIn;
      record.steps = tally.stepsDone();
      record.cashBefore = tally.cashBefore();
      record.cashAfter = tally.cashAfter();
      record.gained = tally.gained();
      record.requests = static_cast<int>(session_.RequestsSent() - requestsBefore);
      record.outcome = OutcomeOf(loggedIn, threw, context_.StopRequested(), tally);
      record.failure = FailureOf(record.outcome, tally);
      recording_->Turn(record);
    } catch (...) {  // the history never stands in the run's way
    }
  }

  void EnterApp(const QString& id) {
    if (id.isEmpty() || !host_.Options().autoInstallApps) return;
    if (const std::optional<AppEntry> app = games_.App(id)) session_.EnterApp(*app);
  }

  const RunKind kind_;
  RunContext& context_;
  RunHost& host_;
  SiteSession session_;
  const GameRegistry& games_;
  const AccountList& accounts_;
  RunRecording* const recording_;
  QVector<QSet<const StepSpec*>> unfinished_;
  RunSummary& summary_;
};

std::unique_ptr<RunRecording> BeginRecording(RunKind kind, RunContext& context) {
  try {
    RunRecorder* recorder = context.host().Recorder();
    // A host without a recorder and a recorder that throws both give null, and the run goes on
    // unrecorded.
    return recorder ? recorder->BeginRun(kind, context.clock().UnixSeconds()) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

void EndRecording(std::unique_ptr<RunRecording>& recording, RunOutcome outcome, RunContext& context) {
  try {
    if (recording) recording->End(outcome, context.clock().UnixSeconds());
    // Releases the recording before the host is told of the end. When End throws, this is skipped
    // and the recording goes when Framed returns.
    recording.reset();
  } catch (...) {
  }
}

// ending sees the outcome once the run is recorded, just before the host's
// RunEnded.
template <typename Body, typename Ending>
RunOutcome Framed(RunKind kind, RunContext& context, const GameRegistry& games, Body&& body, Ending&& ending) {
  RunHost& host = context.host();
  // Starts as Failed, so an exception leaves it so; only a body that returned can change it.
  RunOutcome outcome = RunOutcome::Failed;
  std::unique_ptr<RunRecording> recording;
  try {
    host.RunBegan(kind);
    recording = BeginRecording(kind, context);
    for (const RunHook* hook : games.RunHooks(kind)) {
      if (hook->began) hook->began(context);
    }
    body(recording.get());
    outcome = context.StopRequested() ? RunOutcome::Stopped : RunOutcome::Finished;
  } catch (...) {
    // A failure that escaped a step ends the run quietly; the hooks below still
    // give the controls back.
  }
  // Called even when began was not reached, so ended must cope with that. Each call has its own
  // try, so one failing hook does not hold back the next.
  for (const RunHook* hook : games.RunHooks(kind)) {
    try {
      if (hook->ended) hook->ended(context);
    } catch (...) {
    }
  }
  // Recorded before the host hears of the end, so that what it shows then
  // holds this run.
  EndRecording(recording, outcome, context);
  // Guarded separately so that RunEnded still comes when ending throws.
  try {
    ending(outcome);
  } catch (...) {
  }
  try {
    host.RunEnded(kind);
  } catch (...) {
  }
  return outcome;
}

}  // namespace

QVector<bool> AccountTicksOf(RunKind kind, const RunOptions& options) { return options.Of(kind).accounts; }

RunOutcome RunCycle(RunKind kind, RunContext& context, const ClientSettings& client, const GameRegistry& games,
                    const AccountList& accounts) {
  using SteadyClock = std::chrono::steady_clock;
  // Steady time, so a change of the system clock during the run does not distort durationMs.
  const SteadyClock::time_point started = SteadyClock::now();
  RunSummary summary;
  summary.kind = kind;
  const auto body = [&](RunRecording* recording) {
    const bool arm = CycleRunner(kind, context, client, games, accounts, recording, summary).Run();
    if (context.StopRequested()) return;
    if (arm) context.host().ArmCycle(kind);
    CountUsage(context.settings(), client);
  };
  return Framed(kind, context, games, body, [&](RunOutcome outcome) {
    summary.outcome = outcome;
    summary.durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - started).count();
    context.host().RunSummarised(summary);
  });
}

RunOutcome RunJob(RunKind kind, RunContext& context, const GameRegistry& games, const JobRequest& request) {
  return Framed(
      kind, context, games, [&](RunRecording*) {
        if (const JobSpec* job = games.Job(kind)) job->run(context, request);
      },
      [](RunOutcome) {});
}

}  // namespace vantuo
