// The notice channels as vantuo-cli sends them: three parking runs in which
// one account's log-in fails give one request to each preset's receiver on
// 127.0.0.1, in the format its service documents (the signatures recomputed
// here from the documented recipe), and one e-mail to a local SMTP server;
// "notify test" and "notify list"; a channel that fails beside ones that
// work; a template naming an unknown field. No secret is ever printed, logged
// or stored in the history.

#include "notice_rig.h"
#include "receivers.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

// GoogleTest finds PrintTo by argument-dependent lookup, so the overloads must sit in the
// namespace of the Qt types. The two macros keep that true when Qt itself is built inside a
// namespace.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace vantuo::testing {
namespace {

// Compared as a whole wherever a service has a title of its own, and in encoded form in ntfy's
// header and the mail's subject. The summary pattern below starts with the reason alone, without
// the application's name.
const QString kTitle = QStringLiteral("万拓网助手：连续3次登录失败");

// Every secret the channels below are given.
const QStringList kSecrets = {
    QStringLiteral("hdr-secret-71"),  QStringLiteral("wecom-key-72"),   QStringLiteral("ding-token-73"),
    QStringLiteral("SECding-sign-74"), QStringLiteral("feishu-hook-75"), QStringLiteral("feishu-sign-76"),
    QStringLiteral("SCTsend-key-77"), QStringLiteral("pushplus-78"),    QStringLiteral("bark-device-79"),
    QStringLiteral("123456:tg-bot-80"), QStringLiteral("tk_ntfy-81"),   QStringLiteral("mail-pass-82")};

// A body that is not a JSON object gives an empty object, so the key comparisons in the tests fail
// instead of reading something undefined.
QJsonObject Json(const QByteArray& body) { return QJsonDocument::fromJson(body).object(); }

// The text people read, with the time of the notice in the computer's time.
QRegularExpression SummaryPattern(const QString& account) {
  // Both ends are anchored, so a title or a further line of text around the summary fails the
  // match. The account is escaped because the dots of an e-mail address would otherwise match any
  // character.
  return QRegularExpression(QStringLiteral("^连续3次登录失败\n帐户：") + QRegularExpression::escape(account) +
                            QStringLiteral("\n运行：parking\n时间：\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
}

// The order here is key, then message; QMessageAuthenticationCode::hash takes them the other way
// round. The key may be longer than the message, and the message may be empty, as the Feishu check
// needs.
QByteArray Hmac(const QByteArray& key, const QByteArray& message) {
  return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256).toBase64();
}

// With a receiver for each preset, a request that goes to the wrong service shows up as a wrong
// count at that receiver.
struct Receivers {
  HttpReceiver generic;
  // The answers need the service's own success code in the body, because status 200 alone does not
  // count as sent: the "notify test" case below answers 200 with code 900 and expects a failure.
  // The success value differs, 0 here but 200 for PushPlus and Bark.
  HttpReceiver wecom{200, R"({"errcode":0,"errmsg":"ok"})"};
  HttpReceiver dingtalk{200, R"({"errcode":0,"errmsg":"ok"})"};
  HttpReceiver feishu{200, R"({"code":0,"msg":"success","data":{}})"};
  HttpReceiver serverchan{200, R"({"code":0,"message":"","data":{}})"};
  HttpReceiver pushplus{200, R"({"code":200,"msg":"请求成功","data":"x"})"};
  HttpReceiver bark{200, R"({"code":200,"message":"success"})"};
  HttpReceiver telegram{200, R"({"ok":true,"result":{}})"};
  HttpReceiver ntfy{200, R"({"id":"x","event":"message"})"};
  SmtpReceiver smtp;

  QStringList Settings() const {
    // Lines of the form key=value. The addresses come from the running receivers, which point the
    // presets away from the real services. Some presets get a bare root and add the path
    // themselves (Server酱, Bark, Telegram), others get the path here and add at most the token.
    // The generic headers are two lines within one value, and the mail recipients are separated by
    // a semicolon.
    return {QStringLiteral("notify/generic/url=") + generic.root() + QStringLiteral("/hooks/vantuo"),
            QStringLiteral("notify/generic/headers=X-Api-Key: hdr-secret-71\nX-Source: vantuo"),
            QStringLiteral("notify/wecom/url=") + wecom.root() + QStringLiteral("/cgi-bin/webhook/send"),
            QStringLiteral("notify/wecom/token=wecom-key-72"),
            QStringLiteral("notify/dingtalk/url=") + dingtalk.root() + QStringLiteral("/robot/send"),
            QStringLiteral("notify/dingtalk/token=ding-token-73"),
            QStringLiteral("notify/dingtalk/secret=SECding-sign-74"),
            QStringLiteral("notify/feishu/url=") + feishu.root() + QStringLiteral("/open-apis/bot/v2/hook"),
            QStringLiteral("notify/feishu/token=feishu-hook-75"),
            QStringLiteral("notify/feishu/secret=feishu-sign-76"),
            QStringLiteral("notify/serverchan/url=") + serverchan.root(),
            QStringLiteral("notify/serverchan/token=SCTsend-key-77"),
            QStringLiteral("notify/pushplus/url=") + pushplus.root() + QStringLiteral("/send"),
            QStringLiteral("notify/pushplus/token=pushplus-78"),
            QStringLiteral("notify/bark/url=") + bark.root(),
            QStringLiteral("notify/bark/token=bark-device-79"),
            QStringLiteral("notify/telegram/url=") + telegram.root(),
            QStringLiteral("notify/telegram/token=123456:tg-bot-80"),
            QStringLiteral("notify/telegram/chat_id=-100200300"),
            QStringLiteral("notify/ntfy/url=") + ntfy.root() + QStringLiteral("/vantuo-alerts"),
            QStringLiteral("notify/ntfy/token=tk_ntfy-81"),
            QStringLiteral("notify/email/server=127.0.0.1"),
            QStringLiteral("notify/email/port=%1").arg(smtp.port()),
            QStringLiteral("notify/email/security=none"),
            QStringLiteral("notify/email/user=helper"),
            QStringLiteral("notify/email/password=mail-pass-82"),
            QStringLiteral("notify/email/from=helper@example.com"),
            QStringLiteral("notify/email/to=me@example.com; you@example.org")};
  }
};

// The result goes through a pointer because ASSERT_* needs a function returning void. A failed
// ASSERT leaves this helper but not the test, so callers wrap it in ASSERT_NO_FATAL_FAILURE;
// otherwise they would go on with the previous channel's request still in their variable.
void ExpectOneRequest(const HttpReceiver& receiver, const char* channel, ReceivedRequest* request) {
  const QVector<ReceivedRequest> requests = receiver.Requests();
  // The count is taken after four runs, so it also shows that the fourth failure in a row sent
  // nothing more.
  ASSERT_EQ(requests.size(), 1) << channel;
  *request = requests.front();
  EXPECT_EQ(request->method, "POST") << channel;
}

TEST(ChannelRuns, ThreeFailedLogInsGiveOneRequestToEachChannelInItsServicesFormat) {
  // Two accounts, of which the one at index 1 fails to log in; its address is the one expected in
  // the notices.
  NoticeRig rig(2, 1);
  ASSERT_TRUE(rig.ready());
  Receivers receivers;
  ASSERT_TRUE(rig.WriteSettings(receivers.Settings()));
  // Read before the first run and again after the last, so that the two values enclose any time a
  // notice can carry.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  // Runs 1 and 2 stay below the limit of three, run 3 reaches it and sends, and run 4 must not
  // repeat the notice. The count of failures has to carry over from one command to the next.
  for (int run = 1; run <= 4; ++run) {
    const CliOutcome parking = rig.Cli({QStringLiteral("parking"), QStringLiteral("--options"), QStringLiteral("1")});
    // An account that cannot log in does not make the command fail: the exit code stays 0.
    ASSERT_EQ(parking.exitCode, 0) << parking.err.toStdString();
    EXPECT_EQ(parking.err.count(QStringLiteral("vantuo-cli: notice login-failures")), run == 3 ? 1 : 0)
        << parking.err.toStdString();
    EXPECT_FALSE(parking.err.contains(QStringLiteral("not sent"))) << parking.err.toStdString();
  }
  const qint64 after = QDateTime::currentSecsSinceEpoch();
  const QString account = rig.list.emails[1];
  const QRegularExpression summary = SummaryPattern(account);

  // Reused for all the channels below and overwritten by each call of ExpectOneRequest, so a
  // channel's checks must stay directly after its own call.
  ReceivedRequest r;
  ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(receivers.generic, "generic", &r));
  EXPECT_EQ(r.target, "/hooks/vantuo");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  EXPECT_EQ(r.Header("X-Api-Key"), "hdr-secret-71");
  EXPECT_EQ(r.Header("X-Source"), "vantuo");
  const QString time = Json(r.body).value(QStringLiteral("time")).toString();
  const QDateTime at = QDateTime::fromString(time, Qt::ISODate);
  ASSERT_TRUE(at.isValid()) << r.body.toStdString();
  EXPECT_GE(at.toSecsSinceEpoch(), before);
  EXPECT_LE(at.toSecsSinceEpoch(), after);
  // The raw bytes are compared because a parsed QJsonObject loses the order of the fields. The
  // time cannot be known beforehand, so it is read from the body, checked against the bounds above
  // and put back into the expected text.
  EXPECT_EQ(r.body, QStringLiteral(R"({"event":"login-failures","account":"%1","kind":"parking","time":"%2",)"
                                   R"("reason":"连续3次登录失败"})")
                        .arg(account, time)
                        .toUtf8());

  ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(receivers.wecom, "wecom", &r));
  EXPECT_EQ(r.target, "/cgi-bin/webhook/send?key=wecom-key-72");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  QJsonObject body = Json(r.body);
  // QJsonObject::keys() is sorted, so the expected names must be in alphabetical order, whatever
  // order was sent. Comparing the whole list also rejects additional fields.
  EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("msgtype"), QStringLiteral("text")}));
  EXPECT_EQ(body.value(QStringLiteral("msgtype")).toString(), QStringLiteral("text"));
  EXPECT_EQ(body.value(QStringLiteral("text")).toObject().keys(), QStringList{QStringLiteral("content")});
  const QString content = body.value(QStringLiteral("text")).toObject().value(QStringLiteral("content")).toString();
  EXPECT_TRUE(summary.match(content).hasMatch()) << content.toStdString();

  ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(receivers.dingtalk, "dingtalk", &r));
  EXPECT_EQ(r.Path(), "/robot/send");
  EXPECT_EQ(r.Query("access_token"), "ding-token-73");
  const QByteArray stamp = r.Query("timestamp");
  EXPECT_EQ(stamp.size(), 13);  // milliseconds
  EXPECT_GE(stamp.toLongLong(), before * 1000);
  // The bound was cut to whole seconds, so a stamp may lie up to 999 ms past it: with after = 100,
  // a notice sent at 100.5 s carries 100500, which is above 100000 but within 100999.
  EXPECT_LE(stamp.toLongLong(), after * 1000 + 999);
  // DingTalk: Base64(HMAC-SHA256(key: secret, message: timestamp "\n" secret)), URL-encoded.
  EXPECT_EQ(r.Query("sign"), Hmac("SECding-sign-74", stamp + "\nSECding-sign-74"));
  // Base64 can contain "+", which a server reading the query as form data takes for a space, and
  // the signature would then no longer match. Looking at the raw target shows that it was sent as
  // %2B.
  EXPECT_TRUE(r.target.contains("&sign=") && !r.target.contains("+")) << r.target.toStdString();
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  body = Json(r.body);
  EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("msgtype"), QStringLiteral("text")}));
  EXPECT_TRUE(summary.match(body.value(QStringLiteral("text")).toObject().value(QStringLiteral("content")).toString())
                  .hasMatch());

  ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(receivers.feishu, "feishu", &r));
  // Here the token is the last segment of the path, while the signature and its timestamp travel
  // in the body, unlike DingTalk's, which are in the query.
  EXPECT_EQ(r.target, "/open-apis/bot/v2/hook/feishu-hook-75");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  body = Json(r.body);
  EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("content"), QStringLiteral("msg_type"), QStringLiteral("sign"),
                                      QStringLiteral("timestamp")}));
  EXPECT_EQ(body.value(QStringLiteral("msg_type")).toString(), QStringLiteral("text"));
  EXPECT_TRUE(summary.match(body.value(QStringLiteral("content")).toObject().value(QStringLiteral("text")).toString())
                  .hasMatch());
  const QString seconds = body.value(QStringLiteral("timestamp")).toString();  // a string of seconds
  EXPECT_GE(seconds.toLongLong(), before);
  EXPECT_LE(seconds.toLongLong(), after);
  // Feishu: Base64(HMAC-SHA256(key: timestamp "\n" secret, message: nothing)).
  EXPECT_EQ(body.value(QStringLiteral("sign")).toString().toLatin1(), Hmac(seconds.toLatin1() + "\nfeishu-sign-76", ""));

  ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(receivers.serverchan, "serverchan", &r));
  EXPECT_EQ(r.target, "/SCTsend-key-77.send");
  EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
  // Splitting at "&" is sound only if the values are percent-encoded; an unencoded "&" in one of
  // them would give a third part and stop the test at the size check.
  const QList<QByteArray> fields = r.body.split('&');
  ASSERT_EQ(fields.size(), 2) << r.body.toStdString();
  EXPECT_EQ(fields[0], "title=" + QUrl::toPercentEncoding(kTitle));
  ASSERT_TRUE(fields[1].startsWith("desp="));
  // mid(5) skips "desp=". fromPercentEncoding does not turn "+" into a space, so the space between
  // date and time has to arrive as %20 for the pattern to match.
  EXPECT_TRUE(summary.match(QString::fromUtf8(QByteArray::fromPercentEncoding(fields[1].mid(5)))).hasMatch());

  ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(receivers.pushplus, "pushplus", &r));
  EXPECT_EQ(r.target, "/send");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  body = Json(r.body);
  EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("content"), QStringLiteral("template"), QStringLiteral("title"),
                                      QStringLiteral("token")}));
  EXPECT_EQ(body.value(QStringLiteral("token")).toString(), QStringLiteral("pushplus-78"));
  EXPECT_EQ(body.value(QStringLiteral("title")).toString(), kTitle);
  EXPECT_EQ(body.value(QStringLiteral("template")).toString(), QStringLiteral("txt"));
  EXPECT_TRUE(summary.match(body.value(QStringLiteral("content")).toString()).hasMatch());

  ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(receivers.bark, "bark", &r));
  // The device key goes into the body, which leaves the path the same for any device.
  EXPECT_EQ(r.target, "/push");
  EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
  body = Json(r.body);
  EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("body"), QStringLiteral("device_key"), QStringLiteral("title")}));
  EXPECT_EQ(body.value(QStringLiteral("device_key")).toString(), QStringLiteral("bark-device-79"));
  EXPECT_EQ(body.value(QStringLiteral("title")).toString(), kTitle);
  EXPECT_TRUE(summary.match(body.value(QStringLiteral("body")).toString()).hasMatch());

  ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(receivers.telegram, "telegram", &r));
  EXPECT_EQ(r.target, "/bot123456:tg-bot-80/sendMessage");
  EXPECT_EQ(r.Header("Content-Type"), "application/json");
  body = Json(r.body);
  EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("chat_id"), QStringLiteral("text")}));
  // The id must be a JSON string although it looks like a number: toString() on a JSON number
  // returns an empty string, and the comparison would fail.
  EXPECT_EQ(body.value(QStringLiteral("chat_id")).toString(), QStringLiteral("-100200300"));
  const QString text = body.value(QStringLiteral("text")).toString();
  // This message has no title field, so the title is the first line of the text. The next check
  // skips its length plus one for the line break and matches the rest.
  ASSERT_TRUE(text.startsWith(kTitle + QLatin1Char('\n'))) << text.toStdString();
  EXPECT_TRUE(summary.match(text.mid(kTitle.size() + 1)).hasMatch());

  ASSERT_NO_FATAL_FAILURE(ExpectOneRequest(receivers.ntfy, "ntfy", &r));
  EXPECT_EQ(r.target, "/vantuo-alerts");
  EXPECT_EQ(r.Header("Authorization"), "Bearer tk_ntfy-81");
  EXPECT_EQ(r.Header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(r.Header("Title"), "=?UTF-8?B?" + kTitle.toUtf8().toBase64() + "?=");  // RFC 2047, which ntfy reads
  EXPECT_TRUE(summary.match(QString::fromUtf8(r.body)).hasMatch()) << r.body.toStdString();

  const QVector<ReceivedMail> mails = receivers.smtp.Mails();
  // Two recipients still make one message, with both addresses given in its envelope.
  ASSERT_EQ(mails.size(), 1);
  const ReceivedMail& mail = mails.front();
  EXPECT_EQ(mail.mailFrom, "helper@example.com");
  EXPECT_EQ(mail.rcptTo, (QList<QByteArray>{"me@example.com", "you@example.org"}));
  // SASL PLAIN is an empty identity, NUL, user, NUL, password. The length is given because
  // QByteArray would otherwise stop at the leading NUL: 1 + 6 + 1 + 12 = 20. It must change along
  // with the user or password in Settings().
  EXPECT_EQ(mail.auth, QByteArray("\0helper\0mail-pass-82", 20));
  // The first empty line ends the headers. A position of 0 would mean a mail without any.
  const qsizetype split = mail.data.indexOf("\r\n\r\n");
  ASSERT_GT(split, 0);
  const QList<QByteArray> headers = mail.data.left(split).split('\n');
  // Returns the first header with exactly this spelling, or an empty value if there is none, which
  // fails the comparisons below. trimmed() removes the "\r" that splitting at "\n" leaves; folded
  // continuation lines are not joined.
  const auto header = [&headers](const QByteArray& name) {
    for (const QByteArray& line : headers) {
      if (line.startsWith(name + ": ")) return line.mid(name.size() + 2).trimmed();
    }
    return QByteArray();
  };
  EXPECT_EQ(header("From"), "helper@example.com");
  // The semicolon between the addresses in the setting becomes a comma, as the header's syntax
  // requires.
  EXPECT_EQ(header("To"), "me@example.com, you@example.org");
  EXPECT_EQ(header("Subject"), "=?UTF-8?B?" + kTitle.toUtf8().toBase64() + "?=");
  EXPECT_EQ(header("Content-Type"), "text/plain; charset=UTF-8");
  EXPECT_EQ(header("Content-Transfer-Encoding"), "base64");
  EXPECT_TRUE(QDateTime::fromString(QString::fromLatin1(header("Date")), Qt::RFC2822Date).isValid()) << header("Date").toStdString();
  // +4 steps over the empty line's "\r\n\r\n". fromBase64 skips characters outside its alphabet by
  // default, so line breaks within the encoded body do no harm.
  const QString mailText = QString::fromUtf8(QByteArray::fromBase64(mail.data.mid(split + 4)));
  EXPECT_TRUE(summary.match(mailText).hasMatch()) << mailText.toStdString();

  // Kept last so that the search covers what all four runs left behind.
  EXPECT_EQ(rig.SecretsFound(kSecrets), QStringList());
}

