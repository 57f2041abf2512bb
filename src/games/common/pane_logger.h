#pragma once

// The lines every game writes the same way into its pane: the account's
// header, the cash before and after with the profit, the banners around a
// pass. The money lines and the failure lines also go to the turn's tally,
// so that the run's history holds what the pane shows.

#include "run/run_context.h"
#include "run/run_record.h"

#include <QString>

#include <optional>

namespace vantuo {

// A whole decimal number (an optional sign, digits), or nothing.
std::optional<qint64> WholeNumber(const QString& text);

class PaneLogger {
 public:
  // tally: the turn's, or null outside a recorded turn.
  PaneLogger(const RunContext& context, int pane, TurnTally* tally = nullptr)
      : context_(context), pane_(pane), tally_(tally) {}

  void Blue(const QString& text) const { context_.Log(text, pane_, kBlue); }
  void Red(const QString& text) const { context_.Log(text, pane_, kRed); }
  // A red line that tells why the step failed.
  void Failure(const QString& text) const;

  // "姓    名:" and the name.
  void Name(const QString& name) const;
  // "我的现金:" and the cash in 元.
  void Cash(const QString& cash) const;
  // "我的现金:", the cash, and the profit since the start ("元[盈利:N元]"; the
  // house game writes a space before "["). The profit counts in the run's
  // summary.
  enum class ProfitSpacing { Tight, Spaced };
  void CashWithProfit(const QString& cash, qint64 profit, ProfitSpacing spacing = ProfitSpacing::Tight) const;
  // "**********" text "**********".
  void Banner(const QString& text) const;

 private:
  void NoteCash(const QString& cash) const;

  const RunContext& context_;
  const int pane_;
  TurnTally* const tally_;
};

}  // namespace vantuo
