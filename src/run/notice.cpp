#include "run/notice.h"

namespace vantuo {

QString NoticeEventName(NoticeEvent event) {
  switch (event) {
    case NoticeEvent::LoginFailures: return QStringLiteral("login-failures");
    case NoticeEvent::AllLoginsFailed: return QStringLiteral("all-logins-failed");
    case NoticeEvent::HistoryMovedAside: return QStringLiteral("history-moved-aside");
    case NoticeEvent::FileRefused: return QStringLiteral("file-refused");
  }
  return {};
}

QString NoticeText(const Notice& notice) {
  QString text = notice.reason;
  if (notice.kind) text += QStringLiteral(" [") + RunKindName(*notice.kind) + QLatin1Char(']');
  if (!notice.account.isEmpty()) text += QLatin1Char(' ') + notice.account;
  return text;
}

}  // namespace vantuo
