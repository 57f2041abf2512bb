// vantuo-demosite: the demo 万拓网 on 127.0.0.1, on its own, until SIGINT or SIGTERM.

#include <pthread.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

#include "demosite/demo_site.h"

namespace {

using vantuo::demo::DemoOptions;
using vantuo::demo::DemoSite;

// Filled in by ParseOptions. The contents count only when it returned true: a bad --charset, for
// instance, is found after port, seed and accountCount have already been stored.
struct ProgramOptions {
  quint16 port = 0;
  DemoOptions demo;
};

// Upper limit of --accounts, also quoted in its error message. It keeps the later cast of the
// count to int in range.
constexpr int kMaxAccounts = 1000;

// Writes *value even when it returns false, so callers must test the result before using it. With
// max 65535, "65535" passes, while "65536" parses but is refused by the comparison.
bool ReadUnsigned(const QString& text, quint64 max, quint64* value) {
  bool ok = false;
  *value = text.toULongLong(&ok);
  return ok && *value <= max;
}

// Fills options from the command line; false with a message on a bad value.
bool ParseOptions(const QStringList& arguments, ProgramOptions* options, QString* error) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QString::fromUtf8("Serves a simulated 万拓网 with made-up demo accounts on 127.0.0.1.\n"
                        "Prints the site's address, then one e-mail:password line per demo account."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: a free one)."),
                                QStringLiteral("N"), QStringLiteral("0"));
  const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the world."), QStringLiteral("S"),
                                QStringLiteral("1"));
  const QCommandLineOption accounts(QStringLiteral("accounts"), QStringLiteral("Number of demo accounts."),
                                    QStringLiteral("K"), QStringLiteral("5"));
  const QCommandLineOption charset(QStringLiteral("charset"), QStringLiteral("Reply encoding: utf-8 or gbk."),
                                   QStringLiteral("NAME"), QStringLiteral("utf-8"));
  parser.addOptions({port, seed, accounts, charset});
  // parse(), unlike process(), does not print and exit on a bad option. The error can therefore go
  // back to main, but --help has to be handled by hand below.
  if (!parser.parse(arguments)) {
    *error = parser.errorText();
    return false;
  }
  if (parser.isSet(help)) parser.showHelp(0);  // prints and ends the program
  if (!parser.positionalArguments().isEmpty()) {
    *error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
    return false;
  }

  quint64 value = 0;
  if (!ReadUnsigned(parser.value(port), 65535, &value)) {
    *error = QStringLiteral("--port takes a number from 0 to 65535");
    return false;
  }
  options->port = static_cast<quint16>(value);
  if (!ReadUnsigned(parser.value(seed), 0xFFFFFFFFu, &value)) {
    *error = QStringLiteral("--seed takes a number from 0 to 4294967295");
    return false;
  }
  options->demo.seed = static_cast<quint32>(value);
  // ReadUnsigned checks only the upper limit, so zero accounts must be refused separately.
  if (!ReadUnsigned(parser.value(accounts), kMaxAccounts, &value) || value == 0) {
    *error = QStringLiteral("--accounts takes a number from 1 to %1").arg(kMaxAccounts);
    return false;
  }
  options->demo.accountCount = static_cast<int>(value);
  // Lower-cased first, so "GBK" is accepted too; the rest of the site then receives one of exactly
  // two spellings.
  const QString charsetName = parser.value(charset).toLower();
  if (charsetName != QLatin1String("utf-8") && charsetName != QLatin1String("gbk")) {
    *error = QStringLiteral("--charset takes utf-8 or gbk");
    return false;
  }
  options->demo.charset = charsetName.toLatin1();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vantuo-demosite"));
  QTextStream out(stdout);
  QTextStream err(stderr);

  ProgramOptions options;
  QString error;
  // Exit status 2 means a bad command line; 1, further down, means that the port could not be
  // opened.
  if (!ParseOptions(QCoreApplication::arguments(), &options, &error)) {
    err << error << Qt::endl;
    return 2;
  }

  // The signals are taken by sigwait below; blocking them before the server
  // starts its threads keeps every thread from being interrupted by them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A stop signal that arrives between here and sigwait stays pending and ends the wait at once,
  // so none is lost during start-up.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  DemoSite site(options.demo);
  if (!site.Start(options.port)) {
    err << "cannot listen on 127.0.0.1:" << options.port << Qt::endl;
    return 1;
  }
  // These are the demo site's own made-up accounts; showing them is the point.
  out << site.root() << Qt::endl;
  // Qt::endl flushes after each line, so a program reading this output through a pipe gets the
  // accounts while the site is still running.
  for (const auto& account : site.Accounts()) out << account.email << ':' << account.password << Qt::endl;

  int received = 0;
  // The main thread sleeps here and runs no Qt event loop, so nothing in this program may rely on
  // events delivered to the main thread.
  sigwait(&stopSignals, &received);
  site.Stop();
  return 0;
}
