#pragma once

// Whether the site is down for long: fed with every answer the program gets
// of the site (the start-up check; a run in which some log-in succeeded or
// every log-in failed), it tells "site-unreachable" once the site has not
// answered for notify/site_down_after_s, and "site-recovered" once when it
// answers again after that. Plain logic on the times it is given.

#include "run/notice.h"

#include <optional>

namespace vantuo {

class SiteWatch {
 public:
  explicit SiteWatch(qint64 downAfterSeconds = 1800) : downAfter_(downAfterSeconds) {}

  // The site did not answer at now (Unix seconds).
  std::optional<Notice> Failed(qint64 now);
  // The site answered at now.
  std::optional<Notice> Answered(qint64 now);

 private:
  qint64 downAfter_;
  std::optional<qint64> failingSince_;
  bool toldDown_ = false;
};

}  // namespace vantuo
