#pragma once

#include "games/house/house_thread.h"
#include "games/parking/post_car_thread.h"
#include "shell/shell_services.h"

namespace vantuo {

// The parking run (TPostCarThread) as the main window starts it.
class ParkingRunStarter final : public RunStarter {
 public:
  ParkingRunStarter(RunHost& host, Clock& clock, const Settings& settings) : thread_(host, clock, settings) {}

  bool Start(const ClientSettings& client, const AccountList& accounts) override {
    return thread_.Start(client, accounts);
  }
  bool Running() const override { return thread_.Running(); }

 private:
  TPostCarThread thread_;
};

// The house run (THouseThread), sharing the cycle values with the scheduler.
class HouseRunStarter final : public RunStarter {
 public:
  HouseRunStarter(RunHost& host, Clock& clock, const Settings& settings, HouseCycleState& cycle)
      : thread_(host, clock, settings, cycle) {}

  bool Start(const ClientSettings& client, const AccountList& accounts) override {
    return thread_.Start(client, accounts);
  }
  bool Running() const override { return thread_.Running(); }

 private:
  THouseThread thread_;
};

}  // namespace vantuo
