#include "games/parking/post_car_thread.h"

#include <system_error>

namespace vantuo {

TPostCarThread::TPostCarThread(RunHost& host, Clock& clock, const Settings& settings, double pauseScale,
                               ParkingRunSteps steps)
    : host_(host), clock_(clock), settings_(settings), pauseScale_(pauseScale), steps_(std::move(steps)) {}

TPostCarThread::~TPostCarThread() {
  RequestStop();
  Wait();
}

bool TPostCarThread::Start(const ClientSettings& client, AccountList accounts) {
  const std::lock_guard guard(threadLock_);
  if (running_.load()) return false;
  if (thread_.joinable()) thread_.join();  // the previous run has ended already
  RunContext* context = nullptr;
  {
    const std::lock_guard contextGuard(contextLock_);
    context_ = std::make_unique<RunContext>(host_, clock_, settings_, pauseScale_);
    context = context_.get();
  }
  running_.store(true);
  try {
    thread_ = std::thread([this, client, accounts = std::move(accounts), context] {
      RunParking(*context, client, state_, accounts, steps_);
      running_.store(false);
    });
  } catch (const std::system_error&) {  // no thread could be made
    running_.store(false);
    return false;
  }
  return true;
}

void TPostCarThread::RequestStop() {
  const std::lock_guard guard(contextLock_);
  if (context_) context_->RequestStop();
}

void TPostCarThread::Wait() {
  const std::lock_guard guard(threadLock_);
  if (thread_.joinable()) thread_.join();
}

}  // namespace vantuo
