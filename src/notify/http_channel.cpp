#include "notify/http_channel.h"

#include "session/http_client.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace vantuo {
namespace {

constexpr int kConnectTimeoutMs = 5000;
constexpr int kRequestTimeoutMs = 15000;
constexpr qint64 kMaxReplyBytes = 64 * 1024;

const QByteArray kJson = "Content-Type: application/json";
const QByteArray kJsonUtf8 = "Content-Type: application/json; charset=utf-8";
const QByteArray kForm = "Content-Type: application/x-www-form-urlencoded";
const QByteArray kText = "Content-Type: text/plain; charset=utf-8";

// The address each preset sends to when notify/<channel>/url is empty.
QString ServiceAddress(const QString& channel) {
  if (channel == QLatin1String("wecom")) return QStringLiteral("https://qyapi.weixin.qq.com/cgi-bin/webhook/send");
  if (channel == QLatin1String("dingtalk")) return QStringLiteral("https://oapi.dingtalk.com/robot/send");
  if (channel == QLatin1String("feishu")) return QStringLiteral("https://open.feishu.cn/open-apis/bot/v2/hook");
  if (channel == QLatin1String("serverchan")) return QStringLiteral("https://sctapi.ftqq.com");
  if (channel == QLatin1String("pushplus")) return QStringLiteral("https://www.pushplus.plus/send");
  if (channel == QLatin1String("bark")) return QStringLiteral("https://api.day.app");
  if (channel == QLatin1String("telegram")) return QStringLiteral("https://api.telegram.org");
  return {};  // generic and ntfy: the user's own address
}

bool IsHttpAddress(const QString& url) {
  const QUrl parsed(url, QUrl::StrictMode);
  const QString scheme = parsed.scheme();
  return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !parsed.host().isEmpty() && parsed.userInfo().isEmpty();
}

QByteArray Encoded(const QString& text) { return QUrl::toPercentEncoding(text); }

QByteArray WithQuery(QByteArray url, const QByteArray& query) {
  return url + (url.contains('?') ? '&' : '?') + query;
}

QByteArray Compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

QJsonObject TextMessage(const char* typeKey, const char* contentKey, const char* textKey, const QString& text) {
  return {{QLatin1String(typeKey), QStringLiteral("text")},
          {QLatin1String(contentKey), QJsonObject{{QLatin1String(textKey), text}}}};
}

// A header value as ntfy reads one: ASCII as it is, anything else as an
// RFC 2047 encoded word (HTTP header values are not UTF-8).
QByteArray HeaderWord(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  const bool ascii = std::all_of(utf8.cbegin(), utf8.cend(), [](char c) { return c >= 0x20 && c < 0x7f; });
  return ascii ? utf8 : "=?UTF-8?B?" + utf8.toBase64() + "?=";
}

// "Name: value" with a token name: anything else could smuggle a header or
// a line into the request.
bool IsHeaderLine(const QString& line) {
  static const QRegularExpression pattern(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+:[^\\r\\n]*$"));
  return pattern.match(line).hasMatch();
}

struct Message {
  QString title;
  QString text;
};

BuiltRequest Refused(QString reason) { return {std::nullopt, std::move(reason)}; }

BuiltRequest GenericRequest(const ChannelSettings& c, const Notice& notice, BodyFormat format) {
  ChannelRequest request;
  request.url = c.url.toUtf8();
  const QString text = c.templateText.isEmpty() ? DefaultTemplate(c.channel, format) : c.templateText;
  request.body = FillTemplate(text, notice, format);
  const QStringList lines = HeaderLines(c.headers);
  bool ownType = false;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (!IsHeaderLine(lines[i])) {
      return Refused(QStringLiteral("notify/generic/headers: line %1 is no \"Name: value\"").arg(i + 1));
    }
    ownType = ownType || lines[i].startsWith(QLatin1String("content-type:"), Qt::CaseInsensitive);
    request.headers.append(lines[i].toUtf8());
  }
  if (!ownType) {
    request.headers.prepend(format == BodyFormat::Json ? kJson : format == BodyFormat::Form ? kForm : kText);
  }
  return {request, {}};
}

BuiltRequest PresetRequest(const ChannelSettings& c, const Message& m, qint64 now) {
  const QString& name = c.channel;
  const QByteArray base = (c.url.isEmpty() ? ServiceAddress(name) : c.url).toUtf8();
  const QByteArray root = base.endsWith('/') ? base.chopped(1) : base;
  const QByteArray token = Encoded(c.token);
  ChannelRequest r;
  r.headers = {kJson};
  if (name == QLatin1String("wecom")) {
    r.url = c.token.isEmpty() ? base : WithQuery(base, "key=" + token);
    r.body = Compact(TextMessage("msgtype", "text", "content", m.text));
  } else if (name == QLatin1String("dingtalk")) {
    r.url = c.token.isEmpty() ? base : WithQuery(base, "access_token=" + token);
    if (!c.secret.isEmpty()) {
      const qint64 ms = now * 1000;
      const QByteArray sign = DingTalkSignature(c.secret, ms).toPercentEncoding();
      r.url = WithQuery(r.url, "timestamp=" + QByteArray::number(ms) + "&sign=" + sign);
    }
    r.body = Compact(TextMessage("msgtype", "text", "content", m.text));
  } else if (name == QLatin1String("feishu")) {
    r.url = c.token.isEmpty() ? base : root + '/' + token;
    QJsonObject body = TextMessage("msg_type", "content", "text", m.text);
    if (!c.secret.isEmpty()) {
      body.insert(QStringLiteral("timestamp"), QString::number(now));
      body.insert(QStringLiteral("sign"), QString::fromLatin1(FeishuSignature(c.secret, now)));
    }
    r.body = Compact(body);
  } else if (name == QLatin1String("serverchan")) {
    r.url = root + '/' + token + ".send";
    r.headers = {kForm};
    r.body = "title=" + Encoded(m.title) + "&desp=" + Encoded(m.text);
  } else if (name == QLatin1String("pushplus")) {
    r.url = base;
    r.body = Compact({{QStringLiteral("token"), c.token},
                      {QStringLiteral("title"), m.title},
                      {QStringLiteral("content"), m.text},
                      {QStringLiteral("template"), QStringLiteral("txt")}});
  } else if (name == QLatin1String("bark")) {
    r.url = root + "/push";
    r.headers = {kJsonUtf8};
    r.body = Compact({{QStringLiteral("device_key"), c.token},
                      {QStringLiteral("title"), m.title},
                      {QStringLiteral("body"), m.text}});
  } else if (name == QLatin1String("telegram")) {
    // A bot token is "<id>:<key>"; ":" may stand in a path as it is, and Telegram documents it so.
    r.url = root + "/bot" + QUrl::toPercentEncoding(c.token, ":") + "/sendMessage";
    r.body = Compact({{QStringLiteral("chat_id"), c.chatId}, {QStringLiteral("text"), m.title + QLatin1Char('\n') + m.text}});
  } else if (name == QLatin1String("ntfy")) {
    r.url = base;
    r.headers = {kText, "Title: " + HeaderWord(m.title)};
    if (!c.token.isEmpty()) r.headers.append("Authorization: Bearer " + c.token.toUtf8());
    r.body = m.text.toUtf8();
  } else {
    return Refused(QStringLiteral("no such channel"));
  }
  if (!IsHttpAddress(QString::fromUtf8(r.url))) {
    return Refused(QStringLiteral("notify/%1/url is no http or https address").arg(name));
  }
  return {r, {}};
}

std::optional<qint64> JsonNumber(const QJsonObject& object, const char* key) {
  const QJsonValue value = object.value(QLatin1String(key));
  if (!value.isDouble()) return std::nullopt;
  return static_cast<qint64>(value.toDouble());
}

}  // namespace

