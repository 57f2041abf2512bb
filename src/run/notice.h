#pragma once

// Notices: what the program tells its user beyond the panes when something
// needs attention (an account that keeps failing to log in, a run in which
// every log-in failed, a history file that had to be moved aside). Whoever
// shows them (the tray, standard error, a log file, a webhook) implements
// NoticeSink. Never carries a password.

#include "run/run_kind.h"
#include "run/run_summary.h"

#include <QString>

#include <optional>

namespace vantuo {

enum class NoticeEvent {
  LoginFailures,     // an account's log-in failed in three runs in a row
  AllLoginsFailed,   // a run ended with every log-in failed
  HistoryMovedAside, // history.sqlite was no database; moved aside, a fresh one started
  HistoryUnwritable, // a turn could not be written to the history after its retries
  SiteUnreachable,   // the site has not answered for notify/site_down_after_s
  SiteRecovered,     // the site answers again after a site-unreachable notice
  ListUnreadable,    // a list or the run settings could not be read at a run's start
  FileRefused,       // a history or log file was no regular file; the run goes on without it
  RunSummarised,     // a cycle run ended: its figures (sent only when asked for)
  DailyDigest,       // the day's runs per account (sent only when asked for)
  Test,              // "notify test": a notice to see a channel work
};

// Whatever tells of something gone wrong (notify/failures switches them):
// every event but the summaries, digests and tests.
bool IsFailureNotice(NoticeEvent event);

// "login-failures", "all-logins-failed", "history-moved-aside",
// "history-unwritable", "site-unreachable", "site-recovered", "list-unreadable",
// "file-refused", "run-summary", "daily-digest", "test".
QString NoticeEventName(NoticeEvent event);
// The event of a name NoticeEventName gives; nothing for any other text.
std::optional<NoticeEvent> NoticeEventOfName(const QString& name);
// The failure notices of accounts, sent at most once per event and account an hour.
bool IsAccountNotice(NoticeEvent event);

struct Notice {
  NoticeEvent event = NoticeEvent::LoginFailures;
  QString account;               // e-mail; empty when the notice is about no one account
  std::optional<RunKind> kind;   // the run kind it happened in, when any
  qint64 time = 0;               // Unix seconds
  QString reason;                // short, shown as it stands
  QString details{};             // further lines for people (a digest's accounts); may be empty
  std::optional<RunSummary> run{};  // the figures of a summarised run
};

// One line of text for people: the reason, the kind and the account.
QString NoticeText(const Notice& notice);

// Called on whatever thread the notice arises on (a run's thread, mostly);
// must return soon and never throw.
class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  virtual void Deliver(const Notice& notice) = 0;
};

enum class ChannelSend {
  Delivered,  // the receiver took it
  Failed,     // worth trying again later
  Refused,    // never deliverable as configured (a bad address, a bad template)
};

struct ChannelSendResult {
  ChannelSend result = ChannelSend::Failed;
  QString reason;  // for the log file: never a token, key or password
};

// One way out of the program for a notice: a webhook, a push service, e-mail.
// Send blocks for at most the channel's own bounds and never throws; it is
// called from the delivery worker, never from a run's thread.
class NoticeChannel {
 public:
  virtual ~NoticeChannel() = default;
  virtual QString name() const = 0;  // "generic", "wecom", "email", ...
  virtual ChannelSendResult Send(const Notice& notice) = 0;
};

}  // namespace vantuo
