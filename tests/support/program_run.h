#pragma once

// A program run as a person runs it from a shell: its own process, an
// optional standard input (then closed), the whole of its output. Shared by
// the tests that drive vantuo-cli from the outside.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vantuo::testing {

struct ProgramOutcome {
  int exitCode = -1;  // -1: did not end normally (a crash, or killed after the wait)
  QString out;
  QString err;
};

struct ProgramRun {
  QByteArray input;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  int waitMs = 120000;  // then the program is killed
};

ProgramOutcome RunProgram(const QString& program, const QStringList& arguments, const ProgramRun& run = {});

}  // namespace vantuo::testing
