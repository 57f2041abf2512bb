/*
 * Plays one round of friend trading over the account's session: fetch the home page, take the
 * verify token and the purchase limit from it, buy until the limit or the offers run out, then
 * comfort the slaves held. SlavePass carries the token, the limit and the count from step to step,
 * so the home page has to be read before anything is bought. The pages are read by plain text
 * search, so the markers must match the site's markup character for character. A failed request
 * travels up as false and ends the round. A requested stop only ends the loops, and what was
 * bought until then still counts.
 */
#include "games/trading/slave_buying.h"

#include "games/trading/trading_module.h"
#include "run/log_colors.h"
#include "session/page_script.h"
#include "session/scraping.h"

#include <optional>

namespace vantuo {
namespace {

constexpr int kPauseAfterPurchaseMs = 1000;
constexpr int kPauseBeforeComfortMs = 1000;
// The held-slave marker is searched again after this many characters.
constexpr int kHeldSlaveStep = 10;
// More digits than a count of slaves can have: not a number the pass believes.
constexpr qsizetype kMostCountDigits = 9;

QString HomePath() { return QStringLiteral("/~slave/index.php"); }

QString SelectionPath(const QString& verify) {
  return QStringLiteral("/slave/selslave_dialog.php?verify=") + QueryValue(verify);
}

QString ComfortDialogPath(const QString& slave, const QString& verify) {
  return QStringLiteral("/slave/comfort_dialog.php?slaveuid=") + QueryValue(slave) + QStringLiteral("&verify=") +
         QueryValue(verify);
}

// A page holding var g_verify = "abc"; yields abc. Run() buys nothing when this comes out empty.
QString HomeVerify(const QString& homePage) {
  return ExtractBetween(homePage, QStringLiteral(R"(var g_verify = ")"), QStringLiteral(R"(";)"));
}

// A decimal integer: an optional "-" and digits, nothing else.
std::optional<int> DecimalInteger(const QString& text) {
  // The sign is not counted as a digit, so a lone "-" has zero digits and is refused, as is empty
  // text.
  const qsizetype digits = text.startsWith(QLatin1Char('-')) ? text.size() - 1 : text.size();
  if (digits <= 0 || digits > kMostCountDigits) return std::nullopt;
  for (qsizetype i = text.size() - digits; i < text.size(); ++i) {
    if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return std::nullopt;
  }
  // At most nine digits get here, so the value fits an int and so does the subtraction in
  // PurchaseLimit().
  return text.toInt();
}

// The ids of every offered friend, in page order.
QStringList OfferedFriends(const QString& dialog) {
  const QString marker = QStringLiteral("<a href=\"javascript:parent.gotouser(");
  const QString end = QStringLiteral(")\"");
  QStringList offered;
  // The search goes on just behind the marker found, so each marker is visited once: gotouser(12)"
  // followed by gotouser(34)" gives 12, 34.
  for (qsizetype at = dialog.indexOf(marker); at >= 0; at = dialog.indexOf(marker, at + marker.size())) {
    const qsizetype idStart = at + marker.size();
    const qsizetype idEnd = dialog.indexOf(end, idStart);
    if (idEnd < 0) break;  // and no later offer has an end either
    offered << dialog.mid(idStart, idEnd - idStart);
  }
  return offered;
}

// Looks for the opening marker alone. A dialog can pass here and still give OfferedFriends() no
// complete id; ChooseSlave() then returns an empty id and Buy() ends normally.
bool OffersFriends(const QString& dialog) { return dialog.contains(QStringLiteral("<a href=\"javascript:parent.gotouser(")); }

// One pass; each member function that sends requests returns false when one
// failed, which ends the pass at once.
class SlavePass {
 public:
  // Keeps references only: the session, the context and the whitelist must outlive the pass.
  SlavePass(SiteSession& session, RunContext& context, const FriendIdList& whitelist)
      : session_(session), context_(context), whitelist_(whitelist) {}

  SlavePassResult Run() {
    const std::optional<QString> home = session_.Get(HomePath());
    if (!home) return SlavePassResult::NothingBought;
    verify_ = HomeVerify(*home);
    limit_ = PurchaseLimit(*home);
    // Without a verify token buying is skipped, but the comfort round below is still played.
    if (!verify_.isEmpty() && !Buy()) return SlavePassResult::NothingBought;
    const SlavePassResult result = bought_ > 0 ? SlavePassResult::Bought : SlavePassResult::NothingBought;
    if (result == SlavePassResult::Bought) {
      context_.Log(QStringLiteral("购买") + QString::number(bought_) + QStringLiteral("个奴隶"), kParkingPane, kBlue);
    }
    // Comes after the log line, so a failure here reports NothingBought although purchases were
    // already logged.
    if (!Comfort()) return SlavePassResult::NothingBought;
    return result;
  }

