/*
 * Turns the notify settings into channel objects, into descriptive lines and into a list of
 * secrets. Channels are read by name in one fixed order, and those switched on go on to be
 * checked, made or described. Building a request from a blank notice serves twice: as the check of
 * an HTTP channel's settings and as the source of the address shown. Making and describing both
 * begin by narrowing the settings file's permissions, a step that asks NoticeChannelSecrets
 * whether the file holds anything worth it.
 */
#include "notify/notice_channels.h"

#include "notify/channel_settings.h"
#include "notify/email_channel.h"
#include "notify/http_channel.h"
#include "notify/notice_template.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace vantuo {
namespace {

// The order of NotifyChannelNames() carries through to the channels, the errors and the described
// lines.
QVector<ChannelSettings> ActiveChannels(const Settings& settings) {
  QVector<ChannelSettings> active;
  for (const QString& name : NotifyChannelNames()) {
    ChannelSettings channel = ReadChannelSettings(settings, name);
    if (IsChannelActive(channel)) active.append(std::move(channel));
  }
  return active;
}

// What keeps a channel from ever sending, told once at start.
QString SettingsError(const ChannelSettings& channel) {
  // Checked before the kind of channel matters, since FillTemplate would send an unknown field as
  // written. Only the first one is reported: "{acount} {foo}" gives the message for {acount}.
  if (const QStringList unknown = UnknownTemplateFields(channel.templateText); !unknown.isEmpty()) {
    return QStringLiteral("notify/%1/template names an unknown field {%2}").arg(channel.channel, unknown.front());
  }
  if (channel.channel == QLatin1String("email")) {
    if (!SmtpSecurityNamed(channel.security)) return QStringLiteral("notify/email/security is none of none, starttls, tls");
  } else if (!ChannelBodyFormat(channel)) {
    // The presets have a fixed format, so only the generic channel can get here and the message
    // names it outright.
    return QStringLiteral("notify/generic/format is none of json, form, text");
  } else if (const BuiltRequest built = BuildChannelRequest(channel, Notice{}, 0); !built.request) {
    // The request was built from a blank notice at time 0 for its refusal alone, and is dropped
    // when there is none.
    return built.refusal;  // an address that is none, a header line that is none
  }
  return {};
}

// Path, query and any user name or password in the address are left out, because robot addresses
// carry their key there. QUrl gives port -1 when the address names none, so only an explicit port
// is shown.
QString Where(const QString& url) {
  const QUrl parsed(url);
  if (!parsed.isValid() || parsed.host().isEmpty()) return QStringLiteral("(no address)");
  QString where = parsed.scheme() + QStringLiteral("://") + parsed.host();
  if (parsed.port() > 0) where += QLatin1Char(':') + QString::number(parsed.port());
  return where;
}

QString SetOrNot(const char* what, const QString& value) {
  return QLatin1String(what) + (value.isEmpty() ? QStringLiteral(" not set") : QStringLiteral(" set"));
}

QString Describe(const ChannelSettings& c) {
  if (c.channel == QLatin1String("email")) {
    // The seven values go through one arg() call, which replaces all places in a single pass; with
    // chained calls a "%2" inside a setting would be taken for a place. Port 0 or less shows as
    // "default", an empty security as "starttls".
    return QStringLiteral("email  %1:%2 %3  from %4  to %5  %6, %7")
        .arg(c.server, c.port > 0 ? QString::number(c.port) : QStringLiteral("default"),
             c.security.isEmpty() ? QStringLiteral("starttls") : c.security, c.from,
             EmailRecipients(c.to).join(QStringLiteral(", ")), SetOrNot("user", c.user),
             SetOrNot("password", c.password));
  }
  // The address the request goes to, without its path, query or key.
  BuiltRequest built = BuildChannelRequest(c, Notice{}, 0);
  // The built request holds the address really used, also for presets whose address is put
  // together from other settings. Without a request the configured text is tried, and Where()
  // copes with an empty or broken one.
  const QString url = built.request ? QString::fromUtf8(built.request->url) : c.url;
  QString line = c.channel + QStringLiteral("  ") + Where(url);
  if (c.channel == QLatin1String("generic")) {
    line += QStringLiteral("  format ") + (c.format.isEmpty() ? QStringLiteral("json") : c.format);
    QStringList names;
    // Only the part before the first colon is shown: "X-Key: abc" gives "X-Key". The value may be
    // a secret.
    for (const QString& header : HeaderLines(c.headers)) names.append(header.section(QLatin1Char(':'), 0, 0).trimmed());
    if (!names.isEmpty()) line += QStringLiteral("  headers ") + names.join(QStringLiteral(", "));
  } else {
    line += QStringLiteral("  ") + SetOrNot("token", c.token);
  }
  if (c.channel == QLatin1String("dingtalk") || c.channel == QLatin1String("feishu")) {
    line += QStringLiteral(", ") + SetOrNot("secret", c.secret);
  }
  if (c.channel == QLatin1String("telegram")) line += QStringLiteral(", chat ") + c.chatId;
  if (!c.templateText.isEmpty()) line += QStringLiteral("  own template");
  return line;
}

}  // namespace

