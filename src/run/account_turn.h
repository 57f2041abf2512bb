#pragma once

#include "run/run_context.h"
#include "session/site_session.h"

#include <QString>

namespace vantuo {

// One account's turn in a run, as every run logs it: the separator, the log-in
// ("登录成功:" or, in red, "登录失败:" with the e-mail), the account's actions,
// the log-out ("退出成功" only when it succeeded), the separator again. After a
// failed log-in nothing is sent and there is no log-out. True when the
// log-in succeeded.
template <typename Actions>
bool AccountTurn(const RunContext& context, SiteSession& session, int pane, const QString& email,
                 const QString& password, Actions&& actions) {
  static const QString separator(38, QLatin1Char('*'));
  context.Log(separator, pane, kBlue);
  const bool loggedIn = session.Login(email, password);
  if (!loggedIn) {
    context.Log(QStringLiteral("登录失败:") + email, pane, kRed);
  } else {
    context.Log(QStringLiteral("登录成功:") + email, pane, kBlue);
    actions();
    if (session.Logout()) context.Log(QStringLiteral("退出成功"), pane, kBlue);
  }
  context.Log(separator, pane, kBlue);
  return loggedIn;
}

}  // namespace vantuo
