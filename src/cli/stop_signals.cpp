#include "cli/stop_signals.h"

#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace vantuo::cli {
namespace {

// A signal handler can reach nothing but objects of static storage; these two
// are all it uses, and only one StopSignals is alive at a time.
volatile sig_atomic_t gSignalsSeen = 0;
volatile sig_atomic_t gWriteEnd = -1;

constexpr int kForcedExitBase = 128;  // the shell's status for a death by signal

extern "C" void OnStopSignal(int signal) {
  if (gSignalsSeen != 0) _exit(kForcedExitBase + signal);
  gSignalsSeen = 1;
  const int savedErrno = errno;
  const auto number = static_cast<unsigned char>(signal);
  if (gWriteEnd >= 0) {
    [[maybe_unused]] const ssize_t written = write(gWriteEnd, &number, 1);
  }
  errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
  if (pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  gSignalsSeen = 0;
  gWriteEnd = pipe_[1];
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadSignal(); });

  struct sigaction action {};
  action.sa_handler = &OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  termSet_ = sigaction(SIGTERM, &action, &previousTerm_) == 0;
  intSet_ = sigaction(SIGINT, &action, &previousInt_) == 0;
  installed_ = termSet_ && intSet_;
}

StopSignals::~StopSignals() {
  if (termSet_) sigaction(SIGTERM, &previousTerm_, nullptr);
  if (intSet_) sigaction(SIGINT, &previousInt_, nullptr);
  gWriteEnd = -1;
  notifier_.reset();
  for (const int end : pipe_) {
    if (end >= 0) close(end);
  }
}

void StopSignals::ReadSignal() {
  unsigned char number = 0;
  if (read(pipe_[0], &number, 1) != 1) return;
  if (onSignal_) onSignal_(number);
}

QString StopSignals::NameOf(int signal) {
  switch (signal) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    default: return QStringLiteral("signal %1").arg(signal);
  }
}

}  // namespace vantuo::cli
