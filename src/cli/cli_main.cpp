#include "cli/cli_main.h"

#include "cli/cli_options.h"
#include "cli/cli_program.h"
#include "cli/command_help.h"
#include "logs/qt_messages.h"
#include "platform/version.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace vantuo::cli {

int CliMain(int argc, char** argv, const GameList& games) {
  // Before Qt decodes them: an invalid byte would become another character.
  if (const QString error = FirstArgumentNotUtf8(argc, argv); !error.isEmpty()) {
    std::fprintf(stderr, "vantuo-cli: %s\n", error.toUtf8().constData());
    return 2;
  }
  RouteQtMessagesTo(nullptr);  // to the log file once there is one (CliProgram)
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vantuo"));
  QTextStream out(stdout);
  QTextStream err(stderr);

  QString error;
  const auto options = ParseCliOptions(QCoreApplication::arguments().mid(1), &error);
  if (!options) {
    err << "vantuo-cli: " << error << " (vantuo-cli --help shows the usage)\n";
    return 2;
  }
  // Help and the version need no data folder and no site.
  if (options->help) {
    out << UsageText();
    return 0;
  }
  if (options->version) {
    out << VersionText() << '\n';
    return 0;
  }
  if (AsksForHelp(options->command)) {
    if (const std::optional<QString> help = CommandHelp(options->command.front())) {
      out << *help;
      return 0;
    }
  }
  CliProgram program(*options, out, err, games);
  return program.Run();
}

}  // namespace vantuo::cli
