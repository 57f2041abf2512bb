#pragma once

// What both programs run the games on, composed in one place from an open
// data folder and its settings: the friend lists, the run history with its
// notice sinks (the log file, and the delivery worker of the notice channels
// the settings switch on), the run summaries and the daily digest through
// that queue when asked for, the client settings with the proxy, and the
// games. The window and vantuo-cli add only what is their own (message
// boxes, standard error).

#include "games/built_in_games.h"
#include "history/history_store.h"
#include "history/notice_delivery.h"
#include "logs/log_file.h"
#include "notify/daily_digest.h"
#include "platform/settings.h"
#include "run/run_summary.h"
#include "session/client_settings.h"
#include "storage/list_stores.h"

#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>

namespace vantuo {

struct EngineSetup {
  QString dataFolder;  // resolved and existing
  GameList games;      // empty: the built-in games
  // The site is on this computer (the demo site): no proxy stands between.
  bool siteOnThisComputer = false;
};

// The client settings of settings, with the system's proxy unless the site
// is on this computer.
ClientSettings ClientSettingsFor(const Settings& settings, bool siteOnThisComputer);

class EngineServices {
 public:
  // settings and logFile outlive this object. The delivery worker's threads
  // start here.
  EngineServices(EngineSetup setup, const Settings& settings, LogFile& logFile);
  ~EngineServices();  // the notices not sent stay queued for the next program
  EngineServices(const EngineServices&) = delete;
  EngineServices& operator=(const EngineServices&) = delete;

  const QString& dataFolder() const { return setup_.dataFolder; }
  ListStores& stores() { return stores_; }
  HistoryStore& history() { return history_; }

  // The games for one environment.
  GameRegistry Games(const GameEnvironment& environment) const { return setup_.games(environment); }
  const GameList& games() const { return setup_.games; }

  // The client settings as they are now, with the proxy found at start.
  ClientSettings Client() const;
  const ProxySettings& proxy() const { return proxy_; }

  // Each notice channel the settings name and cannot make, one line
  // ("...; the channel NAME sends nothing"); they are in the log file too.
  const QStringList& channelProblems() const { return channelProblems_; }
  // notify/daily_digest is 1 but notify/digest_time is no time of day.
  bool digestTimeInvalid() const { return sendDigest_ && !digestTime_; }

  // What to do with a run's summary (on the run's thread): queued for the
  // channels when notify/run_summary is 1 and a channel is set up; empty
  // otherwise.
  std::function<void(const RunSummary&)> SummaryListener();
  // The daily digest at notify/digest_time when notify/daily_digest is 1 and
  // a channel is set up, on the calling thread's event loop.
  void KeepDailyDigest();
  // A test notice through each channel, one line each; on any thread.
  QStringList TestNotices() const;

  // A one-off command's end: a first attempt at the notices due, at most
  // waitMs in all; the rest stay queued.
  void FinishNotices(int waitMs) { delivery_->FinishWithin(waitMs); }
  // The program's end: sends under way are abandoned, their notices stay queued.
  void StopNotices() { delivery_->Stop(); }

 private:
  void StartDelivery();

  const EngineSetup setup_;
  const Settings& settings_;
  LogFile& logFile_;
  ProxySettings proxy_;
  ListStores stores_;
  LogFileNotices fileNotices_;
  HistoryStore history_;
  QStringList channelProblems_;
  std::unique_ptr<NoticeDelivery> delivery_;
  const bool sendFailures_;
  const bool sendSummaries_;
  const bool sendDigest_;
  const std::optional<QTime> digestTime_;
  std::unique_ptr<DailyDigest> digest_;  // goes before delivery_
};

}  // namespace vantuo
