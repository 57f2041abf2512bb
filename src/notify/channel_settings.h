#pragma once

// What the settings say about one notice channel ("notify/<channel>/<key>"),
// read once at start, and whether the channel is on: "enabled" 1 or 0, or
// empty for "on once it has what it needs" (an address, a token, a server).
// Holds secrets (tokens, signing keys, a password, header values): never
// printed, logged or put in a reason.

#include "platform/settings.h"

#include <QString>
#include <QStringList>

namespace vantuo {

enum class SmtpSecurity { None, StartTls, Tls };

struct ChannelSettings {
  QString channel;  // one of NotifyChannelNames()
  QString enabled;
  QString url;
  QString token;
  QString secret;
  QString chatId;
  QString headers;  // generic: "Name: value" lines
  QString templateText;
  QString format;
  // email
  QString server;
  int port = 0;  // 0: the security's usual port
  QString security;
  QString user;
  QString password;
  QString from;
  QString to;  // addresses separated by "," or ";"
};

// The channel's settings; for "generic", an empty url is "notify/webhook".
ChannelSettings ReadChannelSettings(const Settings& settings, const QString& channel);

// Whether the channel takes part: switched on, or (enabled empty) given
// everything it needs.
bool IsChannelActive(const ChannelSettings& channel);
// The key of the first setting the channel needs and lacks; empty when none.
QString MissingChannelSetting(const ChannelSettings& channel);

// The settings' words for security; empty when the text names none.
std::optional<SmtpSecurity> SmtpSecurityNamed(const QString& name);

// "Name: value" lines, blank ones left out. QSettings reads "\n" inside a
// quoted INI value as a line break; a literal "\n" (as --set gives it) splits too.
QStringList HeaderLines(const QString& headers);

// The recipients of "to", trimmed, empty ones left out.
QStringList EmailRecipients(const QString& to);

}  // namespace vantuo
