#include "logs/qt_messages.h"

#include "logs/log_file.h"

#include <QMutexLocker>
#include <QRecursiveMutex>
#include <QString>
#include <QtGlobal>

#include <cstdlib>

namespace vantuo {
namespace {

// The route and its lock, for the one handler Qt calls. Recursive: a message
// that arises while one is being written comes back on the same thread.
struct Route {
  QRecursiveMutex lock;
  LogFile* file = nullptr;
  bool installed = false;
};

Route& TheRoute() {
  static Route route;
  return route;
}

void ToLogFile(QtMsgType type, const QMessageLogContext&, const QString& message) {
  Route& route = TheRoute();
  const QMutexLocker guard(&route.lock);
  if (route.file) route.file->QtMessage(message);
  if (type == QtFatalMsg) std::abort();  // as Qt's own handler ends a fatal message
}

}  // namespace

void RouteQtMessagesTo(LogFile* file) {
  Route& route = TheRoute();
  const QMutexLocker guard(&route.lock);
  route.file = file;
  if (!route.installed) qInstallMessageHandler(&ToLogFile);
  route.installed = true;
}

void StopRoutingQtMessagesTo(const LogFile* file) {
  Route& route = TheRoute();
  const QMutexLocker guard(&route.lock);
  if (route.file == file) route.file = nullptr;
}

}  // namespace vantuo
