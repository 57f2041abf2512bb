#include "cli/cli_options.h"
#include "cli/cli_program.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vantuo"));
  QTextStream out(stdout);
  QTextStream err(stderr);

  QString error;
  const auto options = vantuo::cli::ParseCliOptions(QCoreApplication::arguments().mid(1), &error);
  if (!options) {
    err << "vantuo-cli: " << error << "\n" << vantuo::cli::UsageText();
    return 2;
  }
  if (options->help) {
    out << vantuo::cli::UsageText();
    return 0;
  }
  vantuo::cli::CliProgram program(*options, out, err);
  return program.Run();
}
