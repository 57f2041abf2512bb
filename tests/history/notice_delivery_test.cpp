// The notice queue and its delivery worker with the generic webhook channel
// (notify/webhook),
// against receivers on 127.0.0.1: one delivered failure notice per event and
// account an hour, also across programs sharing the history; no caller ever
// waits for a receiver, and a stop ends at once whatever a receiver does,
// leaving the notices queued; a receiver that is down gets the notice after
// the retry, once; a failing channel holds no other; retries back off and
// give up after a day.

#include "history/history_fixture.h"
#include "history/notice_delivery.h"
#include "history/notice_queue.h"
#include "history/webhook_receiver.h"
#include "notify/http_channel.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>

namespace vantuo {
namespace {

using namespace testing;

constexpr qint64 kT = 1'700'000'000;

Notice LoginNotice(const QString& account, qint64 time) {
  return {NoticeEvent::LoginFailures, account, RunKind::Parking, time, QStringLiteral("连续3次登录失败")};
}

// The log-file lines of a delivery.
class DeliveryLines {
 public:
  NoticeDeliveryOptions Options(QVector<int> retry = {60}) {
    NoticeDeliveryOptions options;
    options.retrySeconds = std::move(retry);
    options.logLine = [this](const QString& line) {
      const std::lock_guard guard(lock_);
      lines_ << line;
    };
    return options;
  }
  QStringList Lines() const {
    const std::lock_guard guard(lock_);
    return lines_;
  }

 private:
  mutable std::mutex lock_;
  QStringList lines_;
};

// The generic channel as notify/webhook makes it: its default JSON body.
std::unique_ptr<NoticeChannel> GenericChannel(const QString& url, const ClientSettings& client) {
  ChannelSettings settings;
  settings.channel = QStringLiteral("generic");
  settings.url = url;
  return std::make_unique<HttpNoticeChannel>(settings, client);
}

std::vector<std::unique_ptr<NoticeChannel>> Webhook(const QString& url, const NoticeDeliveryOptions& options) {
  ClientSettings client;
  client.abandon = options.abandon;
  std::vector<std::unique_ptr<NoticeChannel>> channels;
  channels.push_back(GenericChannel(url, client));
  return channels;
}

template <typename Done>
bool WaitFor(Done done, int ms) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > ms) return false;
    QThread::msleep(10);
  }
  return true;
}

TEST(NoticeDelivery, OnePostPerEventAndAccountAnHourAlsoAcrossPrograms) {
  WebhookReceiver receiver;
  HistoryFolder history;
  DeliveryLines lines;
  const QString a = QStringLiteral("a@x.cn");
  {
    const NoticeDeliveryOptions options = lines.Options();
    NoticeDelivery delivery(history.store, Webhook(receiver.url(), options), options);
    delivery.Deliver(LoginNotice(a, kT));
    delivery.Deliver(LoginNotice(a, kT + 10));                      // the same hour
    delivery.Deliver(LoginNotice(QStringLiteral("b@x.cn"), kT + 20));  // another account
    delivery.Deliver({NoticeEvent::AllLoginsFailed, QString(), RunKind::House, kT + 30, QStringLiteral("全部帐户登录失败")});
    delivery.Deliver({NoticeEvent::SiteUnreachable, QString(), std::nullopt, kT + 40, QStringLiteral("站点无法连接")});
    delivery.FinishWithin(10000);
  }
  {
    // Another program on the same folder, within the hour and an hour later.
    HistoryStore other(history.folder.path());
    const NoticeDeliveryOptions options = lines.Options();
    NoticeDelivery delivery(other, Webhook(receiver.url(), options), options);
    delivery.Deliver(LoginNotice(a, kT + 3599));
    delivery.Deliver(LoginNotice(a, kT + 3600));
    delivery.FinishWithin(10000);
  }

  QStringList seen;
  for (const ReceivedPost& post : receiver.Posts()) {
    EXPECT_EQ(post.path, QStringLiteral("/hook"));
    EXPECT_EQ(post.contentType, QByteArray("application/json"));
    const QJsonObject object = QJsonDocument::fromJson(post.body).object();
    EXPECT_EQ(object.keys(), (QStringList{QStringLiteral("account"), QStringLiteral("event"), QStringLiteral("kind"),
                                          QStringLiteral("reason"), QStringLiteral("time")}));
    seen << object.value(QStringLiteral("event")).toString() + QLatin1Char(' ') +
                object.value(QStringLiteral("account")).toString() + QLatin1Char(' ') +
                object.value(QStringLiteral("kind")).toString() + QLatin1Char(' ') +
                object.value(QStringLiteral("time")).toString();
  }
  EXPECT_EQ(seen, (QStringList{QStringLiteral("login-failures a@x.cn parking 2023-11-14T22:13:20Z"),
                               QStringLiteral("login-failures b@x.cn parking 2023-11-14T22:13:40Z"),
                               QStringLiteral("all-logins-failed  house 2023-11-14T22:13:50Z"),
                               QStringLiteral("site-unreachable   2023-11-14T22:14:00Z"),
                               QStringLiteral("login-failures a@x.cn parking 2023-11-14T23:13:20Z")}));
  EXPECT_EQ(history.Value(QStringLiteral("SELECT COUNT(*) FROM notice_queue")).toInt(), 0);
  EXPECT_TRUE(lines.Lines().isEmpty()) << lines.Lines().join(QLatin1Char('\n')).toStdString();
}