QString DefaultTemplate(const QString& channel, BodyFormat format) {
  if (channel != QLatin1String("generic")) return QStringLiteral("{summary}");
  switch (format) {
    case BodyFormat::Json:
      return QStringLiteral(
          R"({"event":"{event}","account":"{account}","kind":"{kind}","time":"{time}","reason":"{reason}"})");
    case BodyFormat::Form:
      return QStringLiteral("event={event}&account={account}&kind={kind}&time={time}&reason={reason}");
    case BodyFormat::Text: return QStringLiteral("{title}\n{summary}");
  }
  return {};
}

std::optional<BodyFormat> ChannelBodyFormat(const ChannelSettings& channel) {
  if (channel.channel != QLatin1String("generic")) return BodyFormat::Text;
  return channel.format.isEmpty() ? BodyFormat::Json : BodyFormatNamed(channel.format);
}

BuiltRequest BuildChannelRequest(const ChannelSettings& channel, const Notice& notice, qint64 now) {
  if (const QString missing = MissingChannelSetting(channel); !missing.isEmpty()) {
    return Refused(missing + QStringLiteral(" is not set"));
  }
  const std::optional<BodyFormat> format = ChannelBodyFormat(channel);
  if (!format) return Refused(QStringLiteral("notify/generic/format is none of json, form, text"));
  if (const QStringList unknown = UnknownTemplateFields(channel.templateText); !unknown.isEmpty()) {
    return Refused(QStringLiteral("notify/%1/template names an unknown field {%2}").arg(channel.channel, unknown.front()));
  }
  if (channel.channel == QLatin1String("generic")) {
    if (!IsHttpAddress(channel.url)) return Refused(QStringLiteral("notify/generic/url is no http or https address"));
    return GenericRequest(channel, notice, *format);
  }
  const QString text = QString::fromUtf8(FillTemplate(
      channel.templateText.isEmpty() ? DefaultTemplate(channel.channel, *format) : channel.templateText, notice,
      BodyFormat::Text));
  return PresetRequest(channel, {NoticeTitle(notice), text}, now);
}

