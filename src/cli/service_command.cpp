#include "cli/service_command.h"

#include "cli/console_notices.h"
#include "cli/cycle_service.h"
#include "cli/run_arguments.h"
#include "cli/stop_signals.h"
#include "logs/log_file.h"
#include "schedule/qt_scheduler_timer.h"
#include "schedule/scaled_scheduler_timer.h"
#include "session/site_session.h"

#include <QEventLoop>
#include <QTimer>

#include <cmath>

namespace vantuo::cli {
namespace {

constexpr int kFileError = 1;
constexpr int kSiteDown = 3;

int Usage(QTextStream& err, const QString& message) {
  return CommandUsageError(err, QStringLiteral("run"), message);
}

// An unticked loop reads "parking off" even with --once; otherwise the text is "parking once" or,
// for 4 hours, "parking every 4 h".
QString CycleText(const QString& name, bool loop, int hours, bool once) {
  if (!loop) return name + QStringLiteral(" off");
  return once ? name + QStringLiteral(" once") : name + QStringLiteral(" every %1 h").arg(hours);
}

QString StartLine(const RunSettings& saved, const RunRequest& request) {
  // The loop boxes and hours only: no option list is read.
  const RunOptions options = ServiceRunOptions(GameRegistry{}, saved, 0);
  const CycleOptions parking = options.Of(RunKind::Parking);
  const CycleOptions house = options.Of(RunKind::House);
  QString line = QStringLiteral("started: ") +
                 CycleText(QStringLiteral("parking"), parking.loop, parking.loopHours, request.once) +
                 QStringLiteral(", ") + CycleText(QStringLiteral("house"), house.loop, house.loopHours, request.once);
  if (request.cycleScale != 1.0) line += QStringLiteral(", cycle waits x %1").arg(request.cycleScale);
  return line;
}

}  // namespace

QString RunUsage() { return QStringLiteral("usage: vantuo-cli run [--once] [--cycle-scale F]"); }

// Walks the words itself because --once takes no value, while ParseOptionValues expects one after
// each option. After an error request may be partly filled.
std::optional<QString> ParseRunRequest(const QStringList& arguments, RunRequest& request) {
  // request.once can serve as its own mark for a repeated option; a scale value cannot show
  // whether it was given.
  bool scaleGiven = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& word = arguments.at(i);
    if (word == QLatin1String("--once")) {
      if (request.once) return QStringLiteral("--once given twice");
      request.once = true;
    } else if (word == QLatin1String("--cycle-scale")) {
      if (scaleGiven) return QStringLiteral("--cycle-scale given twice");
      if (i + 1 >= arguments.size()) return QStringLiteral("--cycle-scale needs a value");
      bool ok = false;
      request.cycleScale = arguments.at(++i).toDouble(&ok);
      // NaN compares false with both bounds, so only the isfinite test stops it.
      if (!ok || !std::isfinite(request.cycleScale) || request.cycleScale <= 0 ||
          request.cycleScale > kLargestCycleScale) {
        return QStringLiteral("--cycle-scale takes a number above 0, up to 1000");
      }
      scaleGiven = true;
    } else if (word.startsWith(QLatin1String("--"))) {
      return QStringLiteral("unknown option ") + word;
    } else {
      return QStringLiteral("unexpected argument");  // never echoed: it may be a misplaced secret
    }
  }
  return std::nullopt;
}

int RunCyclesCommand(const QStringList& words, const ServiceSetup& setup) {
  RunRequest request;
  if (const std::optional<QString> error = ParseRunRequest(words.mid(1), request)) {
    return Usage(setup.err, *error);
  }
  if (!SiteRootIsSet(ReadClientSettings(setup.settings).siteRoot, setup.err)) return kUsageError;
  {
    AccountStore accounts(StorageLocation::InFolder(setup.engine.dataFolder, setup.settings));
    if (accounts.Load() == StorageResult::Failed) {
      setup.err << "vantuo-cli: the account list cannot be read\n";
      return kFileError;
    }
  }

  ConsoleHost host(setup.out, setup.logFormat, &setup.logFile);
  EngineServices engine(setup.engine, setup.settings, setup.logFile);
  ConsoleNotices notices(engine, setup.err);
  notices.Attach(host);
  engine.KeepDailyDigest();
  SystemClock clock;
  ScaledSchedulerTimer second(request.cycleScale);
  ScaledSchedulerTimer parking(request.cycleScale);
  QtSchedulerTimer startup;  // the site check every 10 s is no cycle wait
  CycleService service(host, clock, clock, setup.settings,
                       {engine.games(), engine.dataFolder(), engine.Client(), setup.pauseScale, request.once,
                        [&engine](const Notice& notice) { engine.history().Deliver(notice); },
                        request.cycleScale == 1.0 ? &engine.history() : nullptr},
                       {second, parking, startup});
  if (!service.Prepare()) {
    setup.err << "vantuo-cli: run: no loop box is ticked in the saved run settings (settings set-parking, "
                 "settings set-house)\n";
    return kRan;
  }

  QEventLoop loop;
  QObject owner;
  QString reason;
  int status = kRan;
  // A signal stops the runs and workers where they are; the end of --once
  // lets the workers finish.
  const auto end = [&](const QString& why, int exitStatus, bool stopWork) {
    if (!reason.isEmpty()) return;
    reason = why;
    status = exitStatus;
    if (stopWork) service.RequestStop();
    loop.quit();
  };
  StopSignals stopSignals(
      [&](int signal) { end(QStringLiteral("stopped by ") + StopSignals::NameOf(signal), kRan, true); });
  if (!stopSignals.Installed()) {
    setup.err << "vantuo-cli: run: SIGTERM and SIGINT cannot be caught; a stop will not be clean\n";
  }
  bool allRunsEnded = false;
  service.OnAllRunsEnded([&] {
    allRunsEnded = reason.isEmpty();
    end(QStringLiteral("stopped: every run has ended (--once)"), kRan, false);
  });
  service.OnSiteDown([&] { end(QStringLiteral("stopped: the site does not answer (--once)"), kSiteDown, true); });
  RotateDaily(setup.logFile, &owner);

  setup.logFile.Note(StartLine(service.SavedSettings(), request));
  QTimer::singleShot(0, &owner, [&service] { service.Start(); });
  loop.exec();
  service.Close();
  // Stopped by a signal, the sends under way are abandoned; --once gives its
  // notices a first attempt as a one-off command does. Either way what is not
  // delivered stays queued for the next start.
  if (allRunsEnded) {
    engine.FinishNotices(kNoticeFinishMs);
  } else {
    engine.StopNotices();
  }

  setup.logFile.Note(reason);
  setup.logFile.Flush();
  setup.err << "vantuo-cli: service " << reason << '\n';
  setup.err.flush();
  return status;
}

}  // namespace vantuo::cli