// Ten notices for a receiver that takes the connection and never answers:
// queuing them costs the caller nothing, and a stop ends the worker within
// a fraction of a second with all ten still queued and none counted as a
// failed attempt.
TEST(NoticeDelivery, AStalledReceiverHoldsNoCallerAndAStopEndsAtOnce) {
  SilentReceiver silent;
  HistoryFolder history;
  DeliveryLines lines;
  const NoticeDeliveryOptions options = lines.Options();
  auto delivery = std::make_unique<NoticeDelivery>(history.store, Webhook(silent.url(), options), options);
  QElapsedTimer queuing;
  queuing.start();
  for (int i = 0; i < 10; ++i) delivery->Deliver(LoginNotice(QStringLiteral("a%1@x.cn").arg(i), kT + i));
  EXPECT_LT(queuing.elapsed(), 1000);
  ASSERT_TRUE(WaitFor([&] { return silent.Accepted() >= 1; }, 5000));

  QElapsedTimer stopping;
  stopping.start();
  delivery->Stop();
  EXPECT_LT(stopping.elapsed(), 2000);
  delivery.reset();
  EXPECT_EQ(history.Value(QStringLiteral("SELECT COUNT(*) FROM notice_queue WHERE attempts = 0"
                                         " AND sending_until = 0")).toInt(),
            10);
  EXPECT_TRUE(lines.Lines().isEmpty()) << lines.Lines().join(QLatin1Char('\n')).toStdString();
}

TEST(NoticeDelivery, AReceiverDownThenUpGetsTheNoticeAfterTheRetryOnce) {
  int port = 0;
  {
    const WebhookReceiver probe;  // a free port, closed again: nothing listens there
    port = probe.port();
  }
  HistoryFolder history;
  DeliveryLines lines;
  const NoticeDeliveryOptions options = lines.Options({1});
  NoticeDelivery delivery(history.store, Webhook(QStringLiteral("http://127.0.0.1:%1/hook").arg(port), options),
                          options);
  delivery.Deliver(LoginNotice(QStringLiteral("a@x.cn"), kT));
  ASSERT_TRUE(WaitFor([&] { return !lines.Lines().isEmpty(); }, 5000));
  EXPECT_EQ(lines.Lines(),
            QStringList{QStringLiteral("delivery failed: generic login-failures a@x.cn: no connection")});

  const WebhookReceiver up(port);
  ASSERT_EQ(up.port(), port);
  ASSERT_TRUE(WaitFor([&] { return !up.Posts().isEmpty(); }, 10000));
  delivery.FinishWithin(3000);
  EXPECT_EQ(up.Posts().size(), 1);
  EXPECT_EQ(lines.Lines().size(), 1);
  EXPECT_EQ(history.Value(QStringLiteral("SELECT COUNT(*) FROM notice_queue")).toInt(), 0);
}

// A channel that fails every attempt.
class DownChannel final : public NoticeChannel {
 public:
  QString name() const override { return QStringLiteral("down"); }
  ChannelSendResult Send(const Notice&) override { return {ChannelSend::Failed, QStringLiteral("the service is down")}; }
};

