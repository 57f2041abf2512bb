/*
 * Walks the ticked accounts in list order, opening a session for each, selling its whole store
 * with one request and logging out before the next. SellStoreOf tells the loop whether a request
 * failed, which ends the job, or whether the account is finished with, sold or not.
 */
#include "games/garden/fruit_selling.h"

#include "games/garden/garden_reply.h"
#include "games/garden/garden_requests.h"
#include "session/scraping.h"

#include <algorithm>

namespace vantuo {
namespace {

// Done means only that the job may go on to the next account; it also covers a missing token and a
// refused sale.
enum class SaleResult { Done, RequestFailed };

// The sold count as a number; 0 when it is none.
int SoldCount(const QString& count) {
  // Text that is empty, not a number or too large for an int leaves ok false and counts as 0, so
  // no sale is logged.
  bool ok = false;
  const int sold = count.toInt(&ok, 10);
  return ok ? sold : 0;
}

SaleResult SellStoreOf(RunContext& context, SiteSession& session, const QString& email) {
  GardenRequests garden(session, context);
  const GardenPageResult page = garden.OpenGarden();
  if (page == GardenPageResult::Failed) return SaleResult::RequestFailed;
  if (page == GardenPageResult::NoToken) return SaleResult::Done;
  const std::optional<QString> reply = garden.SellAllFruit();
  if (!reply) return SaleResult::RequestFailed;
  if (!IsGardenSuccess(*reply)) return SaleResult::Done;
  const QString total = ExtractBetween(*reply, QStringLiteral("<totalprice>"), QStringLiteral("</totalprice>"));
  const QString count = ExtractBetween(*reply, QStringLiteral("<num>"), QStringLiteral("</num>"));
  if (SoldCount(count) >= 1) {
    context.Log(QLatin1Char('[') + email + QStringLiteral("]卖出") + count + QStringLiteral("个，总计") + total +
                    QStringLiteral("元"),
                kHarvestPane, kBlue);
  }
  return SaleResult::Done;
}

}  // namespace

void SellFruit(RunContext& context, const JobRequest& request) {
  const AccountList& accounts = request.accounts;
  // The shorter list sets the bound: with 5 accounts and 3 ticks only the first 3 are looked at.
  const qsizetype count = std::min(accounts.count(), request.accountTicks.size());
  for (qsizetype i = 0; i < count && !context.StopRequested(); ++i) {
    if (!request.accountTicks.at(i)) continue;
    const QString& email = accounts.emails.at(i);
    SiteSession session(request.client);
    if (!session.Login(email, accounts.passwords.value(i))) continue;
    const SaleResult sale = SellStoreOf(context, session, email);
    // Stands before the check of the result so that a failed request also leaves the account
    // logged out.
    session.Logout();
    if (sale == SaleResult::RequestFailed) return;
  }
}

}  // namespace vantuo
