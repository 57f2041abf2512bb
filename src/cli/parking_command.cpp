#include "cli/parking_command.h"

#include "cli/option_names.h"
#include "cli/run_arguments.h"
#include "run/game_run.h"
#include "storage/run_settings.h"

#include <optional>

namespace vantuo::cli {
namespace {

// A field is unset when its option was not given. Whether manual is set decides the mode, and with
// it which other fields may be used.
struct ParkingRequest {
  std::optional<QString> accounts;
  std::optional<QString> options;
  std::optional<QString> manual;
  std::optional<QString> email;
  std::optional<QString> password;
  std::optional<QString> nickname;
};

// Fills request from the arguments after "parking"; an error message otherwise.
std::optional<QString> ParseRequest(const QStringList& arguments, ParkingRequest& request) {
  const QString accounts = QStringLiteral("--accounts");
  const QString options = QStringLiteral("--options");
  const QString manualOption = QStringLiteral("--manual");
  const QString email = QStringLiteral("--email");
  const QString password = QStringLiteral("--password");
  const QString nickname = QStringLiteral("--nickname");
  QHash<QString, QString> values;
  if (std::optional<QString> error =
          ParseOptionValues(arguments, {accounts, options, manualOption, email, password, nickname}, values)) {
    return error;
  }
  request.accounts = OptionValue(values, accounts);
  request.options = OptionValue(values, options);
  request.manual = OptionValue(values, manualOption);
  request.email = OptionValue(values, email);
  request.password = OptionValue(values, password);
  request.nickname = OptionValue(values, nickname);
  const bool manual = request.manual.has_value();
  if (manual && (request.accounts || request.options || request.nickname)) {
    return QStringLiteral("--accounts, --options and --nickname do not go with --manual");
  }
  if (!manual && (request.email || request.password)) return QStringLiteral("--email and --password need --manual");
  if (manual && !request.email) return QStringLiteral("--manual needs --email");
  return std::nullopt;
}

// Names match exactly, so "Park" gives nothing and ends as a usage error.
std::optional<ManualAction> ManualActionNamed(const QString& name) {
  if (name == QLatin1String("park")) return ManualAction::Park;
  if (name == QLatin1String("ticket")) return ManualAction::Ticket;
  if (name == QLatin1String("report")) return ManualAction::Report;
  return std::nullopt;
}

int Usage(QTextStream& err, const QString& message) {
  err << message << QLatin1Char('\n') << ParkingUsage() << QLatin1Char('\n');
  err.flush();
  return kUsageError;
}

}  // namespace

QString ParkingUsage() {
  return QStringLiteral(
      "usage: vantuo-cli parking [--accounts 0,2,...] [--options NAMES|DIGITS] [--nickname TEXT]\n"
      "       vantuo-cli parking --manual park|ticket|report --email E [--password P]");
}

int RunParkingCommand(const QStringList& words, RunContext& context, const ClientSettings& client,
                      const AccountList& accounts, const GameRegistry& games, QTextStream& err) {
  ParkingRequest request;
  if (const std::optional<QString> error = ParseRequest(words.mid(1), request)) return Usage(err, *error);

  RunOptions options = context.host().Options();
  if (request.manual) {
    const std::optional<ManualAction> action = ManualActionNamed(*request.manual);
    if (!action) return Usage(err, QStringLiteral("--manual takes park, ticket or report"));
    options.runMode = RunMode::Manual;
    const std::optional<QString> password = request.password ? request.password : StoredPassword(accounts, *request.email);
    if (!password) return Usage(err, QStringLiteral("no stored account has the e-mail of --email; give --password"));
    options.manual = {request.email->trimmed(), *password, *action};
  } else {
    options.runMode = RunMode::Automatic;
    const std::optional<QVector<bool>> accountTicks =
        request.accounts ? AccountTicks(*request.accounts, accounts.count()) : QVector<bool>(accounts.count(), true);
    if (!accountTicks) return Usage(err, QStringLiteral("--accounts takes indices of stored accounts"));
    const bool wasSet = options.IsSet(RunKind::Parking);
    CycleOptions& parking = options.Of(RunKind::Parking);
    parking.accounts = *accountTicks;
    if (request.options) {
      QString error;
      const std::optional<QVector<bool>> optionTicks =
          ParseOptionTicks(*request.options, games, RunKind::Parking, kOptionFlagCount, &error);
      if (!optionTicks) return Usage(err, QStringLiteral("--options: ") + error);
      parking.ticked = games.TickedNames(RunKind::Parking, *optionTicks);
    } else if (!wasSet) {
      parking.ticked = games.TickedNames(RunKind::Parking, games.DefaultTicks(RunKind::Parking));
    }
    if (request.nickname) options.slaveNickname = *request.nickname;
  }
  if (!SiteRootIsSet(client.siteRoot, err)) return kUsageError;
  context.host().SetOptions(options);

  RunCycle(RunKind::Parking, context, client, games, accounts);
  return kRan;
}

}  // namespace vantuo::cli