TEST(ChannelRuns, NotifyTestTellsEachChannelAndAFailingOneStopsNoOther) {
  NoticeRig rig(1, -1);
  ASSERT_TRUE(rig.ready());
  HttpReceiver refusing(500, R"({"error":"down"})");
  HttpReceiver wecom(200, R"({"errcode":0,"errmsg":"ok"})");
  HttpReceiver pushplus(200, R"({"code":900,"msg":"token invalid"})");  // 200, but an error code
  // The four channels end in four ways: an HTTP error, a success, an error code inside a 200
  // answer, and a connection to a loopback port where nothing is expected to listen.
  ASSERT_TRUE(rig.WriteSettings({QStringLiteral("notify/generic/url=") + refusing.root() + QStringLiteral("/x"),
                                 QStringLiteral("notify/generic/format=text"),
                                 QStringLiteral("notify/wecom/url=") + wecom.root() + QStringLiteral("/send"),
                                 QStringLiteral("notify/wecom/token=wecom-key-72"),
                                 QStringLiteral("notify/pushplus/url=") + pushplus.root(),
                                 QStringLiteral("notify/pushplus/token=pushplus-78"),
                                 QStringLiteral("notify/ntfy/url=http://127.0.0.1:1/closed"),
                                 QStringLiteral("notify/ntfy/token=tk_ntfy-81")}));

  const CliOutcome test = rig.Cli({QStringLiteral("notify"), QStringLiteral("test")});
  // One failed channel is enough for exit code 1, even though another one worked.
  EXPECT_EQ(test.exitCode, 1);
  // The whole output is compared, so an address, a token or the service's own error text appearing
  // in it would fail here.
  EXPECT_EQ(test.out, QStringLiteral("generic: HTTP status 500\nwecom: ok\npushplus: the service answered with an "
                                     "error code\nntfy: no connection\n"));
  ASSERT_EQ(refusing.Requests().size(), 1);
  EXPECT_EQ(refusing.Requests().front().Header("Content-Type"), "text/plain; charset=utf-8");
  // Everything up to the time label is fixed text; what follows the label is copied from the
  // received body because it varies. If the label were missing, the expected text would still
  // contain it and the comparison would fail.
  EXPECT_EQ(QString::fromUtf8(refusing.Requests().front().body),
            QStringLiteral("万拓网助手：测试通知\n测试通知\n万拓网助手的通知能送到这里。\n时间：") +
                QString::fromUtf8(refusing.Requests().front().body).section(QStringLiteral("时间："), 1));
  ASSERT_EQ(wecom.Requests().size(), 1);
  EXPECT_TRUE(Json(wecom.Requests().front().body)
                  .value(QStringLiteral("text")).toObject().value(QStringLiteral("content")).toString()
                  .startsWith(QStringLiteral("测试通知\n")));

  // Naming a channel limits the test to it: the count for wecom goes from 1 to 2 while the failing
  // receiver stays at 1, and the exit code no longer reflects the other channels.
  const CliOutcome one = rig.Cli({QStringLiteral("notify"), QStringLiteral("test"), QStringLiteral("wecom")});
  EXPECT_EQ(one.exitCode, 0);
  EXPECT_EQ(one.out, QStringLiteral("wecom: ok\n"));
  EXPECT_EQ(wecom.Requests().size(), 2);
  EXPECT_EQ(refusing.Requests().size(), 1);

  // A channel that exists but has no settings gives exit code 1; an unknown channel name or an
  // unknown subcommand gives 2.
  const CliOutcome none = rig.Cli({QStringLiteral("notify"), QStringLiteral("test"), QStringLiteral("bark")});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, QStringLiteral("the channel bark is not configured\n"));
  EXPECT_EQ(rig.Cli({QStringLiteral("notify"), QStringLiteral("test"), QStringLiteral("pager")}).exitCode, 2);
  EXPECT_EQ(rig.Cli({QStringLiteral("notify"), QStringLiteral("send")}).exitCode, 2);

  // A settings file holding secrets that others could read is made owner-only.
  ASSERT_TRUE(QFile::setPermissions(rig.iniPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                       QFile::ReadOther));
  const CliOutcome list = rig.Cli({QStringLiteral("notify"), QStringLiteral("list")});
  // Qt reports the owner's rights twice, as Owner and as User for the current user, so both pairs
  // are expected. The flags for group and others must be gone.
  EXPECT_EQ(QFile::permissions(rig.iniPath()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
  EXPECT_EQ(list.exitCode, 0);
  // Addresses are listed without their path, so "/closed" does not appear for ntfy, and a token is
  // shown only as being set.
  EXPECT_EQ(list.out, QStringLiteral("generic  %1  format text\nwecom  %2  token set\npushplus  %3  token set\n"
                                     "ntfy  http://127.0.0.1:1  token set\n")
                          .arg(refusing.root(), wecom.root(), pushplus.root()));
  EXPECT_EQ(rig.SecretsFound(kSecrets), QStringList());
}

TEST(ChannelRuns, ATemplateNamingAnUnknownFieldIsRefusedByNameAtStartAndByTheTest) {
  NoticeRig rig(2, 1);
  ASSERT_TRUE(rig.ready());
  HttpReceiver generic;
  HttpReceiver bark(200, R"({"code":200})");
  // The generic template misspells a field. The bark template names {gained}, a known field that a
  // log-in failure has no value for, so it is accepted and replaced by nothing.
  ASSERT_TRUE(rig.WriteSettings({QStringLiteral("notify/generic/url=") + generic.root(),
                                 QStringLiteral("notify/generic/template={\"who\":\"{acount}\",\"why\":\"{reason}\"}"),
                                 QStringLiteral("notify/bark/url=") + bark.root(),
                                 QStringLiteral("notify/bark/token=bark-device-79"),
                                 QStringLiteral("notify/bark/template={account}: {reason} ({gained})")}));
  const CliOutcome test = rig.Cli({QStringLiteral("notify"), QStringLiteral("test")});
  EXPECT_EQ(test.exitCode, 1);
  // The bad template stops its channel before a request is made, and bark is still tested.
  EXPECT_EQ(test.out, QStringLiteral("generic: notify/generic/template names an unknown field {acount}\nbark: ok\n"));
  EXPECT_TRUE(generic.Requests().isEmpty());

  for (int run = 1; run <= 3; ++run) {
    const CliOutcome parking = rig.Cli({QStringLiteral("parking"), QStringLiteral("--options"), QStringLiteral("1")});
    ASSERT_EQ(parking.exitCode, 0);
    // The warning must come first on the error output and in each of the three runs, including the
    // two that have no notice to send.
    EXPECT_TRUE(parking.err.startsWith(QStringLiteral("vantuo-cli: notify/generic/template names an unknown field "
                                                      "{acount}; the channel generic sends nothing\n")))
        << parking.err.toStdString();
  }
  EXPECT_TRUE(generic.Requests().isEmpty());
  ASSERT_EQ(bark.Requests().size(), 2);  // the test, then the notice
  // The template replaces the body text and leaves the empty {gained} visible as "()".
  EXPECT_EQ(Json(bark.Requests().back().body).value(QStringLiteral("body")).toString(),
            rig.list.emails[1] + QStringLiteral(": 连续3次登录失败 ()"));
  EXPECT_EQ(rig.SecretsFound(kSecrets), QStringList());
}

TEST(ChannelRuns, ARunSummaryIsSentAfterEachCycleRunOnlyWhenAskedForAndTheDigestSumsTheDay) {
  NoticeRig rig(2, 1);
  ASSERT_TRUE(rig.ready());
  HttpReceiver generic;
  ASSERT_TRUE(rig.WriteSettings({QStringLiteral("notify/generic/url=") + generic.root() + QStringLiteral("/runs"),
                                 QStringLiteral("notify/generic/format=form"),
                                 QStringLiteral("notify/generic/template=event={event}&kind={kind}&accounts={accounts}"
                                                "&failed={failed}&gained={gained}&duration={duration}")}));
  const QStringList parking = {QStringLiteral("parking"), QStringLiteral("--options"), QStringLiteral("1")};
  // This run sends nothing but is still recorded, which is why the digest below counts two runs.
  ASSERT_EQ(rig.Cli(parking).exitCode, 0);
  EXPECT_TRUE(generic.Requests().isEmpty());  // off by default

  // The option applies to this command alone. It is the account's second failure, below the limit
  // of three, so the run summary is the only notice that can arrive.
  const CliOutcome run = rig.Cli(QStringList{QStringLiteral("--set"), QStringLiteral("notify/run_summary=1")} + parking);
  ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
  const QVector<ReceivedRequest> requests = generic.Requests();
  ASSERT_EQ(requests.size(), 1);
  EXPECT_EQ(requests.front().Header("Content-Type"), "application/x-www-form-urlencoded");
  // The failed account is included in accounts=2. The gain may be empty, while the duration needs
  // digits and exactly one decimal, such as 0.4.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^event=run-summary&kind=parking&accounts=2&failed=1&gained=\\d*"
                                                "&duration=\\d+\\.\\d$"))
                  .match(QString::fromUtf8(requests.front().body))
                  .hasMatch())
      << requests.front().body.toStdString();

  // These options override the form format and the template of the settings file for one command,
  // so the digest arrives as plain text at the same receiver.
  const CliOutcome digest = rig.Cli({QStringLiteral("--set"), QStringLiteral("notify/generic/format=text"),
                                     QStringLiteral("--set"), QStringLiteral("notify/generic/template={summary}"),
                                     QStringLiteral("notify"), QStringLiteral("digest")});
  EXPECT_EQ(digest.exitCode, 0) << digest.err.toStdString();
  EXPECT_EQ(digest.out, QStringLiteral("generic: ok\n"));
  ASSERT_EQ(generic.Requests().size(), 2);
  const QString text = QString::fromUtf8(generic.Requests().back().body);
  // Both runs count for both accounts. The second account failed each time, so no cash is known
  // and its line ends after the gain, whereas the first must show an amount.
  const QRegularExpression lines(
      QStringLiteral("^每日汇总 \\d{4}-\\d\\d-\\d\\d\n%1：运行2次，失败0次，盈利\\d+元，现金\\d+元\n%2：运行2次，失败2次，盈利0元\n"
                     "时间：")
          .arg(QRegularExpression::escape(rig.list.emails[0]), QRegularExpression::escape(rig.list.emails[1])));
  EXPECT_TRUE(lines.match(text).hasMatch()) << text.toStdString();
}

}  // namespace
}  // namespace vantuo::testing
