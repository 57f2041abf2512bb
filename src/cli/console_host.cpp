#include "cli/console_host.h"

#include <QMutexLocker>

namespace vantuo::cli {
namespace {

QString PanePrefix(int channel) {
  switch (channel) {
    case kParkingPane: return QStringLiteral("停车| ");
    case kHousePane: return QStringLiteral("住房| ");
    default: return QStringLiteral("收获| ");
  }
}

// A tsv field cannot hold the separators themselves.
QString TsvField(QString text) {
  return text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

void ConsoleHost::DeliverLog(const QString& text, int channel, LogColor color) {
  if (format_ == LogFormat::Text) {
    WriteLine(PanePrefix(channel) + text);
  } else {
    WriteLine(QStringLiteral("append\t%1\t%2\t%3").arg(channel).arg(color).arg(TsvField(text)));
  }
}

void ConsoleHost::RemoveLastLogLine() {
  if (format_ == LogFormat::Tsv) WriteLine(QStringLiteral("remove-last\t0"));
}

void ConsoleHost::RemoveRecentLogLines(const QString& fragment) {
  if (format_ == LogFormat::Tsv) WriteLine(QStringLiteral("remove-recent\t0\t") + TsvField(fragment));
}

void ConsoleHost::WriteLine(const QString& line) {
  const QMutexLocker lock(&lock_);
  out_ << line << '\n';
  out_.flush();
}

}  // namespace vantuo::cli
