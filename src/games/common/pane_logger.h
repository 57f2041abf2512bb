#pragma once

// The lines every game writes the same way into its pane: the account's
// header, the cash before and after with the profit, the banners around a
// pass.

#include "run/run_context.h"

#include <QString>

#include <optional>

namespace vantuo {

// A whole decimal number (an optional sign, digits), or nothing.
std::optional<qint64> WholeNumber(const QString& text);

class PaneLogger {
 public:
  PaneLogger(const RunContext& context, int pane) : context_(context), pane_(pane) {}

  void Blue(const QString& text) const { context_.Log(text, pane_, kBlue); }
  void Red(const QString& text) const { context_.Log(text, pane_, kRed); }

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
  const RunContext& context_;
  const int pane_;
};

}  // namespace vantuo
