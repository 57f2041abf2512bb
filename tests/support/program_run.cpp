#include "support/program_run.h"

#include <QProcess>

namespace vantuo::testing {

ProgramOutcome RunProgram(const QString& program, const QStringList& arguments, const ProgramRun& run) {
  QProcess process;
  process.setProcessEnvironment(run.environment);
  process.start(program, arguments);
  if (!run.input.isEmpty()) process.write(run.input);
  process.closeWriteChannel();
  if (!process.waitForFinished(run.waitMs)) {
    process.kill();
    process.waitForFinished();
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace vantuo::testing
