/*
 * Starts a tinyproxy process for a test and makes sure that it takes connections before the
 * constructor returns. The constructor finds the program, then StartOn writes a configuration for
 * a free port, launches the process and polls that port. Failures don't throw: they leave a text
 * in problem_, so a test has to look at problem() before it uses the port.
 */
#include "tiny_proxy.h"

#include "test_site.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantuo::testing {
namespace {

constexpr int kStartAttempts = 3;  // a free port can be taken between asking and binding
constexpr int kStartWaitMs = 5000;

bool AcceptsConnections(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

}  // namespace

TinyProxy::TinyProxy() {
  QString program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"));
  // The second search names /usr/sbin because an ordinary user's PATH often lacks it.
  if (program.isEmpty()) {
    program = QStandardPaths::findExecutable(QStringLiteral("tinyproxy"),
                                             {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin")});
  }
  if (program.isEmpty()) {
    problem_ = QStringLiteral("tinyproxy is not installed");
    return;
  }
  if (!dir_.isValid()) {
    problem_ = QStringLiteral("no temporary folder for tinyproxy");
    return;
  }
  // Each attempt asks for a new port; if all three fail, problem_ holds the reason of the last
  // one.
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    if (StartOn(program, UnusedLoopbackPort())) return;
  }
}

TinyProxy::~TinyProxy() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  // A process that ignores the polite request for 3 seconds is killed.
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

QString TinyProxy::Log() const {
  QFile file(LogPath());
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

bool TinyProxy::StartOn(const QString& program, int port) {
  // Set before the launch, since WaitUntilListening polls port_.
  port_ = port;
  const QString configPath = dir_.filePath(QStringLiteral("tinyproxy.conf"));
  QFile config(configPath);
  if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    problem_ = QStringLiteral("cannot write the tinyproxy configuration");
    return false;
  }
  config.write(QStringLiteral("Port %1\n"
                              "Listen 127.0.0.1\n"
                              "Allow 127.0.0.1\n"
                              "Timeout 30\n"
                              "MaxClients 20\n"
                              "LogFile \"%2\"\n"
                              "LogLevel Info\n"
                              "DisableViaHeader No\n")
                   .arg(port)
                   .arg(LogPath())
                   .toUtf8());
  config.close();

  process_.setProcessChannelMode(QProcess::MergedChannels);
  // With -d tinyproxy stays in the foreground, so process_ is the proxy itself and terminate()
  // reaches it.
  process_.start(program, {QStringLiteral("-d"), QStringLiteral("-c"), configPath});
  if (!process_.waitForStarted(kStartWaitMs)) {
    problem_ = QStringLiteral("tinyproxy did not start");
    return false;
  }
  // A started process has not necessarily bound its port yet, so only a successful connection
  // counts.
  if (WaitUntilListening()) {
    // Removes the reason left by an earlier failed attempt, as an empty problem_ means success.
    problem_.clear();
    return true;
  }
  problem_ = QStringLiteral("tinyproxy did not listen: ") + QString::fromUtf8(process_.readAll());
  process_.kill();
  // The old process has to be gone before process_ can be started again for the next attempt.
  process_.waitForFinished(3000);
  return false;
}

bool TinyProxy::WaitUntilListening() {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < kStartWaitMs) {
    if (process_.state() == QProcess::NotRunning) return false;
    if (AcceptsConnections(port_)) return true;
    QThread::msleep(20);
  }
  return false;
}

}  // namespace vantuo::testing