 private:
  // Buys one friend per turn of the loop and asks for the selection dialog again after each,
  // because the offers change with a purchase. Returns false only for a failed request; reaching
  // the limit, having no candidate or being stopped all return true.
  bool Buy() {
    std::optional<QString> dialog = session_.Get(SelectionPath(verify_), BodyDecoding::Utf8);
    if (!dialog) return false;
    QString last;
    // With 7 slaves shown the limit is 2, so at most two purchases are counted. A limit of zero or
    // less never enters the loop.
    while (OffersFriends(*dialog) && bought_ < limit_ && !context_.StopRequested()) {
      // Read again for each purchase, so a tick changed during the pass applies from the next one.
      const RunOptions options = context_.host().Options();
      const bool whitelistOnly = options.Ticked(RunKind::Parking, trading_options::kWhitelistOnly);
      const QString chosen = ChooseSlave(OfferedFriends(*dialog), whitelist_, whitelistOnly);
      if (chosen.isEmpty()) return true;
      // Offered again right after it was bought: that purchase did not happen.
      if (chosen == last) {
        // Takes back the count given in the previous turn: after buying A the count is 1, and if A
        // is chosen again it returns to 0. Buying stops here, since the same choice would come up
        // every time.
        --bought_;
        return true;
      }
      last = chosen;
      if (!BuyOne(chosen)) return false;
      ++bought_;
      context_.Pause(kPauseAfterPurchaseMs);
      dialog = session_.Get(SelectionPath(verify_), BodyDecoding::Utf8);
      if (!dialog) return false;
    }
    return true;
  }

  // Three requests in a fixed order: the buy dialog, which supplies the token and decides the
  // paintype, then the purchase, then the treatment. If the last one fails the result is false,
  // and Buy() does not count the purchase.
  bool BuyOne(const QString& slave) {
    const std::optional<QString> dialog =
        session_.PostForm(QStringLiteral("/slave/buy_dialog.php"),
                          {QStringLiteral("slaveuid=") + slave, QStringLiteral("verify=") + verify_}, BodyDecoding::Utf8);
    if (!dialog) return false;
    const QString paintype = dialog->contains(QStringLiteral("给他起个绰号")) ? QStringLiteral("6") : QStringLiteral("17");
    const AccToken acc = ComputeAccToken(*dialog, QStringLiteral("</script>"), ScriptTimeoutMs());
    // When the dialog yields no token, the one from the previous purchase stays in use; at the
    // first purchase that is an empty one.
    if (acc.found) acc_ = acc.token;
    const QString nickname = TrimSpacesAndControls(context_.host().Options().slaveNickname);
    FormBody buy;
    buy.Line(QStringLiteral("acc=") + acc_)
        .Line(QStringLiteral("slaveuid=") + slave)
        .TypedLine(QStringLiteral("nick"), nickname)
        .Line(QStringLiteral("verify=") + verify_);
    if (!session_.PostFormBody(QStringLiteral("/slave/buy.php"), buy)) return false;
    return session_
        .PostForm(QStringLiteral("/slave/pain1_submit.php"),
                  {QStringLiteral("slaveuid=") + slave, QStringLiteral("paintype=") + paintype,
                   QStringLiteral("verify=") + verify_})
        .has_value();
  }

  // Every held slave listed on a fresh home page, with the first comfort of
  // its own dialog.
  bool Comfort() {
    // Fetched anew because the page Run() read dates from before the purchases.
    std::optional<QString> home = session_.Get(HomePath());
    if (!home) return false;
    const QString heldMarker = QStringLiteral("<strong><a href=\"/!slave/index.php?uid=");
    while (!context_.StopRequested()) {
      const qsizetype at = home->indexOf(heldMarker);
      if (at < 0) return true;
      // Cuts the page so that the marker stands at its start; the extraction below then finds this
      // slave's id and not an earlier one.
      home->remove(0, at);
      const QString slave = ExtractBetween(*home, heldMarker, QStringLiteral("\""));
      const std::optional<QString> dialog = session_.Get(ComfortDialogPath(slave, verify_));
      if (!dialog) return false;
      const QString choice =
          ExtractBetween(*dialog, QStringLiteral("<input type=\"radio\" name=\"comforttype\" value=\""),
                         QStringLiteral("\""));
      context_.Pause(kPauseBeforeComfortMs);
      const QStringList form = {QStringLiteral("slaveuid=") + slave, QStringLiteral("comforttype=") + choice,
                                QStringLiteral("verify=") + verify_};
      if (!session_.PostForm(QStringLiteral("/slave/comfort1.php"), form)) return false;
      // Breaks the marker at the start of the page, so that the next search finds the following
      // slave. Without it the loop would comfort the same slave for ever.
      home->remove(0, kHeldSlaveStep);
    }
    return true;
  }

  int ScriptTimeoutMs() const { return context_.settings().Number(keys::kScriptTimeoutMs); }

  SiteSession& session_;
  RunContext& context_;
  const FriendIdList& whitelist_;
  QString verify_;
  int limit_ = 0;
  int bought_ = 0;
  QString acc_;  // the token computed last in this pass
};

}  // namespace

// With the whitelist 5, 3 and the offers 3, 8, 5 the choice is 5. With only 7 on the whitelist and
// the offers 3, 8 it is 3, or nothing when whitelistOnly is set.
QString ChooseSlave(const QStringList& offered, const FriendIdList& whitelist, bool whitelistOnly) {
  for (const QString& id : whitelist) {
    if (offered.contains(id)) return id;
  }
  if (whitelistOnly || offered.isEmpty()) return {};
  return offered.front();
}

int PurchaseLimit(const QString& homePage) {
  const QString count = ExtractBetween(homePage, QStringLiteral("<strong class=\"dred\">"), QStringLiteral("</strong>"));
  // A count of 7 gives 2 and a count of 12 gives -3, which buys nothing. An unreadable count is
  // taken as 9, so the limit becomes 0.
  return kMostSlavesHeld - DecimalInteger(count).value_or(kMostSlavesHeld);
}

SlavePassResult RunSlavePass(SiteSession& session, RunContext& context, const FriendIdList& whitelist) {
  return SlavePass(session, context, whitelist).Run();
}

}  // namespace vantuo
