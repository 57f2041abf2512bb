// The site watch on chosen times: down for the configured time is one
// notice, its return another, each once; an answer in between starts the
// count anew.

#include "schedule/site_watch.h"

#include <gtest/gtest.h>

namespace vantuo {
namespace {

struct Step {
  qint64 at;
  bool answered;
  std::optional<NoticeEvent> told;
};

TEST(SiteWatch, DownForTheConfiguredTimeThenBackIsOneNoticeEach) {
  const std::vector<Step> steps = {
      {0, false, std::nullopt},    {59, false, std::nullopt},  // down 59 s of 60
      {70, true, std::nullopt},                                // answered: nothing told, the count starts anew
      {100, false, std::nullopt},  {159, false, std::nullopt},
      {160, false, NoticeEvent::SiteUnreachable},             // down 60 s
      {500, false, std::nullopt},                               // told once
      {501, true, NoticeEvent::SiteRecovered},
      {502, true, std::nullopt},                                // told once
      {600, false, std::nullopt},  {660, false, NoticeEvent::SiteUnreachable},
  };
  SiteWatch watch(60);
  for (const Step& step : steps) {
    const std::optional<Notice> notice = step.answered ? watch.Answered(step.at) : watch.Failed(step.at);
    ASSERT_EQ(notice.has_value(), step.told.has_value()) << step.at;
    if (notice) {
      EXPECT_EQ(notice->event, *step.told) << step.at;
      EXPECT_EQ(notice->time, step.at);
      EXPECT_TRUE(notice->account.isEmpty());
    }
  }
}

}  // namespace
}  // namespace vantuo
