#include "run/notice.h"

namespace vantuo {

QString NoticeEventName(NoticeEvent event) {
  switch (event) {
    case NoticeEvent::LoginFailures: return QStringLiteral("login-failures");
    case NoticeEvent::AllLoginsFailed: return QStringLiteral("all-logins-failed");
    case NoticeEvent::HistoryMovedAside: return QStringLiteral("history-moved-aside");
    case NoticeEvent::RunSummarised: return QStringLiteral("run-summary");
    case NoticeEvent::DailyDigest: return QStringLiteral("daily-digest");
    case NoticeEvent::Test: return QStringLiteral("test");
  }
  return {};
}

bool IsFailureNotice(NoticeEvent event) {
  switch (event) {
    case NoticeEvent::RunSummarised:
    case NoticeEvent::DailyDigest:
    case NoticeEvent::Test: return false;
    default: return true;
  }
}

QString NoticeText(const Notice& notice) {
  QString text = notice.reason;
  if (notice.kind) text += QStringLiteral(" [") + RunKindName(*notice.kind) + QLatin1Char(']');
  if (!notice.account.isEmpty()) text += QLatin1Char(' ') + notice.account;
  return text;
}

}  // namespace vantuo
