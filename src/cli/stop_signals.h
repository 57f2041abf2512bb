#pragma once

// SIGTERM and SIGINT as events of the event loop's thread. The handler does
// only what a signal handler may: it writes the signal's number into a pipe
// (a socket notifier reads it on the loop's thread), and at a second signal it
// ends the process at once with _exit.

#include <QSocketNotifier>

#include <functional>
#include <memory>

#include <csignal>

namespace vantuo::cli {

class StopSignals {
 public:
  // onSignal gets the signal's number, on the thread that makes this object.
  explicit StopSignals(std::function<void(int signal)> onSignal);
  ~StopSignals();  // the previous handlers again
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // False when the pipe or the handlers could not be set up.
  bool Installed() const { return installed_; }

  static QString NameOf(int signal);  // "SIGTERM", "SIGINT"

 private:
  void ReadSignal();

  std::function<void(int)> onSignal_;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previousTerm_ {};
  struct sigaction previousInt_ {};
  bool termSet_ = false;
  bool intSet_ = false;
  bool installed_ = false;
};

}  // namespace vantuo::cli
