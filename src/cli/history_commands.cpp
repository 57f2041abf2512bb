#include "cli/history_commands.h"

#include "cli/console_notices.h"
#include "cli/run_arguments.h"
#include "history/history_queries.h"
#include "storage/list_stores.h"

#include <QDateTime>

#include <cstdio>
#include <optional>

namespace vantuo::cli {
namespace {

// Also returned when the account list cannot be read, so a status of 1 may mean either file.
constexpr int kHistoryFailed = 1;

const QString kStatusHeader = QStringLiteral(
    "account\tlast_parking\tlast_parking_outcome\tlast_house\tlast_house_outcome\tcash\tgain_24h\tgain_7d\t"
    "failed_logins");
const QString kHistoryHeader = QStringLiteral(
    "start\tend\tkind\taccount\tpass\tlogged_in\tsteps\tcash_before\tcash_after\tgained\trequests\toutcome\treason");

// Each tab, line feed and carriage return becomes one space, so a value can add neither a column
// nor a row: "a", tab, "b" comes out as "a b".
QString TsvField(QString text) {
  return text.replace(QLatin1Char('\t'), QLatin1Char(' '))
      .replace(QLatin1Char('\n'), QLatin1Char(' '))
      .replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// "2024-05-01T08:30:00Z" without a QDateTime: tsv prints two per account.
QString IsoUtc(qint64 seconds) {
  // Rounds down for times before 1970 too, where plain division would round towards zero. For -1
  // this gives day -1 and 86399 seconds into it, so 1969-12-31T23:59:59Z.
  const qint64 days = seconds >= 0 ? seconds / kSecondsPerDay : (seconds - kSecondsPerDay + 1) / kSecondsPerDay;
  const qint64 inDay = seconds - days * kSecondsPerDay;
  int year = 0;
  int month = 0;
  int day = 0;
  QDate(1970, 1, 1).addDays(days).getDate(&year, &month, &day);
  // A four-digit year needs 20 characters and the closing null; snprintf would cut a longer text
  // rather than write past the end.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, static_cast<int>(inDay / 3600),
                static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
  return QString::fromLatin1(text);
}

// Text: local time to the second; tsv: ISO 8601 in UTC.
QString Time(qint64 seconds, LogFormat format) {
  if (format == LogFormat::Tsv) return IsoUtc(seconds);
  return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// An unknown amount becomes an empty field, which keeps it apart from a real 0.
QString Number(const std::optional<qint64>& value) { return value ? QString::number(*value) : QString(); }

// Only gains carry an added sign: 5 gives "+5", 0 gives "0" and -5 gives "-5".
QString Signed(qint64 value) { return value > 0 ? QLatin1Char('+') + QString::number(value) : QString::number(value); }

QString LastTurnText(const std::optional<LastTurn>& last, LogFormat format) {
  if (!last) return QStringLiteral("-");
  return Time(last->at, format) + QLatin1Char(' ') + last->outcome;
}

// tsv: the time and the outcome, each in its own column (both empty without a turn).
QStringList LastTurnFields(const std::optional<LastTurn>& last) {
  if (!last) return {QString(), QString()};
  return {IsoUtc(last->at), last->outcome};
}

QString StatusLine(const AccountStatus& status, LogFormat format) {
  if (format == LogFormat::Tsv) {
    return (QStringList{TsvField(status.email)} + LastTurnFields(status.LastOf(RunKind::Parking)) +
            LastTurnFields(status.LastOf(RunKind::House)) +
            QStringList{Number(status.cash), QString::number(status.gain24h), QString::number(status.gain7d),
                        QString::number(status.failedLogins)})
        .join(QLatin1Char('\t'));
  }
  const QString parking = LastTurnText(status.LastOf(RunKind::Parking), format);
  const QString house = LastTurnText(status.LastOf(RunKind::House), format);
  return status.email + QStringLiteral("  parking: ") + parking + QStringLiteral("  house: ") + house +
         QStringLiteral("  cash: ") + (status.cash ? QString::number(*status.cash) : QStringLiteral("-")) +
         QStringLiteral("  24h: ") + Signed(status.gain24h) + QStringLiteral("  7d: ") + Signed(status.gain7d) +
         QStringLiteral("  failed log-ins: ") + QString::number(status.failedLogins);
}

// The tsv form fills every column on each row, if need be with an empty field, so positions stay
// fixed. The text form shows only the end time and leaves out parts that have nothing to say.
QString TurnLine(const TurnRow& row, LogFormat format) {
  if (format == LogFormat::Tsv) {
    return QStringList{Time(row.startedAt, format),
                       Time(row.endedAt, format),
                       row.kind,
                       TsvField(row.email),
                       QString::number(row.pass),
                       row.loggedIn ? QStringLiteral("1") : QStringLiteral("0"),
                       row.steps,
                       Number(row.cashBefore),
                       Number(row.cashAfter),
                       QString::number(row.gained),
                       QString::number(row.requests),
                       row.outcome,
                       TsvField(row.failure)}
        .join(QLatin1Char('\t'));
  }
  QString line = Time(row.endedAt, format) + QStringLiteral("  ") + row.kind + QStringLiteral("  ") + row.email +
                 QStringLiteral("  ") + row.outcome;
  // Only the value 2 is named here; tsv prints the pass number whatever it is.
  if (row.pass == 2) line += QStringLiteral("  second pass");
  if (!row.steps.isEmpty()) line += QStringLiteral("  steps: ") + row.steps;
  // One known amount is enough to show the pair, and the unknown side stays blank: 100 before and
  // nothing after reads "100->".
  if (row.cashBefore || row.cashAfter) {
    line += QStringLiteral("  cash: ") + Number(row.cashBefore) + QStringLiteral("->") + Number(row.cashAfter);
  }
  line += QStringLiteral("  gained: ") + Signed(row.gained) + QStringLiteral("  requests: ") +
          QString::number(row.requests);
  if (!row.failure.isEmpty()) line += QStringLiteral("  ") + row.failure;
  return line;
}

// Returns the exit status so that a caller can report and leave in one statement.
int Usage(QTextStream& err, const QString& message) {
  err << "vantuo-cli: " << message << '\n';
  err.flush();
  return kUsageError;
}

// The history's connection; null with nothing to read. failed is set when the
// file is there but cannot be read.
std::unique_ptr<HistoryConnection> Connect(HistoryStore& store, bool* failed) {
  // Starts as Failed, so a null connection counts as a failure unless the store says the file is
  // missing.
  HistoryConnection::OpenResult result = HistoryConnection::OpenResult::Failed;
  std::unique_ptr<HistoryConnection> connection = store.Connect(HistoryConnection::Mode::ExistingOnly, &result);
  *failed = !connection && result != HistoryConnection::OpenResult::Missing;
  return connection;
}

int CannotRead(QTextStream& err) {
  err << "vantuo-cli: the run history cannot be read\n";
  err.flush();
  return kHistoryFailed;
}

int ShowStatus(const QStringList& arguments, const QString& dataFolder, const Settings& settings, LogFormat format,
               QTextStream& out, QTextStream& err, HistoryStore& store) {
  if (!arguments.isEmpty()) return Usage(err, QStringLiteral("status takes no arguments"));
  AccountStore accounts(StorageLocation::InFolder(dataFolder, settings));
  if (accounts.Load() == StorageResult::Failed) {
    err << "vantuo-cli: the account list cannot be read\n";
    err.flush();
    return kHistoryFailed;
  }
  const QStringList emails = accounts.Snapshot().emails;
  bool failed = false;
  const std::unique_ptr<HistoryConnection> connection = Connect(store, &failed);
  if (failed) return CannotRead(err);
  std::optional<QVector<AccountStatus>> rows;
  if (connection) {
    rows = ReadAccountStatus(connection->db(), emails, QDateTime::currentSecsSinceEpoch());
    if (!rows) return CannotRead(err);
  } else {
    rows = QVector<AccountStatus>(emails.size());
    for (qsizetype i = 0; i < emails.size(); ++i) (*rows)[i].email = emails.at(i);
  }
  if (format == LogFormat::Tsv) out << kStatusHeader << '\n';
  for (const AccountStatus& row : std::as_const(*rows)) out << StatusLine(row, format) << '\n';
  out.flush();
  return kRan;
}

int ShowHistory(const QStringList& arguments, LogFormat format, QTextStream& out, QTextStream& err,
                HistoryStore& store) {
  const QString daysOption = QStringLiteral("--days");
  const QString accountOption = QStringLiteral("--account");
  QHash<QString, QString> values;
  if (const std::optional<QString> error = ParseOptionValues(arguments, {daysOption, accountOption}, values)) {
    return Usage(err, *error);
  }
  int days = kDefaultHistoryDays;
  if (const std::optional<QString> text = OptionValue(values, daysOption)) {
    bool ok = false;
    days = text->toInt(&ok, 10);
    if (!ok || days < 1 || days > kMostHistoryDays) {
      return Usage(err, QStringLiteral("--days takes a number from 1 to %1").arg(kMostHistoryDays));
    }
  }
  const QString account = OptionValue(values, accountOption).value_or(QString());
  bool failed = false;
  const std::unique_ptr<HistoryConnection> connection = Connect(store, &failed);
  if (failed) return CannotRead(err);
  if (format == LogFormat::Tsv) out << kHistoryHeader << '\n';
  qint64 shown = 0;
  if (connection) {
    const qint64 since = QDateTime::currentSecsSinceEpoch() - days * kSecondsPerDay;
    const bool read = ReadTurns(connection->db(), since, account, [&](const TurnRow& row) {
      out << TurnLine(row, format) << '\n';
      ++shown;
    });
    out.flush();
    if (!read) return CannotRead(err);
  }
  // In tsv the header alone says it: a script reads no row as a turn.
  if (shown == 0 && format == LogFormat::Text) out << "no turns\n";
  out.flush();
  return kRan;
}

}  // namespace

// The match is exact and case-sensitive. RunHistoryCommand takes any first word other than
// "status" for history, so a caller has to ask here first.
bool IsHistoryCommand(const QString& name) {
  return name == QLatin1String("status") || name == QLatin1String("history");
}

// words must hold at least the command's name, as front() is called without a check.
int RunHistoryCommand(const QStringList& words, const QString& dataFolder, const Settings& settings,
                      LogFormat format, QTextStream& out, QTextStream& err) {
  HistoryStore store(dataFolder);
  ErrNoticeSink notices(err);  // a file that was no database is told there
  // Added before either view connects, so that notices raised while the file is opened are shown.
  store.AddNoticeSink(&notices);
  const int status = words.front() == QLatin1String("status")
                         ? ShowStatus(words.mid(1), dataFolder, settings, format, out, err, store)
                         : ShowHistory(words.mid(1), format, out, err, store);
  // notices is destroyed before store, being declared after it; taking it out here keeps the store
  // from holding a pointer to a dead sink.
  store.RemoveNoticeSink(&notices);
  return status;
}

}  // namespace vantuo::cli
