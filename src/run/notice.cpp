#include "run/notice.h"

namespace vantuo {

QString NoticeEventName(NoticeEvent event) {
  switch (event) {
    case NoticeEvent::LoginFailures: return QStringLiteral("login-failures");
    case NoticeEvent::AllLoginsFailed: return QStringLiteral("all-logins-failed");
    case NoticeEvent::HistoryMovedAside: return QStringLiteral("history-moved-aside");
    case NoticeEvent::HistoryUnwritable: return QStringLiteral("history-unwritable");
    case NoticeEvent::SiteUnreachable: return QStringLiteral("site-unreachable");
    case NoticeEvent::SiteRecovered: return QStringLiteral("site-recovered");
    case NoticeEvent::ListUnreadable: return QStringLiteral("list-unreadable");
    case NoticeEvent::FileRefused: return QStringLiteral("file-refused");
    case NoticeEvent::RunSummarised: return QStringLiteral("run-summary");
    case NoticeEvent::DailyDigest: return QStringLiteral("daily-digest");
    case NoticeEvent::Test: return QStringLiteral("test");
  }
  return {};
}

std::optional<NoticeEvent> NoticeEventOfName(const QString& name) {
  for (const NoticeEvent event :
       {NoticeEvent::LoginFailures, NoticeEvent::AllLoginsFailed, NoticeEvent::HistoryMovedAside,
        NoticeEvent::HistoryUnwritable, NoticeEvent::SiteUnreachable, NoticeEvent::SiteRecovered,
        NoticeEvent::ListUnreadable, NoticeEvent::FileRefused, NoticeEvent::RunSummarised, NoticeEvent::DailyDigest,
        NoticeEvent::Test}) {
    if (NoticeEventName(event) == name) return event;
  }
  return std::nullopt;
}

bool IsFailureNotice(NoticeEvent event) {
  return event != NoticeEvent::RunSummarised && event != NoticeEvent::DailyDigest && event != NoticeEvent::Test;
}

bool IsAccountNotice(NoticeEvent event) {
  return event == NoticeEvent::LoginFailures || event == NoticeEvent::AllLoginsFailed;
}

// Kind and account are added only when present: the reason alone, or "reason [kind] account".
QString NoticeText(const Notice& notice) {
  QString text = notice.reason;
  if (notice.kind) text += QStringLiteral(" [") + RunKindName(*notice.kind) + QLatin1Char(']');
  if (!notice.account.isEmpty()) text += QLatin1Char(' ') + notice.account;
  return text;
}

}  // namespace vantuo
