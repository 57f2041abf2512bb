#include "cli/house_command.h"

#include "games/house/house_run.h"

#include <optional>

namespace vantuo::cli {
namespace {

constexpr int kRan = 0;
constexpr int kUsageError = 2;
constexpr qsizetype kMostOptionDigits = 20;
constexpr int kLowestPriceLevel = 1;
constexpr int kHighestPriceLevel = 5;

struct HouseRequest {
  std::optional<QString> accounts;
  std::optional<QString> options;
  std::optional<QString> priceLevel;
};

// Fills request from the arguments after "house"; an error message otherwise.
std::optional<QString> ParseRequest(const QStringList& arguments, HouseRequest& request) {
  const auto slotOf = [&request](const QString& option) -> std::optional<QString>* {
    if (option == QLatin1String("--accounts")) return &request.accounts;
    if (option == QLatin1String("--options")) return &request.options;
    if (option == QLatin1String("--price-level")) return &request.priceLevel;
    return nullptr;
  };
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& option = arguments.at(i);
    std::optional<QString>* slot = slotOf(option);
    if (!slot) {
      // The word may be a misplaced secret: never echo what is not an option.
      if (option.startsWith(QLatin1String("--"))) return QStringLiteral("unknown option ") + option;
      return QStringLiteral("unexpected argument");
    }
    if (slot->has_value()) return option + QStringLiteral(" given twice");
    if (i + 1 >= arguments.size()) return option + QStringLiteral(" needs a value");
    *slot = arguments.at(++i);
  }
  return std::nullopt;
}

// "0,2" → ticks over count accounts; nothing when an index is not one of them.
std::optional<QVector<bool>> AccountTicks(const QString& indices, qsizetype count) {
  QVector<bool> ticks(count, false);
  if (indices.isEmpty()) return ticks;
  for (const QString& part : indices.split(QLatin1Char(','))) {
    bool ok = false;
    const int index = part.trimmed().toInt(&ok, 10);
    if (!ok || index < 0 || index >= count) return std::nullopt;
    ticks[index] = true;
  }
  return ticks;
}

// "1011..." → one tick per option; nothing for any other character.
std::optional<QVector<bool>> OptionTicks(const QString& digits) {
  if (digits.isEmpty() || digits.size() > kMostOptionDigits) return std::nullopt;
  QVector<bool> ticks(house_options::kCount, false);
  for (qsizetype i = 0; i < digits.size(); ++i) {
    const QChar digit = digits.at(i);
    if (digit != QLatin1Char('0') && digit != QLatin1Char('1')) return std::nullopt;
    if (i < ticks.size()) ticks[i] = digit == QLatin1Char('1');
  }
  return ticks;
}

std::optional<int> PriceLevel(const QString& text) {
  bool ok = false;
  const int level = text.toInt(&ok, 10);
  if (!ok || level < kLowestPriceLevel || level > kHighestPriceLevel) return std::nullopt;
  return level;
}

QVector<bool> DefaultOptionTicks() {
  QVector<bool> ticks(house_options::kCount, false);
  ticks[house_options::kMoveHouse] = true;
  return ticks;
}

int Usage(QTextStream& err, const QString& message) {
  err << message << QLatin1Char('\n') << HouseUsage() << QLatin1Char('\n');
  err.flush();
  return kUsageError;
}

}  // namespace

QString HouseUsage() {
  return QStringLiteral("usage: vantuo-cli house [--accounts 0,2,...] [--options DIGITS] [--price-level 1-5]");
}

int RunHouseCommand(const QStringList& words, RunContext& context, const ClientSettings& client,
                    const AccountList& accounts, HouseCycleState& cycle, QTextStream& err) {
  HouseRequest request;
  if (const std::optional<QString> error = ParseRequest(words.mid(1), request)) return Usage(err, *error);

  RunOptions options = context.host().Options();
  const std::optional<QVector<bool>> accountTicks =
      request.accounts ? AccountTicks(*request.accounts, accounts.count()) : QVector<bool>(accounts.count(), true);
  if (!accountTicks) return Usage(err, QStringLiteral("--accounts takes indices of stored accounts"));
  options.houseAccounts = *accountTicks;
  if (request.options) {
    const std::optional<QVector<bool>> optionTicks = OptionTicks(*request.options);
    if (!optionTicks) return Usage(err, QStringLiteral("--options takes up to 20 digits 0 or 1"));
    options.houseOptions = *optionTicks;
  } else if (options.houseOptions.isEmpty()) {
    options.houseOptions = DefaultOptionTicks();
  }
  if (request.priceLevel) {
    const std::optional<int> level = PriceLevel(*request.priceLevel);
    if (!level) return Usage(err, QStringLiteral("--price-level takes a number from 1 to 5"));
    options.stealPriceLevel = *level;
  }
  context.host().SetOptions(options);

  HouseState state;
  RunHouse(context, client, state, cycle, accounts);
  return kRan;
}

}  // namespace vantuo::cli
