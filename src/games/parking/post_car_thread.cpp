/*
 * Starts the parking run on the owned thread, with the steps and the lasting parking state.
 */
#include "games/parking/post_car_thread.h"

namespace vantuo {

bool TPostCarThread::Start(const ClientSettings& client, AccountList accounts) {
  return thread_.Start([this, client, accounts = std::move(accounts)](RunContext& context) {
    RunParking(context, client, state_, accounts, steps_);
  });
}

}  // namespace vantuo