TEST(NoticeDelivery, AFailingChannelHoldsNoOtherAndEachFailedAttemptIsOneLine) {
  WebhookReceiver receiver;
  HistoryFolder history;
  DeliveryLines lines;
  const NoticeDeliveryOptions options = lines.Options();
  std::vector<std::unique_ptr<NoticeChannel>> channels = Webhook(receiver.url(), options);
  channels.insert(channels.begin(), std::make_unique<DownChannel>());
  NoticeDelivery delivery(history.store, std::move(channels), options);
  delivery.Deliver(LoginNotice(QStringLiteral("a@x.cn"), kT));
  delivery.Deliver(LoginNotice(QStringLiteral("b@x.cn"), kT));
  delivery.FinishWithin(10000);
  EXPECT_EQ(receiver.Posts().size(), 2);
  EXPECT_EQ(lines.Lines(), (QStringList{QStringLiteral("delivery failed: down login-failures a@x.cn: the service is down"),
                                        QStringLiteral("delivery failed: down login-failures b@x.cn: the service is down")}));
  EXPECT_EQ(history.Column(QStringLiteral("SELECT channel FROM notice_queue")),
            (QVariantList{QStringLiteral("down"), QStringLiteral("down")}));
}

// The queue itself at chosen times: the waits of notify/retry_s in turn, the
// last one repeated, then a give-up a day after the notice was queued.
TEST(NoticeQueue, RetriesBackOffAndGiveUpAfterADay) {
  HistoryFolder history;
  const std::unique_ptr<HistoryConnection> connection = history.store.Connect(HistoryConnection::Mode::CreateIfMissing);
  ASSERT_TRUE(connection);
  NoticeQueue queue(connection->db());
  const QString channel = QStringLiteral("generic");
  ASSERT_TRUE(queue.Add(channel, LoginNotice(QStringLiteral("a@x.cn"), kT), kT));
  const QVector<int> retry = {60, 300, 1800};
  qint64 now = kT;
  for (const qint64 wait : {60, 300, 1800, 1800}) {
    const std::optional<QueuedNotice> row = queue.TakeDue(channel, now, 120);
    ASSERT_TRUE(row);
    EXPECT_FALSE(queue.TakeDue(channel, now, 120)) << "taken twice";
    ASSERT_EQ(queue.Failed(*row, now, retry), RetryOutcome::Later);
    EXPECT_EQ(queue.NextDue(channel), now + wait);
    EXPECT_FALSE(queue.TakeDue(channel, now + wait - 1, 120));
    now += wait;
  }
  const std::optional<QueuedNotice> last = queue.TakeDue(channel, kT + kNoticeGiveUpSeconds, 120);
  ASSERT_TRUE(last);
  EXPECT_EQ(queue.Failed(*last, kT + kNoticeGiveUpSeconds, retry), RetryOutcome::GivenUp);
  EXPECT_FALSE(queue.NextDue(channel));
}

TEST(NoticeDelivery, GivingUpIsALineOfTheLog) {
  HistoryFolder history;
  {
    const std::unique_ptr<HistoryConnection> connection =
        history.store.Connect(HistoryConnection::Mode::CreateIfMissing);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(NoticeQueue(connection->db()).Add(QStringLiteral("down"), LoginNotice(QStringLiteral("a@x.cn"), kT),
                                                  kT));  // queued long ago
  }
  DeliveryLines lines;
  std::vector<std::unique_ptr<NoticeChannel>> channels;
  channels.push_back(std::make_unique<DownChannel>());
  NoticeDelivery delivery(history.store, std::move(channels), lines.Options());
  delivery.FinishWithin(10000);
  EXPECT_EQ(lines.Lines(), (QStringList{QStringLiteral("delivery failed: down login-failures a@x.cn: the service is down"),
                                        QStringLiteral("delivery given up after a day: down login-failures a@x.cn")}));
  EXPECT_EQ(history.Value(QStringLiteral("SELECT COUNT(*) FROM notice_queue")).toInt(), 0);
}

TEST(Webhook, OnlyHttpAddressesAreUsed) {
  for (const char* url : {"ftp://127.0.0.1/hook", "file:///etc/passwd", "http://", "127.0.0.1:80/hook",
                          "http://user:secret@127.0.0.1/hook"}) {
    EXPECT_EQ(GenericChannel(QString::fromLatin1(url), {})->Send(LoginNotice(QStringLiteral("a@x.cn"), kT)).result,
              ChannelSend::Refused)
        << url;
  }
}

}  // namespace
}  // namespace vantuo
