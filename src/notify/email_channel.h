#pragma once

// The e-mail channel: one message per notice over SMTP through libcurl, from
// notify/email/from to every address of notify/email/to, plain text in UTF-8
// (Base64), the subject as an RFC 2047 word. STARTTLS (the default, port 587),
// TLS from the start (465) or none (25); the server's certificate is checked.
// The password is only handed to libcurl, never put in a reason.

#include "notify/channel_settings.h"
#include "run/notice.h"
#include "session/client_settings.h"

#include <QByteArray>

namespace vantuo {

// The whole message as sent (headers and body, CRLF line ends); date: the
// notice's time.
QByteArray EmailMessage(const ChannelSettings& channel, const Notice& notice);

class EmailNoticeChannel final : public NoticeChannel {
 public:
  // client: only its abandon flag (a program ending cuts a send short).
  EmailNoticeChannel(ChannelSettings settings, const ClientSettings& client);

  QString name() const override { return QStringLiteral("email"); }
  ChannelSendResult Send(const Notice& notice) override;

 private:
  const ChannelSettings settings_;
  const std::shared_ptr<const std::atomic<bool>> abandon_;
};

}  // namespace vantuo
