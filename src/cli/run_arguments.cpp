#include "cli/run_arguments.h"

#include "session/scraping.h"
#include "storage/run_settings.h"

namespace vantuo::cli {
std::optional<QString> ParseOptionValues(const QStringList& arguments, const QStringList& optionNames,
                                         QHash<QString, QString>& values) {
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& option = arguments.at(i);
    if (!optionNames.contains(option)) {
      if (option.startsWith(QLatin1String("--"))) return QStringLiteral("unknown option ") + option;
      return QStringLiteral("unexpected argument");
    }
    // Looks in values itself, so a caller must pass it in empty.
    if (values.contains(option)) return option + QStringLiteral(" given twice");
    if (i + 1 >= arguments.size()) return option + QStringLiteral(" needs a value");
    // The next word is the value whatever it looks like: in "--email --password" the e-mail
    // becomes "--password".
    values.insert(option, arguments.at(++i));
  }
  return std::nullopt;
}

std::optional<QString> OptionValue(const QHash<QString, QString>& values, const QString& option) {
  const auto found = values.constFind(option);
  if (found == values.constEnd()) return std::nullopt;
  return *found;
}

std::optional<QVector<bool>> AccountTicks(const QString& indices, qsizetype count) {
  QVector<bool> ticks(count, false);
  if (indices.isEmpty()) return ticks;
  // Blanks around an index and repeated indices are accepted; an empty part, as in "0,,2", is
  // refused.
  for (const QString& part : indices.split(QLatin1Char(','))) {
    bool ok = false;
    const int index = part.trimmed().toInt(&ok, 10);
    if (!ok || index < 0 || index >= count) return std::nullopt;
    ticks[index] = true;
  }
  return ticks;
}

bool SiteRootIsSet(const QString& siteRoot, QTextStream& err) {
  if (!siteRoot.trimmed().isEmpty()) return true;
  err << "vantuo-cli: site/root is not set: give --site URL, or write root=URL in [site] of vantuo.ini "
         "(vantuo-cli config init writes one)\n";
  err.flush();
  return false;
}

std::optional<QString> StoredPassword(const AccountList& accounts, const QString& email) {
  const QString wanted = TrimSpacesAndControls(email);
  for (qsizetype i = 0; i < accounts.count(); ++i) {
    if (TrimSpacesAndControls(accounts.emails.at(i)) == wanted) return accounts.passwords.value(i);
  }
  return std::nullopt;
}

int CommandUsageError(QTextStream& err, const QString& command, const QString& message) {
  err << "vantuo-cli: " << command << ": " << message << " (vantuo-cli " << command << " --help shows the usage)\n";
  err.flush();
  return kUsageError;
}

}  // namespace vantuo::cli
