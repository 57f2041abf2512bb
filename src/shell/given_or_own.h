#pragma once

#include <memory>

namespace vantuo {

// One of the things a window is built with: the one it was given, which
// outlives it, or when none was given one of the program's own, made and
// owned here (so nothing of the program's own exists beside a given one).
template <typename Interface, typename Own>
class GivenOrOwn {
 public:
  explicit GivenOrOwn(Interface* given)
      : own_(given ? nullptr : std::make_unique<Own>()), used_(given ? given : own_.get()) {}
  GivenOrOwn(const GivenOrOwn&) = delete;
  GivenOrOwn& operator=(const GivenOrOwn&) = delete;

  Interface& operator*() const { return *used_; }
  Interface* operator->() const { return used_; }

 private:
  std::unique_ptr<Own> own_;  // null when one was given
  Interface* const used_;
};

}  // namespace vantuo
