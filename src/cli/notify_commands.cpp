#include "cli/notify_commands.h"

#include "cli/run_arguments.h"
#include "history/history_store.h"
#include "notify/channel_report.h"
#include "notify/daily_digest.h"

#include <QDateTime>

namespace vantuo::cli {
namespace {

constexpr int kNotSent = 1;

int Usage(QTextStream& err) {
  err << "vantuo-cli: usage: notify list | notify test [CHANNEL] | notify digest [CHANNEL]\n";
  return kUsageError;
}

int ListChannels(const Settings& settings, QTextStream& out) {
  for (const QString& line : DescribeNoticeChannels(settings)) out << line << '\n';
  out.flush();
  return kRan;
}

int Report(const ChannelReport& report, QTextStream& out) {
  for (const QString& line : report.lines) out << line << '\n';
  out.flush();
  return report.allOk ? kRan : kNotSent;
}

}  // namespace

bool IsNotifyCommand(const QString& name) { return name == QLatin1String("notify"); }

int RunNotifyCommand(const QStringList& command, const QString& dataFolder, const Settings& settings,
                     const ClientSettings& client, QTextStream& out, QTextStream& err) {
  const QString action = command.value(1);
  if (action == QLatin1String("list") && command.size() == 2) return ListChannels(settings, out);
  const bool test = action == QLatin1String("test");
  if ((test || action == QLatin1String("digest")) && command.size() <= 3) {
    const QString only = command.value(2);
    if (!only.isEmpty() && !NotifyChannelNames().contains(only)) {
      err << "vantuo-cli: notify " << action << ": no channel is named " << only << " ("
          << NotifyChannelNames().join(QStringLiteral(", ")) << ")\n";
      return kUsageError;
    }
    if (test) return Report(TestNoticeChannels(settings, client, only), out);
    HistoryStore store(dataFolder);
    const std::optional<Notice> digest = TodaysDigest(store, QDateTime::currentDateTime());
    if (!digest) {
      err << "vantuo-cli: notify digest: the run history cannot be read\n";
      return kNotSent;
    }
    return Report(SendThroughChannels(settings, client, *digest, only), out);
  }
  return Usage(err);
}

}  // namespace vantuo::cli
