#include "schedule/site_watch.h"

namespace vantuo {

std::optional<Notice> SiteWatch::Failed(qint64 now) {
  if (!failingSince_) failingSince_ = now;
  if (toldDown_ || now - *failingSince_ < downAfter_) return std::nullopt;
  toldDown_ = true;
  return Notice{NoticeEvent::SiteUnreachable, QString(), std::nullopt, now,
                QStringLiteral("站点%1秒无法连接").arg(now - *failingSince_)};
}

std::optional<Notice> SiteWatch::Answered(qint64 now) {
  failingSince_.reset();
  if (!toldDown_) return std::nullopt;
  toldDown_ = false;
  return Notice{NoticeEvent::SiteRecovered, QString(), std::nullopt, now, QStringLiteral("站点已恢复连接")};
}

}  // namespace vantuo
