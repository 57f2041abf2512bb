#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace vantuo::testing {

// Debian's tinyproxy in the foreground on a free loopback port, with its
// configuration and log in a temporary folder; stopped when this goes.
class TinyProxy {
 public:
  TinyProxy();
  ~TinyProxy();
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  // Empty when the proxy runs; otherwise why it does not.
  const QString& problem() const { return problem_; }
  int port() const { return port_; }
  QString Log() const;

 private:
  bool StartOn(const QString& program, int port);
  bool WaitUntilListening();
  QString LogPath() const { return dir_.filePath(QStringLiteral("tinyproxy.log")); }

  QTemporaryDir dir_;
  QProcess process_;
  int port_ = -1;
  QString problem_;
};

}  // namespace vantuo::testing
