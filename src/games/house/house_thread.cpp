#include "games/house/house_thread.h"

#include <system_error>

namespace vantuo {

THouseThread::THouseThread(RunHost& host, Clock& clock, const Settings& settings, HouseCycleState& cycle,
                           double pauseScale, HouseRunSteps steps)
    : host_(host),
      clock_(clock),
      settings_(settings),
      cycle_(cycle),
      pauseScale_(pauseScale),
      steps_(std::move(steps)) {}

THouseThread::~THouseThread() {
  RequestStop();
  Wait();
}

bool THouseThread::Start(const ClientSettings& client, AccountList accounts) {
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
      RunHouse(*context, client, state_, cycle_, accounts, steps_);
      running_.store(false);
    });
  } catch (const std::system_error&) {  // no thread could be made
    running_.store(false);
    return false;
  }
  return true;
}

void THouseThread::RequestStop() {
  const std::lock_guard guard(contextLock_);
  if (context_) context_->RequestStop();
}

void THouseThread::Wait() {
  const std::lock_guard guard(threadLock_);
  if (thread_.joinable()) thread_.join();
}

}  // namespace vantuo
