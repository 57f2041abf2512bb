#pragma once

#include <atomic>

namespace vantuo {

// The values of one house cycle that the house run shares with the window's
// scheduler. The window starts a cycle (manual start) and reads both values when
// it arms the next run; the house run marks the cycle synced after a successful
// move and, while it is not synced, lowers the minute count for each account
// that had lived in its room less than an hour. The window writes only while no
// house run is active; the atomics make the reads across threads safe.
class HouseCycleState {
 public:
  static constexpr int kFullHourMinutes = 60;

  // A manual start of the cycle: not synced, a full hour.
  void StartCycle() {
    synced_.store(false);
    minMinutesLived_.store(kFullHourMinutes);
  }
  bool Synced() const { return synced_.load(); }
  void MarkSynced() { synced_.store(true); }
  int MinMinutesLived() const { return minMinutesLived_.load(); }
  // Keeps the smaller of the current value and minutes.
  void NoteMinutesLived(int minutes) {
    int current = minMinutesLived_.load();
    while (minutes < current && !minMinutesLived_.compare_exchange_weak(current, minutes)) {
    }
  }

 private:
  std::atomic<bool> synced_{false};
  std::atomic<int> minMinutesLived_{kFullHourMinutes};
};

}  // namespace vantuo
