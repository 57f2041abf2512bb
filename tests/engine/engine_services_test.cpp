// The engine's services as both programs compose them: the notices reach the
// channels the settings name, run summaries only when asked for and only of
// the cycles, a channel that cannot be made is told once, and the client
// carries the settings of the moment.

#include "engine/engine_services.h"
#include "notify/receivers.h"
#include "run/clock.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using testing::HttpReceiver;

// A data folder with its settings and log file, the engine made on them.
class EngineRig {
 public:
  explicit EngineRig(const QStringList& assignments) {
    for (const QString& assignment : assignments) settings_.Override(assignment);
    log_ = std::make_unique<LogFile>(folder_.path(), settings_, clock_);
    engine_ = std::make_unique<EngineServices>(EngineSetup{folder_.path(), {}, true}, settings_, *log_);
  }

  EngineServices& engine() { return *engine_; }
  Settings& settings() { return settings_; }

 private:
  QTemporaryDir folder_;
  Settings settings_;
  SystemClock clock_;
  std::unique_ptr<LogFile> log_;
  std::unique_ptr<EngineServices> engine_;
};

QString WebhookAt(const HttpReceiver& receiver) {
  return QStringLiteral("notify/webhook=") + receiver.root() + QStringLiteral("/hook");
}

RunSummary SummaryOf(RunKind kind) {
  RunSummary summary;
  summary.kind = kind;
  summary.outcome = RunOutcome::Finished;
  summary.accountsServed = 3;
  return summary;
}

TEST(EngineServices, AFailureNoticeReachesTheChannelWhenAskedFor) {
  for (const bool asked : {true, false}) {
    const HttpReceiver receiver;
    EngineRig rig({WebhookAt(receiver), QStringLiteral("notify/failures=%1").arg(asked ? 1 : 0)});
    rig.engine().history().Deliver(
        {NoticeEvent::LoginFailures, QStringLiteral("a@x.cn"), RunKind::Parking, 1'700'000'000, QStringLiteral("连续3次登录失败")});
    rig.engine().FinishNotices(5000);
    ASSERT_EQ(receiver.Requests().size(), asked ? 1 : 0) << asked;
    if (asked) {
      EXPECT_TRUE(receiver.Requests().front().body.contains("login-failures"));
    }
  }
}

TEST(EngineServices, RunSummariesGoOutOnlyWhenAskedForAndOnlyForTheCycles) {
  struct Case {
    bool asked;
    bool channel;
    bool listens;
  };
  for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    const HttpReceiver receiver;
    QStringList assignments{QStringLiteral("notify/run_summary=%1").arg(c.asked ? 1 : 0)};
    if (c.channel) assignments << WebhookAt(receiver);
    EngineRig rig(assignments);
    const auto listener = rig.engine().SummaryListener();
    ASSERT_EQ(static_cast<bool>(listener), c.listens) << c.asked << c.channel;
    if (!listener) continue;
    listener(SummaryOf(RunKind::Parking));
    listener(SummaryOf(RunKind::Selling));  // a one-off job: no summary
    rig.engine().FinishNotices(5000);
    EXPECT_EQ(receiver.Requests().size(), 1);
  }
}

TEST(EngineServices, AChannelThatCannotBeMadeIsToldOnceAndAWrongDigestTimeIsSeen) {
  const HttpReceiver receiver;
  EngineRig rig({WebhookAt(receiver), QStringLiteral("notify/generic/template={acount}"),
                 QStringLiteral("notify/daily_digest=1"), QStringLiteral("notify/digest_time=25:99")});
  ASSERT_EQ(rig.engine().channelProblems().size(), 1);
  EXPECT_TRUE(rig.engine().channelProblems().front().contains(QStringLiteral("{acount}")));
  EXPECT_TRUE(rig.engine().channelProblems().front().endsWith(QStringLiteral("; the channel generic sends nothing")));
  EXPECT_TRUE(rig.engine().digestTimeInvalid());
  EXPECT_FALSE(EngineRig({}).engine().digestTimeInvalid());
}

TEST(EngineServices, TheClientIsTheSettingsOfTheMomentWithoutAProxyForASiteHere) {
  EngineRig rig({QStringLiteral("site/root=http://127.0.0.1:8080"), QStringLiteral("site/request_timeout_ms=3000")});
  EXPECT_EQ(rig.engine().Client().siteRoot, QStringLiteral("http://127.0.0.1:8080"));
  EXPECT_EQ(rig.engine().Client().requestTimeoutMs, 3000);
  EXPECT_FALSE(rig.engine().Client().proxy.proxyEnabled);
  rig.settings().Set(keys::kSiteRoot, QStringLiteral("http://127.0.0.1:9090"));
  EXPECT_EQ(rig.engine().Client().siteRoot, QStringLiteral("http://127.0.0.1:9090"));
}

}  // namespace
}  // namespace vantuo
