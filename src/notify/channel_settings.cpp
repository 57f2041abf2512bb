#include "notify/channel_settings.h"

#include <QRegularExpression>

namespace vantuo {
namespace {

QString Key(const Settings& settings, const QString& channel, const char* key) {
  return settings.Text(keys::NotifyChannelKey(channel, QLatin1String(key))).trimmed();
}

bool AnySet(const ChannelSettings& c) {
  return !c.url.isEmpty() || !c.token.isEmpty() || !c.server.isEmpty() || !c.to.isEmpty() || !c.chatId.isEmpty();
}

}  // namespace

QString MissingChannelSetting(const ChannelSettings& c) {
  const QString& name = c.channel;
  const auto key = [&name](const char* k) { return keys::NotifyChannelKey(name, QLatin1String(k)); };
  if (name == QLatin1String("email")) {
    if (c.server.isEmpty()) return key("server");
    if (EmailRecipients(c.to).isEmpty()) return key("to");
    if (c.from.isEmpty()) return key("from");
    return {};
  }
  if (name == QLatin1String("telegram")) {
    if (c.token.isEmpty()) return key("token");
    return c.chatId.isEmpty() ? key("chat_id") : QString();
  }
  if (name == QLatin1String("serverchan") || name == QLatin1String("pushplus") || name == QLatin1String("bark")) {
    return c.token.isEmpty() ? key("token") : QString();
  }
  if (name == QLatin1String("wecom") || name == QLatin1String("dingtalk") || name == QLatin1String("feishu")) {
    return c.token.isEmpty() && c.url.isEmpty() ? key("token") : QString();
  }
  return c.url.isEmpty() ? key("url") : QString();  // generic, ntfy
}

ChannelSettings ReadChannelSettings(const Settings& settings, const QString& channel) {
  ChannelSettings c;
  c.channel = channel;
  c.enabled = Key(settings, channel, "enabled");
  c.url = Key(settings, channel, "url");
  if (channel == QLatin1String("generic") && c.url.isEmpty()) c.url = settings.Text(keys::kNotifyWebhook).trimmed();
  c.token = Key(settings, channel, "token");
  c.secret = Key(settings, channel, "secret");
  c.chatId = Key(settings, channel, "chat_id");
  c.headers = settings.Text(keys::NotifyChannelKey(channel, QStringLiteral("headers")));
  // Not trimmed: a template's own line breaks and blanks are its text.
  c.templateText = settings.Text(keys::NotifyChannelKey(channel, QStringLiteral("template")));
  c.format = Key(settings, channel, "format");
  c.server = Key(settings, channel, "server");
  c.port = settings.Number(keys::NotifyChannelKey(channel, QStringLiteral("port")));
  c.security = Key(settings, channel, "security");
  c.user = Key(settings, channel, "user");
  c.password = settings.Text(keys::NotifyChannelKey(channel, QStringLiteral("password")));
  c.from = Key(settings, channel, "from");
  c.to = Key(settings, channel, "to");
  return c;
}

bool IsChannelActive(const ChannelSettings& channel) {
  const QString enabled = channel.enabled.toLower();
  if (enabled == QLatin1String("0") || enabled == QLatin1String("false") || enabled == QLatin1String("no")) {
    return false;
  }
  if (!enabled.isEmpty()) return true;  // switched on: a missing setting is told when it sends
  return AnySet(channel) && MissingChannelSetting(channel).isEmpty();
}

std::optional<SmtpSecurity> SmtpSecurityNamed(const QString& name) {
  const QString word = name.trimmed().toLower();
  if (word.isEmpty() || word == QLatin1String("starttls")) return SmtpSecurity::StartTls;
  if (word == QLatin1String("tls")) return SmtpSecurity::Tls;
  if (word == QLatin1String("none")) return SmtpSecurity::None;
  return std::nullopt;
}

QStringList HeaderLines(const QString& headers) {
  QStringList lines;
  static const QRegularExpression breaks(QStringLiteral("\\r?\\n|\\\\n"));
  for (const QString& line : headers.split(breaks)) {
    if (!line.trimmed().isEmpty()) lines.append(line.trimmed());
  }
  return lines;
}

QStringList EmailRecipients(const QString& to) {
  QStringList recipients;
  static const QRegularExpression separators(QStringLiteral("[,;]"));
  for (const QString& address : to.split(separators)) {
    if (!address.trimmed().isEmpty()) recipients.append(address.trimmed());
  }
  return recipients;
}

}  // namespace vantuo
