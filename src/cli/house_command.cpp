#include "cli/house_command.h"

#include "cli/option_names.h"
#include "cli/run_arguments.h"
#include "run/game_run.h"
#include "storage/run_settings.h"

#include <optional>

namespace vantuo::cli {
namespace {

// Both ends are allowed. HouseUsage and the error message spell out 1 and 5 themselves and have to
// change along with these.
constexpr int kLowestPriceLevel = 1;
constexpr int kHighestPriceLevel = 5;

// An unset field means the option was not given, which differs from an empty value: without
// --accounts all accounts are ticked, with an empty one none.
struct HouseRequest {
  std::optional<QString> accounts;
  std::optional<QString> options;
  std::optional<QString> priceLevel;
};

// Fills request from the arguments after "house"; an error message otherwise.
std::optional<QString> ParseRequest(const QStringList& arguments, HouseRequest& request) {
  const QString accounts = QStringLiteral("--accounts");
  const QString options = QStringLiteral("--options");
  const QString priceLevel = QStringLiteral("--price-level");
  QHash<QString, QString> values;
  if (std::optional<QString> error = ParseOptionValues(arguments, {accounts, options, priceLevel}, values)) {
    return error;
  }
  request.accounts = OptionValue(values, accounts);
  request.options = OptionValue(values, options);
  request.priceLevel = OptionValue(values, priceLevel);
  return std::nullopt;
}

// Gives nothing for text that is no decimal number or lies outside the range, such as "x", "0" or
// "6".
std::optional<int> PriceLevel(const QString& text) {
  bool ok = false;
  const int level = text.toInt(&ok, 10);
  if (!ok || level < kLowestPriceLevel || level > kHighestPriceLevel) return std::nullopt;
  return level;
}

int Usage(QTextStream& err, const QString& message) {
  err << message << QLatin1Char('\n') << HouseUsage() << QLatin1Char('\n');
  err.flush();
  return kUsageError;
}

}  // namespace

QString HouseUsage() {
  return QStringLiteral("usage: vantuo-cli house [--accounts 0,2,...] [--options NAMES|DIGITS] [--price-level 1-5]");
}

int RunHouseCommand(const QStringList& words, RunContext& context, const ClientSettings& client,
                    const AccountList& accounts, const GameRegistry& games, QTextStream& err) {
  HouseRequest request;
  if (const std::optional<QString> error = ParseRequest(words.mid(1), request)) return Usage(err, *error);

  RunOptions options = context.host().Options();
  const std::optional<QVector<bool>> accountTicks =
      request.accounts ? AccountTicks(*request.accounts, accounts.count()) : QVector<bool>(accounts.count(), true);
  if (!accountTicks) return Usage(err, QStringLiteral("--accounts takes indices of stored accounts"));
  const bool wasSet = options.IsSet(RunKind::House);
  CycleOptions& house = options.Of(RunKind::House);
  house.accounts = *accountTicks;
  if (request.options) {
    QString error;
    const std::optional<QVector<bool>> optionTicks =
        ParseOptionTicks(*request.options, games, RunKind::House, kOptionFlagCount, &error);
    if (!optionTicks) return Usage(err, QStringLiteral("--options: ") + error);
    house.ticked = games.TickedNames(RunKind::House, *optionTicks);
  } else if (!wasSet) {
    house.ticked = games.TickedNames(RunKind::House, games.DefaultTicks(RunKind::House));
  }
  if (request.priceLevel) {
    const std::optional<int> level = PriceLevel(*request.priceLevel);
    if (!level) return Usage(err, QStringLiteral("--price-level takes a number from 1 to 5"));
    options.stealPriceLevel = *level;
  }
  if (!SiteRootIsSet(client.siteRoot, err)) return kUsageError;
  context.host().SetOptions(options);

  RunCycle(RunKind::House, context, client, games, accounts);
  return kRan;
}

}  // namespace vantuo::cli
