#include "cli/notify_commands.h"

#include "cli/run_arguments.h"
#include "notify/notice_delivery.h"

namespace vantuo::cli {
namespace {

constexpr int kNotSent = 1;

int Usage(QTextStream& err) {
  err << "vantuo-cli: usage: notify list | notify test [CHANNEL]\n";
  return kUsageError;
}

int ListChannels(const Settings& settings, QTextStream& out) {
  for (const QString& line : DescribeNoticeChannels(settings)) out << line << '\n';
  out.flush();
  return kRan;
}

int TestChannels(const QString& only, const Settings& settings, const ClientSettings& client, QTextStream& out) {
  const ChannelTestReport report = TestNoticeChannels(settings, client, only);
  for (const QString& line : report.lines) out << line << '\n';
  out.flush();
  return report.allOk ? kRan : kNotSent;
}

}  // namespace

bool IsNotifyCommand(const QString& name) { return name == QLatin1String("notify"); }

int RunNotifyCommand(const QStringList& command, const Settings& settings, const ClientSettings& client,
                     QTextStream& out, QTextStream& err) {
  const QString action = command.value(1);
  if (action == QLatin1String("list") && command.size() == 2) return ListChannels(settings, out);
  if (action == QLatin1String("test") && command.size() <= 3) {
    const QString only = command.value(2);
    if (!only.isEmpty() && !NotifyChannelNames().contains(only)) {
      err << "vantuo-cli: notify test: no channel is named " << only << " (" << NotifyChannelNames().join(QStringLiteral(", "))
          << ")\n";
      return kUsageError;
    }
    return TestChannels(only, settings, client, out);
  }
  return Usage(err);
}

}  // namespace vantuo::cli
