// The desktop program: one instance per user, the main window in the tray.

#include "app/desktop_program.h"
#include "logs/qt_messages.h"
#include "platform/version.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <variant>

namespace {

using namespace vantuo;

const char kUsage[] =
    "usage: vantuo [--data-dir DIR] [--site URL] [--set group/key=value]... [--demo]\n"
    "       vantuo --help | --version\n"
    "The desktop program of 万拓网助手 in the tray. --data-dir: the data folder (default\n"
    "~/.local/share/vantuo); --site: the site's address for this run; --set: one setting for this\n"
    "run; --demo: the built-in demo site, in a fresh folder of demo accounts unless --data-dir is\n"
    "given. \"man vantuo\" tells the rest; vantuo-cli is the same engine without windows.\n";

// Qt's own options, which QApplication takes out of the arguments: accepted
// here so that the options are read before there is a QApplication.
const char* const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "style",
                                       "stylesheet", "session", "display", "geometry", "qwindowgeometry",
                                       "qwindowtitle", "qwindowicon", "name", "title", "qmljsdebugger"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Read before the window's application, which needs a display: --help,
// --version and a usage error (one line on standard error, exit 2) answer
// without one, over ssh and in scripts. Either the options or the exit status.
std::variant<DesktopOptions, int> ParseOptions(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
  const QCommandLineOption version(QStringLiteral("version"), QString());
  const QCommandLineOption dataDir(QStringLiteral("data-dir"), QString(), QStringLiteral("DIR"));
  const QCommandLineOption site(QStringLiteral("site"), QString(), QStringLiteral("URL"));
  const QCommandLineOption set(QStringLiteral("set"), QString(), QStringLiteral("group/key=value"));
  const QCommandLineOption demo(QStringLiteral("demo"), QString());
  parser.addOptions({help, version, dataDir, site, set, demo});
  for (const char* name : kQtValueOptions) {
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("VALUE")));
  }
  for (const char* name : kQtFlagOptions) parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString()));
  if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
    const QString error = parser.errorText().isEmpty() ? QStringLiteral("unexpected argument") : parser.errorText();
    std::fprintf(stderr, "vantuo: %s (vantuo --help shows the usage)\n", error.toUtf8().constData());
    return 2;
  }
  if (parser.isSet(help)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (parser.isSet(version)) {
    std::printf("%s\n", VersionText().toUtf8().constData());
    return 0;
  }
  return DesktopOptions{parser.value(dataDir), parser.value(site), parser.values(set), parser.isSet(demo)};
}

}  // namespace

int main(int argc, char** argv) {
  std::variant<DesktopOptions, int> parsed = ParseOptions(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;
  RouteQtMessagesTo(nullptr);  // to the log file once it is made
  QApplication app(argc, argv);
  return RunDesktopProgram(app, std::get<DesktopOptions>(std::move(parsed)));
}
