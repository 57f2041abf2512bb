#include "cli/parking_command.h"

#include "games/parking/parking_run.h"

#include <optional>

namespace vantuo::cli {
namespace {

constexpr int kRan = 0;
constexpr int kUsageError = 2;
constexpr qsizetype kMostOptionDigits = 20;

struct ParkingRequest {
  std::optional<QString> accounts;
  std::optional<QString> options;
  std::optional<QString> manual;
  std::optional<QString> email;
  std::optional<QString> password;
};

// Fills request from the arguments after "parking"; an error message otherwise.
std::optional<QString> ParseRequest(const QStringList& arguments, ParkingRequest& request) {
  const auto slotOf = [&request](const QString& option) -> std::optional<QString>* {
    if (option == QLatin1String("--accounts")) return &request.accounts;
    if (option == QLatin1String("--options")) return &request.options;
    if (option == QLatin1String("--manual")) return &request.manual;
    if (option == QLatin1String("--email")) return &request.email;
    if (option == QLatin1String("--password")) return &request.password;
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
  const bool manual = request.manual.has_value();
  if (manual && (request.accounts || request.options)) {
    return QStringLiteral("--accounts and --options do not go with --manual");
  }
  if (!manual && (request.email || request.password)) return QStringLiteral("--email and --password need --manual");
  if (manual && (!request.email || !request.password)) return QStringLiteral("--manual needs --email and --password");
  return std::nullopt;
}

std::optional<ManualAction> ManualActionNamed(const QString& name) {
  if (name == QLatin1String("park")) return ManualAction::Park;
  if (name == QLatin1String("ticket")) return ManualAction::Ticket;
  if (name == QLatin1String("report")) return ManualAction::Report;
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
  QVector<bool> ticks(parking_options::kCount, false);
  for (qsizetype i = 0; i < digits.size(); ++i) {
    const QChar digit = digits.at(i);
    if (digit != QLatin1Char('0') && digit != QLatin1Char('1')) return std::nullopt;
    if (i < ticks.size()) ticks[i] = digit == QLatin1Char('1');
  }
  return ticks;
}

QVector<bool> DefaultOptionTicks() {
  QVector<bool> ticks(parking_options::kCount, false);
  ticks[parking_options::kPark] = true;
  return ticks;
}

int Usage(QTextStream& err, const QString& message) {
  err << message << QLatin1Char('\n') << ParkingUsage() << QLatin1Char('\n');
  err.flush();
  return kUsageError;
}

}  // namespace

QString ParkingUsage() {
  return QStringLiteral(
      "usage: vantuo-cli parking [--accounts 0,2,...] [--options DIGITS]\n"
      "       vantuo-cli parking --manual park|ticket|report --email E --password P");
}

int RunParkingCommand(const QStringList& words, RunContext& context, const ClientSettings& client,
                      const AccountList& accounts, QTextStream& err) {
  ParkingRequest request;
  if (const std::optional<QString> error = ParseRequest(words.mid(1), request)) return Usage(err, *error);

  RunOptions options = context.host().Options();
  if (request.manual) {
    const std::optional<ManualAction> action = ManualActionNamed(*request.manual);
    if (!action) return Usage(err, QStringLiteral("--manual takes park, ticket or report"));
    options.runMode = RunMode::Manual;
    options.manualAction = *action;
    options.manualEmail = request.email->trimmed();
    options.manualPassword = *request.password;
  } else {
    options.runMode = RunMode::Automatic;
    const std::optional<QVector<bool>> accountTicks =
        request.accounts ? AccountTicks(*request.accounts, accounts.count()) : QVector<bool>(accounts.count(), true);
    if (!accountTicks) return Usage(err, QStringLiteral("--accounts takes indices of stored accounts"));
    options.parkingAccounts = *accountTicks;
    if (request.options) {
      const std::optional<QVector<bool>> optionTicks = OptionTicks(*request.options);
      if (!optionTicks) return Usage(err, QStringLiteral("--options takes up to 20 digits 0 or 1"));
      options.parkingOptions = *optionTicks;
    } else if (options.parkingOptions.isEmpty()) {
      options.parkingOptions = DefaultOptionTicks();
    }
  }
  context.host().SetOptions(options);

  ParkingState state;
  RunParking(context, client, state, accounts);
  return kRan;
}

}  // namespace vantuo::cli
