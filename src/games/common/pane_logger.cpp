/*
 * Builds the pane lines the games share and sends them out through Blue, which adds the pane and
 * the colour; a profit is also reported to the run context.
 */
#include "games/common/pane_logger.h"

namespace vantuo {

std::optional<qint64> WholeNumber(const QString& text) {
  bool ok = false;
  // Text that is not a number as a whole is refused, as is one beyond 64 bits: "12元" gives
  // nothing, not 12.
  const qint64 value = text.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  return value;
}

void PaneLogger::Name(const QString& name) const { Blue(QStringLiteral("姓    名:") + name); }

void PaneLogger::Cash(const QString& cash) const { Blue(QStringLiteral("我的现金:") + cash + QStringLiteral("元")); }

void PaneLogger::CashWithProfit(const QString& cash, qint64 profit, ProfitSpacing spacing) const {
  const QString opener = spacing == ProfitSpacing::Spaced ? QStringLiteral("元 [盈利:") : QStringLiteral("元[盈利:");
  Blue(QStringLiteral("我的现金:") + cash + opener + QString::number(profit) + QStringLiteral("元]"));
  context_.NoteMoneyGained(profit);
}

void PaneLogger::Banner(const QString& text) const {
  const QString stars(10, QLatin1Char('*'));
  Blue(stars + text + stars);
}

}  // namespace vantuo