// False covers several cases: no file, permissions already narrow, no secret in the file, or a
// change that failed. The callers here go on either way.
bool KeepSecretsFileOwnerOnly(const Settings& settings) {
  const QString path = settings.iniPath();
  if (path.isEmpty() || !QFileInfo::exists(path)) return false;
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther;
  // The cheap test comes first, so a file already narrowed is not parsed again.
  if (!(QFile::permissions(path) & others)) return false;
  // Only what the file itself says: a secret given by --set is not in it.
  if (NoticeChannelSecrets(Settings(path)).isEmpty()) return false;
  return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

NoticeChannels MakeNoticeChannels(const Settings& settings, const ClientSettings& client) {
  KeepSecretsFileOwnerOnly(settings);
  NoticeChannels made;
  for (ChannelSettings& channel : ActiveChannels(settings)) {
    // A channel with an error is left out alone; the others are still made. The check must come
    // before the move below, which empties the settings.
    if (const QString error = SettingsError(channel); !error.isEmpty()) {
      made.errors.append({channel.channel, error});
      continue;
    }
    if (channel.channel == QLatin1String("email")) {
      made.channels.push_back(std::make_unique<EmailNoticeChannel>(std::move(channel), client));
    } else {
      made.channels.push_back(std::make_unique<HttpNoticeChannel>(std::move(channel), client));
    }
  }
  return made;
}

QStringList DescribeNoticeChannels(const Settings& settings) {
  KeepSecretsFileOwnerOnly(settings);
  QStringList lines;
  for (const ChannelSettings& channel : ActiveChannels(settings)) lines.append(Describe(channel));
  return lines;
}

QStringList NoticeChannelSecrets(const Settings& settings) {
  QStringList secrets;
  // Goes through every named channel, switched on or not, so a token left in a channel that is off
  // is listed too and counts when the file's permissions are decided.
  for (const QString& name : NotifyChannelNames()) {
    const ChannelSettings c = ReadChannelSettings(settings, name);
    for (const QString& secret : {c.token, c.secret, c.password}) {
      if (!secret.isEmpty()) secrets.append(secret);
    }
    for (const QString& header : HeaderLines(c.headers)) {
      // Everything after the first colon, so a value with colons of its own stays whole.
      const QString value = header.section(QLatin1Char(':'), 1).trimmed();
      if (!value.isEmpty()) secrets.append(value);
      // "Bearer KEY": the key alone as well, wherever it might stand.
      if (const QString last = value.section(QLatin1Char(' '), -1); !last.isEmpty() && last != value) {
        // A value of one word is its own last section and is not listed twice.
        secrets.append(last);
      }
    }
  }
  return secrets;
}

}  // namespace vantuo
