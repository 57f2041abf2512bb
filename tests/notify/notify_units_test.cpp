// The parts of the notice channels that need no program around them: the
// templates and their escaping, the channels' settings, the requests where
// they are refused, the services' answers, the e-mail message, and the
// once-an-hour limit that holds for failure notices only (through a real
// run history and a receiver on 127.0.0.1).

#include "history/history_store.h"
#include "history/notice_delivery.h"
#include "notify/channel_settings.h"
#include "notify/email_channel.h"
#include "notify/http_channel.h"
#include "notify/notice_channels.h"
#include "notify/notice_template.h"
#include "notify/notices.h"
#include "receivers.h"

#include <QMutex>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vantuo {
namespace {

Notice LoginNotice() {
  return {NoticeEvent::LoginFailures, QStringLiteral("a\"b@example.com"), RunKind::Parking, 1700000000,
          QStringLiteral("连续3次登录失败\n& 100% = \\")};
}

TEST(NoticeTemplate, FieldsAreEscapedForTheBodysFormat) {
  const struct {
    const char* text;
    BodyFormat format;
    const char* filled;
  } cases[] = {
      {R"({"who":"{account}","why":"{reason}"})", BodyFormat::Json,
       R"({"who":"a\"b@example.com","why":"连续3次登录失败\n& 100% = \\"})"},
      {"who={account}&why={reason}", BodyFormat::Form,
       "who=a%22b%40example.com&why=%E8%BF%9E%E7%BB%AD3%E6%AC%A1%E7%99%BB%E5%BD%95%E5%A4%B1%E8%B4%A5%0A%26%20100%25%20%3D%20%5C"},
      {"{account}: {reason}", BodyFormat::Text, "a\"b@example.com: 连续3次登录失败\n& 100% = \\"},
      {"{event} {kind} {time}", BodyFormat::Text, "login-failures parking 2023-11-14T22:13:20Z"},
      {"{accounts}/{failed}/{gained}", BodyFormat::Text, "//"},  // no run figures in a failure notice
      {"{ not a field } {{event}} {Event}", BodyFormat::Json, "{ not a field } {login-failures} {Event}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FillTemplate(QString::fromUtf8(c.text), LoginNotice(), c.format), QByteArray(c.filled)) << c.text;
  }
  Notice control = LoginNotice();
  control.reason = QStringLiteral("a\x01\tb");
  EXPECT_EQ(FillTemplate(QStringLiteral("{reason}"), control, BodyFormat::Json), QByteArray("a\\u0001\\tb"));
}

TEST(NoticeTemplate, UnknownFieldsAreNamedOnceInOrder) {
  EXPECT_EQ(UnknownTemplateFields(QStringLiteral("{acount} {reason} {money} {acount} {Title} {x y}")),
            (QStringList{QStringLiteral("acount"), QStringLiteral("money")}));
  QString all;
  for (const QString& name : TemplateFieldNames()) all += QLatin1Char('{') + name + QLatin1Char('}');
  EXPECT_TRUE(UnknownTemplateFields(all).isEmpty());
}

TEST(NoticeTemplate, ARunSummaryCarriesItsFigures) {
  RunSummary run;
  run.kind = RunKind::House;
  run.outcome = RunOutcome::Finished;
  run.accountsServed = 30;
  run.loginsFailed = 2;
  run.moneyGained = 12340;
  run.durationMs = 41234;
  const Notice notice = RunSummaryNotice(run, 1700000000);
  EXPECT_EQ(notice.event, NoticeEvent::RunSummarised);
  EXPECT_FALSE(IsFailureNotice(notice.event));
  EXPECT_EQ(FillTemplate(QStringLiteral("{event} {reason} {accounts} {failed} {gained} {duration}"), notice,
                         BodyFormat::Text),
            QStringLiteral("run-summary 住房运行完成 30 2 12340 41.2").toUtf8());
  EXPECT_TRUE(NoticeSummary(notice).startsWith(
      QStringLiteral("住房运行完成\n运行：house\n服务帐户：30，登录失败：2\n盈利：12340元\n用时：41.2秒\n时间：")))
      << NoticeSummary(notice).toStdString();
  run.moneyGained.reset();
  EXPECT_FALSE(NoticeSummary(RunSummaryNotice(run, 0)).contains(QStringLiteral("盈利")));
}

TEST(ChannelSettingsRules, AChannelIsOnWhenItHasWhatItNeedsOrIsSwitchedOn) {
  const struct {
    const char* channel;
    QStringList assignments;
    bool active;
    const char* missing;
  } cases[] = {
      {"generic", {}, false, "notify/generic/url"},
      {"generic", {QStringLiteral("notify/webhook=http://h/x")}, true, ""},
      {"generic", {QStringLiteral("notify/webhook=http://h/x"), QStringLiteral("notify/generic/enabled=0")}, false, ""},
      {"wecom", {QStringLiteral("notify/wecom/token=k")}, true, ""},
      {"telegram", {QStringLiteral("notify/telegram/token=k")}, false, "notify/telegram/chat_id"},
      {"telegram", {QStringLiteral("notify/telegram/token=k"), QStringLiteral("notify/telegram/enabled=1")}, true,
       "notify/telegram/chat_id"},
      {"bark", {QStringLiteral("notify/bark/url=http://h")}, false, "notify/bark/token"},
      {"email", {QStringLiteral("notify/email/server=s"), QStringLiteral("notify/email/to=a@b")}, false,
       "notify/email/from"},
      {"email",
       {QStringLiteral("notify/email/server=s"), QStringLiteral("notify/email/to=a@b"),
        QStringLiteral("notify/email/from=c@d")},
       true, ""},
  };
  for (const auto& c : cases) {
    Settings settings;
    for (const QString& assignment : c.assignments) ASSERT_TRUE(settings.Override(assignment));
    const ChannelSettings channel = ReadChannelSettings(settings, QString::fromLatin1(c.channel));
    EXPECT_EQ(IsChannelActive(channel), c.active) << c.channel << ' ' << c.assignments.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(MissingChannelSetting(channel), QString::fromLatin1(c.missing)) << c.channel;
  }
  for (const QString& name : NotifyChannelNames()) {
    EXPECT_NE(FindSetting(keys::NotifyChannelKey(name, QStringLiteral("enabled"))), nullptr) << name.toStdString();
    EXPECT_NE(FindSetting(keys::NotifyChannelKey(name, QStringLiteral("template"))), nullptr) << name.toStdString();
  }
  EXPECT_EQ(CheckSetting(QStringLiteral("notify/email/port"), QStringLiteral("70000")), SettingCheck::OutOfRange);
  EXPECT_EQ(CheckSetting(QStringLiteral("notify/pager/token"), QStringLiteral("x")), SettingCheck::UnknownKey);
  // Each channel knows the keys it reads, and only those.
  EXPECT_EQ(CheckSetting(QStringLiteral("notify/telegram/chat_id"), QStringLiteral("1")), SettingCheck::Valid);
  EXPECT_EQ(CheckSetting(QStringLiteral("notify/wecom/chat_id"), QStringLiteral("1")), SettingCheck::UnknownKey);
  EXPECT_EQ(CheckSetting(QStringLiteral("notify/feishu/secret"), QStringLiteral("s")), SettingCheck::Valid);
  EXPECT_EQ(CheckSetting(QStringLiteral("notify/bark/secret"), QStringLiteral("s")), SettingCheck::UnknownKey);
  EXPECT_EQ(CheckSetting(QStringLiteral("notify/generic/token"), QStringLiteral("t")), SettingCheck::UnknownKey);
  EXPECT_EQ(CheckSetting(QStringLiteral("notify/email/format"), QStringLiteral("t")), SettingCheck::UnknownKey);
}

TEST(ChannelRequests, WhatCannotBeSentIsRefusedWithoutItsSecrets) {
  const struct {
    QStringList assignments;
    const char* channel;
    const char* refusal;
  } cases[] = {
      {{QStringLiteral("notify/generic/url=ftp://h/x")}, "generic", "notify/generic/url is no http or https address"},
      {{QStringLiteral("notify/generic/url=http://user:pw-secret@h/x")}, "generic",
       "notify/generic/url is no http or https address"},
      {{QStringLiteral("notify/generic/url=http://h/x"), QStringLiteral("notify/generic/format=xml")}, "generic",
       "notify/generic/format is none of json, form, text"},
      {{QStringLiteral("notify/generic/url=http://h/x"),
        QStringLiteral("notify/generic/headers=X-Ok: 1\nAuthorization Bearer hdr-secret")},
       "generic", "notify/generic/headers: line 2 is no \"Name: value\""},
      {{QStringLiteral("notify/ntfy/url=topic-secret")}, "ntfy", "notify/ntfy/url is no http or https address"},
      {{QStringLiteral("notify/wecom/token=k"), QStringLiteral("notify/wecom/template={summary} {cash}")}, "wecom",
       "notify/wecom/template names an unknown field {cash}"},
  };
  for (const auto& c : cases) {
    Settings settings;
    for (const QString& assignment : c.assignments) ASSERT_TRUE(settings.Override(assignment));
    const BuiltRequest built =
        BuildChannelRequest(ReadChannelSettings(settings, QString::fromLatin1(c.channel)), LoginNotice(), 0);
    EXPECT_FALSE(built.request.has_value()) << c.refusal;
    EXPECT_EQ(built.refusal, QString::fromUtf8(c.refusal));
  }
}

TEST(ChannelRequests, TheServicesOwnAddressesAreTheDefault) {
  const struct {
    const char* channel;
    const char* token;
    const char* url;
  } cases[] = {
      {"wecom", "k1", "https://qyapi.weixin.qq.com/cgi-bin/webhook/send?key=k1"},
      {"dingtalk", "k2", "https://oapi.dingtalk.com/robot/send?access_token=k2"},
      {"feishu", "k3", "https://open.feishu.cn/open-apis/bot/v2/hook/k3"},
      {"serverchan", "k4", "https://sctapi.ftqq.com/k4.send"},
      {"pushplus", "k5", "https://www.pushplus.plus/send"},
      {"bark", "k6", "https://api.day.app/push"},
      {"telegram", "1:k7", "https://api.telegram.org/bot1:k7/sendMessage"},
  };
  for (const auto& c : cases) {
    Settings settings;
    settings.Set(keys::NotifyChannelKey(QString::fromLatin1(c.channel), QStringLiteral("token")), QString::fromLatin1(c.token));
    settings.Set(QStringLiteral("notify/telegram/chat_id"), QStringLiteral("1"));
    const BuiltRequest built = BuildChannelRequest(ReadChannelSettings(settings, QString::fromLatin1(c.channel)),
                                                   LoginNotice(), 1700000000);
    ASSERT_TRUE(built.request) << c.channel << ' ' << built.refusal.toStdString();
    EXPECT_EQ(built.request->url, QByteArray(c.url));
  }
}

TEST(ChannelRequests, TheServicesAnswersAreRead) {
  const struct {
    const char* channel;
    const char* reply;
    bool took;
  } cases[] = {
      {"wecom", R"({"errcode":0,"errmsg":"ok"})", true},
      {"wecom", R"({"errcode":93000,"errmsg":"invalid webhook url"})", false},
      {"dingtalk", R"({"errcode":310000,"errmsg":"sign not match"})", false},
      {"feishu", R"({"code":19021,"msg":"sign match fail"})", false},
      {"feishu", R"({"StatusCode":0,"StatusMessage":"success"})", true},
      {"serverchan", R"({"code":40001,"message":"bad pushkey"})", false},
      {"pushplus", R"({"code":200,"msg":"ok"})", true},
      {"bark", R"({"code":400,"message":"failed to get device token"})", false},
      {"telegram", R"({"ok":false,"error_code":400})", false},
      {"ntfy", R"({"code":1})", true},
      {"generic", "not json", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ServiceTookIt(QString::fromLatin1(c.channel), QByteArray(c.reply)), c.took) << c.channel << c.reply;
  }
}

TEST(ChannelList, NamesNoSecret) {
  Settings settings;
  for (const char* assignment :
       {"notify/generic/url=http://hooks.example.com:8123/api/webhook/path-secret-1",
        "notify/generic/headers=Authorization: Bearer hdr-secret-2", "notify/wecom/token=wecom-secret-3",
        "notify/dingtalk/url=https://oapi.dingtalk.com/robot/send?access_token=ding-secret-4",
        "notify/dingtalk/secret=SEC-secret-5", "notify/email/server=mail.example.com",
        "notify/email/user=me", "notify/email/password=mail-secret-6", "notify/email/from=me@example.com",
        "notify/email/to=you@example.com"}) {
    ASSERT_TRUE(settings.Override(QString::fromUtf8(assignment)));
  }
  const QStringList lines = DescribeNoticeChannels(settings);
  EXPECT_EQ(lines, (QStringList{QStringLiteral("generic  http://hooks.example.com:8123  format json  headers Authorization"),
                                QStringLiteral("wecom  https://qyapi.weixin.qq.com  token set"),
                                QStringLiteral("dingtalk  https://oapi.dingtalk.com  token not set, secret set"),
                                QStringLiteral("email  mail.example.com:default starttls  from me@example.com  to "
                                               "you@example.com  user set, password set")}));
  const QStringList secrets = NoticeChannelSecrets(settings);
  for (const char* secret : {"hdr-secret-2", "wecom-secret-3", "SEC-secret-5", "mail-secret-6"}) {
    EXPECT_TRUE(secrets.contains(QString::fromLatin1(secret))) << secret;
  }
}

TEST(EmailChannel, MessageAndRefusals) {
  Settings settings;
  for (const char* assignment : {"notify/email/server=mail.example.com", "notify/email/from=me@example.com",
                                 "notify/email/to=a@example.com,b@example.com", "notify/email/security=none",
                                 "notify/email/user=me", "notify/email/password=pw-secret"}) {
    ASSERT_TRUE(settings.Override(QString::fromUtf8(assignment)));
  }
  const ChannelSettings channel = ReadChannelSettings(settings, QStringLiteral("email"));
  const QByteArray message = EmailMessage(channel, LoginNotice());
  EXPECT_TRUE(message.startsWith("Date: Tue, 14 Nov 2023 22:13:20 +0000\r\nFrom: me@example.com\r\n"
                                 "To: a@example.com, b@example.com\r\nSubject: =?UTF-8?B?"))
      << message.toStdString();
  EXPECT_FALSE(message.contains("pw-secret"));
  // A password is never sent in the clear to a server elsewhere.
  EmailNoticeChannel email(channel, ClientSettings{});
  const ChannelSendResult result = email.Send(LoginNotice());
  EXPECT_EQ(result.result, ChannelSend::Refused);
  EXPECT_EQ(result.reason,
            QStringLiteral("notify/email/security none would send the password in the clear; use starttls or tls"));
  settings.Set(QStringLiteral("notify/email/to"), QStringLiteral("a@example.com>\r\nRCPT TO:<x@y"));
  EXPECT_EQ(EmailNoticeChannel(ReadChannelSettings(settings, QStringLiteral("email")), ClientSettings{})
                .Send(LoginNotice())
                .result,
            ChannelSend::Refused);
}

// Through the notice queue of a real history and its delivery worker.
TEST(NoticeDeliveryLimit, FailureNoticesOnceAnHourSummariesAndDigestsEveryTimeFiguresKept) {
  QTemporaryDir folder;
  HistoryStore store(folder.path());
  testing::HttpReceiver receiver;
  Settings settings;
  settings.Set(QStringLiteral("notify/generic/url"), receiver.root() + QStringLiteral("/hook"));
  settings.Set(QStringLiteral("notify/generic/template"), QStringLiteral("{event} {account}{accounts}{gained}"));
  settings.Set(QStringLiteral("notify/generic/format"), QStringLiteral("text"));
  QStringList lines;
  QMutex linesLock;
  NoticeDeliveryOptions options;
  options.logLine = [&](const QString& line) {
    const QMutexLocker lock(&linesLock);
    lines.append(line);
  };
  NoticeDelivery delivery(store, std::move(MakeNoticeChannels(settings, ClientSettings{}).channels), options);
  Notice failure = LoginNotice();
  failure.time = QDateTime::currentSecsSinceEpoch();
  delivery.Deliver(failure);
  delivery.Deliver(failure);  // within the hour: not again
  Notice other = failure;
  other.account = QStringLiteral("c@example.com");
  delivery.Deliver(other);  // another account: sent
  RunSummary run;
  run.accountsServed = 7;
  run.moneyGained = 42;
  delivery.Deliver(RunSummaryNotice(run, failure.time));
  delivery.Deliver(RunSummaryNotice(run, failure.time));
  Notice digest = TestNotice(failure.time);
  digest.event = NoticeEvent::DailyDigest;
  delivery.Deliver(digest);
  delivery.Deliver(digest);
  delivery.FinishWithin(5000);
  QByteArrayList bodies;
  for (const testing::ReceivedRequest& request : receiver.Requests()) bodies.append(request.body);
  std::sort(bodies.begin(), bodies.end());
  EXPECT_EQ(bodies, (QByteArrayList{"daily-digest ", "daily-digest ", "login-failures a\"b@example.com",
                                    "login-failures c@example.com", "run-summary 742", "run-summary 742"}));
  const QMutexLocker lock(&linesLock);
  EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace vantuo
