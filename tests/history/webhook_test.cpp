// The notices' webhook: a JSON POST to a server on 127.0.0.1, at most one
// per event and account an hour (also across two programs sharing the
// history), only for the account notices, never to an address that is no
// http or https one.

#include "history/history_fixture.h"
#include "history/webhook_receiver.h"
#include "history/webhook_sink.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace vantuo {
namespace {

using namespace testing;

constexpr qint64 kT = 1'700'000'000;

Notice LoginNotice(const QString& account, qint64 time) {
  return {NoticeEvent::LoginFailures, account, RunKind::Parking, time, QStringLiteral("连续3次登录失败")};
}

TEST(Webhook, OnePostPerEventAndAccountAnHour) {
  WebhookReceiver receiver;
  HistoryFolder history;
  WebhookSink sink(receiver.url(), ClientSettings{}, history.store);
  const QString a = QStringLiteral("a@x.cn");

  sink.Deliver(LoginNotice(a, kT));
  sink.Deliver(LoginNotice(a, kT + 10));                // the same hour
  sink.Deliver(LoginNotice(QStringLiteral("b@x.cn"), kT + 20));  // another account
  sink.Deliver({NoticeEvent::AllLoginsFailed, QString(), RunKind::House, kT + 30, QStringLiteral("全部帐户登录失败")});
  sink.Deliver({NoticeEvent::HistoryMovedAside, QString(), std::nullopt, kT + 40, QStringLiteral("moved")});
  {
    // Another program on the same folder.
    HistoryStore other(history.folder.path());
    WebhookSink otherSink(receiver.url(), ClientSettings{}, other);
    otherSink.Deliver(LoginNotice(a, kT + 3599));
    EXPECT_EQ(otherSink.sent(), 0);
  }
  sink.Deliver(LoginNotice(a, kT + 3600));  // an hour later

  const QVector<ReceivedPost> posts = receiver.Posts();
  ASSERT_EQ(posts.size(), 4);
  EXPECT_EQ(sink.sent(), 4);
  QStringList seen;
  for (const ReceivedPost& post : posts) {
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
                               QStringLiteral("login-failures a@x.cn parking 2023-11-14T23:13:20Z")}));
}

TEST(Webhook, OnlyHttpAddressesAreUsed) {
  for (const char* url : {"", "ftp://127.0.0.1/hook", "file:///etc/passwd", "http://", "127.0.0.1:80/hook",
                          "http://user:secret@127.0.0.1/hook"}) {
    EXPECT_FALSE(IsUsableWebhook(QString::fromLatin1(url))) << url;
  }
  EXPECT_TRUE(IsUsableWebhook(QStringLiteral("https://hooks.example/abc?x=1")));
  HistoryFolder history;
  WebhookSink sink(QStringLiteral("ftp://127.0.0.1/hook"), ClientSettings{}, history.store);
  sink.Deliver(LoginNotice(QStringLiteral("a@x.cn"), kT));
  EXPECT_EQ(sink.sent(), 0);
}

}  // namespace
}  // namespace vantuo
