/*
 * Builds the engine's services from a setup and settings and takes them apart in a fixed order.
 * The constructor attaches the log file's sink and registers the channels' secrets before
 * StartDelivery, which may already write to that log. Summaries and the digest share one delivery
 * worker, so both depend on its channel count.
 */
#include "engine/engine_services.h"

#include "notify/channel_report.h"
#include "notify/notice_channels.h"
#include "notify/notices.h"
#include "run/run_kind.h"
#include "session/site_session.h"

#include <QDateTime>

#include <utility>

namespace vantuo {
namespace {

EngineSetup WithGames(EngineSetup setup) {
  // An empty std::function tests false; Games() calls this member unchecked, which would throw on
  // an empty one.
  if (!setup.games) setup.games = &BuiltInGames;
  return setup;
}

}  // namespace

ClientSettings ClientSettingsFor(const Settings& settings, bool siteOnThisComputer) {
  ClientSettings client = ReadClientSettings(settings);
  if (!siteOnThisComputer) client.proxy = DiscoverProxy();
  return client;
}

// Members initialise in declaration order, so setup_ comes first: the parameter is moved from, and
// the later initialisers read setup_.
EngineServices::EngineServices(EngineSetup setup, const Settings& settings, LogFile& logFile)
    : setup_(WithGames(std::move(setup))),
      settings_(settings),
      logFile_(logFile),
      proxy_(setup_.siteOnThisComputer ? ProxySettings{} : DiscoverProxy()),
      stores_(StorageLocation::InFolder(setup_.dataFolder, settings)),
      fileNotices_(logFile),
      history_(setup_.dataFolder),
      sendFailures_(settings.Number(keys::kNotifyFailures) == 1),
      sendSummaries_(settings.Number(keys::kNotifyRunSummary) == 1),
      sendDigest_(settings.Number(keys::kNotifyDailyDigest) == 1),
      digestTime_(DigestTime(settings)) {
  history_.AddNoticeSink(&fileNotices_);
  logFile_.AddSecrets(NoticeChannelSecrets(settings_));
  StartDelivery();
}

EngineServices::~EngineServices() {
  // The digest refers to delivery_ and goes first; the sink is then detached, so the history hands
  // the worker nothing while it stops.
  digest_.reset();
  if (sendFailures_) history_.RemoveNoticeSink(delivery_.get());
  delivery_->Stop();
  history_.RemoveNoticeSink(&fileNotices_);
}

void EngineServices::StartDelivery() {
  NoticeDeliveryOptions options;
  options.retrySeconds = NoticeRetryIntervals(settings_);
  options.logLine = [this](const QString& line) { logFile_.NoticeNote(line); };
  ClientSettings channelClient = Client();
  // Read from options here because options is moved away below.
  channelClient.abandon = options.abandon;
  NoticeChannels channels = MakeNoticeChannels(settings_, channelClient);
  for (const ChannelError& error : channels.errors) {
    const QString line = error.message + QStringLiteral("; the channel ") + error.channel + QStringLiteral(" sends nothing");
    channelProblems_ << line;
    logFile_.NoticeNote(line);
  }
  // Created even with no channels, so channelCount() can be asked without a null check.
  delivery_ = std::make_unique<NoticeDelivery>(history_, std::move(channels.channels), std::move(options));
  if (sendFailures_) history_.AddNoticeSink(delivery_.get());
}

ClientSettings EngineServices::Client() const {
  ClientSettings client = ReadClientSettings(settings_);
  client.proxy = proxy_;
  return client;
}

std::function<void(const RunSummary&)> EngineServices::SummaryListener() {
  if (!sendSummaries_ || delivery_->channelCount() == 0) return {};
  // The function captures this and must not outlive the object; summaries of runs that are no
  // cycle are passed over.
  return [this](const RunSummary& summary) {
    if (IsCycle(summary.kind)) delivery_->Deliver(RunSummaryNotice(summary, QDateTime::currentSecsSinceEpoch()));
  };
}

void EngineServices::KeepDailyDigest() {
  if (sendDigest_ && digestTime_ && delivery_->channelCount() > 0) {
    digest_ = std::make_unique<DailyDigest>(history_, *delivery_, *digestTime_);
  }
}

QStringList EngineServices::TestNotices() const { return TestNoticeChannels(settings_, Client()).lines; }

}  // namespace vantuo
