#include "cli/sell_command.h"

#include "cli/run_arguments.h"
#include "run/game_run.h"

#include <optional>

namespace vantuo::cli {
namespace {

int Usage(QTextStream& err, const QString& message) {
  err << message << QLatin1Char('\n') << SellUsage() << QLatin1Char('\n');
  err.flush();
  return kUsageError;
}

}  // namespace

QString SellUsage() { return QStringLiteral("usage: vantuo-cli sell [--accounts 0,2,...]"); }

int RunSellCommand(const QStringList& words, RunContext& context, const ClientSettings& client,
                   const AccountList& accounts, const GameRegistry& games, QTextStream& err) {
  const QString accountsOption = QStringLiteral("--accounts");
  QHash<QString, QString> values;
  if (const std::optional<QString> error = ParseOptionValues(words.mid(1), {accountsOption}, values)) {
    return Usage(err, *error);
  }
  const std::optional<QString> indices = OptionValue(values, accountsOption);
  const std::optional<QVector<bool>> ticks =
      indices ? AccountTicks(*indices, accounts.count()) : QVector<bool>(accounts.count(), true);
  if (!ticks) return Usage(err, QStringLiteral("--accounts takes indices of stored accounts"));
  if (!SiteRootIsSet(client.siteRoot, err)) return kUsageError;

  JobRequest request;
  request.client = client;
  request.accounts = accounts;
  request.accountTicks = *ticks;
  RunJob(RunKind::Selling, context, games, request);
  return kRan;
}

}  // namespace vantuo::cli