bool ServiceTookIt(const QString& channel, const QByteArray& reply) {
  const QJsonObject object = QJsonDocument::fromJson(reply).object();
  if (object.isEmpty()) return true;
  const auto codeIs = [&object](const char* key, qint64 good) {
    const std::optional<qint64> code = JsonNumber(object, key);
    return !code || *code == good;
  };
  if (channel == QLatin1String("wecom") || channel == QLatin1String("dingtalk")) return codeIs("errcode", 0);
  if (channel == QLatin1String("feishu")) return codeIs("code", 0) && codeIs("StatusCode", 0);
  if (channel == QLatin1String("serverchan")) return codeIs("code", 0);
  if (channel == QLatin1String("pushplus") || channel == QLatin1String("bark")) return codeIs("code", 200);
  if (channel == QLatin1String("telegram")) {
    const QJsonValue ok = object.value(QStringLiteral("ok"));
    return !ok.isBool() || ok.toBool();
  }
  return true;
}

QByteArray DingTalkSignature(const QString& secret, qint64 milliseconds) {
  const QByteArray key = secret.toUtf8();
  return QMessageAuthenticationCode::hash(QByteArray::number(milliseconds) + '\n' + key, key,
                                          QCryptographicHash::Sha256)
      .toBase64();
}

QByteArray FeishuSignature(const QString& secret, qint64 seconds) {
  return QMessageAuthenticationCode::hash(QByteArray(), QByteArray::number(seconds) + '\n' + secret.toUtf8(),
                                          QCryptographicHash::Sha256)
      .toBase64();
}

HttpNoticeChannel::HttpNoticeChannel(ChannelSettings settings, const ClientSettings& client)
    : settings_(std::move(settings)), client_(client) {
  client_.connectTimeoutMs = std::min(client_.connectTimeoutMs, kConnectTimeoutMs);
  client_.requestTimeoutMs = kRequestTimeoutMs;
  client_.readTimeoutMs = kRequestTimeoutMs;
  client_.maxReplyBytes = kMaxReplyBytes;
}

ChannelSendResult HttpNoticeChannel::Send(const Notice& notice) {
  try {
    const BuiltRequest built = BuildChannelRequest(settings_, notice, QDateTime::currentSecsSinceEpoch());
    if (!built.request) return {ChannelSend::Refused, built.refusal};
    const ChannelRequest& request = *built.request;
    HttpClient client(client_);
    const HttpReply& reply = client.Send(request.method, request.url, request.headers, request.body);
    switch (reply.failure) {
      case HttpFailure::None: break;
      case HttpFailure::TimedOut: return {ChannelSend::Failed, QStringLiteral("no answer in time")};
      case HttpFailure::TooLarge: return {ChannelSend::Failed, QStringLiteral("the answer was too long")};
      case HttpFailure::Transfer: return {ChannelSend::Failed, QStringLiteral("no connection")};
      case HttpFailure::ErrorStatus: {
        const QString reason = QStringLiteral("HTTP status %1").arg(reply.status);
        const bool lasting = reply.status < 500 && reply.status != 408 && reply.status != 429;
        return {lasting ? ChannelSend::Refused : ChannelSend::Failed, reason};
      }
    }
    if (!ServiceTookIt(settings_.channel, reply.body)) {
      return {ChannelSend::Failed, QStringLiteral("the service answered with an error code")};
    }
    return {ChannelSend::Delivered, QString()};
  } catch (...) {
    return {ChannelSend::Failed, QStringLiteral("internal error")};
  }
}

}  // namespace vantuo
