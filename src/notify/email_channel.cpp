#include "notify/email_channel.h"

#include "notify/http_channel.h"
#include "notify/notice_template.h"

#include <QDateTime>
#include <QLocale>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <memory>

namespace vantuo {
namespace {

constexpr long kConnectTimeoutMs = 10000;
constexpr long kTimeoutMs = 30000;

struct EasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What libcurl reads the message from.
struct Upload {
  const QByteArray& data;
  qsizetype sent = 0;
};

size_t ReadMessage(char* buffer, size_t size, size_t count, void* upload) {
  auto* state = static_cast<Upload*>(upload);
  const size_t room = size * count;
  const size_t left = static_cast<size_t>(state->data.size() - state->sent);
  const size_t chunk = left < room ? left : room;
  std::memcpy(buffer, state->data.constData() + state->sent, chunk);
  state->sent += static_cast<qsizetype>(chunk);
  return chunk;
}

// Called by libcurl several times a second: a non-zero answer ends the transfer.
int AbandonWhenAsked(void* abandon, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(abandon)->load() ? 1 : 0;
}

QByteArray EncodedWord(const QString& text) { return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?="; }

// Base64 in lines of 76 characters, as MIME asks.
QByteArray Base64Lines(const QByteArray& data) {
  const QByteArray encoded = data.toBase64();
  QByteArray lines;
  for (qsizetype at = 0; at < encoded.size(); at += 76) lines += encoded.mid(at, 76) + "\r\n";
  return lines;
}

// An address as SMTP's envelope takes it: "<a@b>".
QByteArray Envelope(const QString& address) { return '<' + address.toUtf8() + '>'; }

bool IsPlainAddress(const QString& address) {
  return address.contains(QLatin1Char('@')) && !address.contains(QLatin1Char('<')) &&
         !address.contains(QLatin1Char('>')) && !address.contains(QLatin1Char('\r')) &&
         !address.contains(QLatin1Char('\n')) && !address.contains(QLatin1Char(' '));
}

// A mail server on this computer: nothing crosses a network.
bool IsLoopbackHost(const QString& host) {
  return host == QLatin1String("localhost") || host == QLatin1String("::1") || host == QLatin1String("[::1]") ||
         host.startsWith(QLatin1String("127."));
}

QString CurlReason(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("no connection to the mail server");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("no answer in time from the mail server");
    case CURLE_LOGIN_DENIED: return QStringLiteral("the mail server refused the log-in");
    case CURLE_USE_SSL_FAILED: return QStringLiteral("the mail server offers no STARTTLS");
    case CURLE_PEER_FAILED_VERIFICATION: return QStringLiteral("the mail server's certificate was not accepted");
    case CURLE_SSL_CONNECT_ERROR: return QStringLiteral("no TLS with the mail server");
    case CURLE_ABORTED_BY_CALLBACK: return QStringLiteral("the program ended before the mail server answered");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: return QStringLiteral("the mail server broke the connection");
    default: return QStringLiteral("the mail server refused the message (curl %1)").arg(static_cast<int>(code));
  }
}

bool LastingFailure(CURLcode code) {
  return code == CURLE_LOGIN_DENIED || code == CURLE_USE_SSL_FAILED || code == CURLE_PEER_FAILED_VERIFICATION ||
         code == CURLE_URL_MALFORMAT;
}

}  // namespace

QByteArray EmailMessage(const ChannelSettings& channel, const Notice& notice) {
  const QString text = QString::fromUtf8(FillTemplate(
      channel.templateText.isEmpty() ? DefaultTemplate(channel.channel, BodyFormat::Text) : channel.templateText,
      notice, BodyFormat::Text));
  const QDateTime date = QDateTime::fromSecsSinceEpoch(notice.time, Qt::UTC);
  QByteArray message;
  message += "Date: " + QLocale::c().toString(date, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")).toLatin1() +
             " +0000\r\n";
  message += "From: " + channel.from.toUtf8() + "\r\n";
  message += "To: " + EmailRecipients(channel.to).join(QStringLiteral(", ")).toUtf8() + "\r\n";
  message += "Subject: " + EncodedWord(NoticeTitle(notice)) + "\r\n";
  message += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@vantuo>\r\n";
  message += "MIME-Version: 1.0\r\n";
  message += "Content-Type: text/plain; charset=UTF-8\r\n";
  message += "Content-Transfer-Encoding: base64\r\n\r\n";
  message += Base64Lines(text.toUtf8());
  return message;
}

EmailNoticeChannel::EmailNoticeChannel(ChannelSettings settings, const ClientSettings& client)
    : settings_(std::move(settings)), abandon_(client.abandon) {}

ChannelSendResult EmailNoticeChannel::Send(const Notice& notice) {
  try {
    const ChannelSettings& c = settings_;
    if (const QString missing = MissingChannelSetting(c); !missing.isEmpty()) {
      return {ChannelSend::Refused, missing + QStringLiteral(" is not set")};
    }
    if (const QStringList unknown = UnknownTemplateFields(c.templateText); !unknown.isEmpty()) {
      return {ChannelSend::Refused, QStringLiteral("notify/email/template names an unknown field {%1}").arg(unknown.front())};
    }
    const std::optional<SmtpSecurity> security = SmtpSecurityNamed(c.security);
    if (!security) return {ChannelSend::Refused, QStringLiteral("notify/email/security is none of none, starttls, tls")};
    if (*security == SmtpSecurity::None && !c.user.isEmpty() && !IsLoopbackHost(c.server)) {
      return {ChannelSend::Refused,
              QStringLiteral("notify/email/security none would send the password in the clear; use starttls or tls")};
    }
    const QStringList recipients = EmailRecipients(c.to);
    for (const QString& address : recipients + QStringList{c.from}) {
      if (!IsPlainAddress(address)) {
        return {ChannelSend::Refused, QStringLiteral("notify/email: %1 is no plain e-mail address").arg(address)};
      }
    }
    const int port = c.port > 0 ? c.port : *security == SmtpSecurity::Tls ? 465 : *security == SmtpSecurity::None ? 25 : 587;
    const QByteArray url = (*security == SmtpSecurity::Tls ? "smtps://" : "smtp://") + c.server.toUtf8() + ':' +
                           QByteArray::number(port);
    const QByteArray message = EmailMessage(c, notice);

    curl_global_init(CURL_GLOBAL_DEFAULT);  // counted, and thread-safe in the libcurl we build on
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    if (!easy) return {ChannelSend::Failed, QStringLiteral("internal error")};
    std::unique_ptr<curl_slist, ListFree> rcpt;
    for (const QString& address : recipients) {
      curl_slist* list = curl_slist_append(rcpt.get(), Envelope(address).constData());
      if (!list) return {ChannelSend::Failed, QStringLiteral("internal error")};
      if (!rcpt) rcpt.reset(list);
    }
    const QByteArray from = Envelope(c.from);
    const QByteArray user = c.user.toUtf8();
    const QByteArray password = c.password.toUtf8();
    Upload upload{message};
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, kTimeoutMs);
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // SMTP goes straight to its server
    if (*security == SmtpSecurity::StartTls) curl_easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!user.isEmpty()) {
      curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
      curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadMessage);
    curl_easy_setopt(h, CURLOPT_READDATA, static_cast<void*>(&upload));
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    if (abandon_) {
      curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &AbandonWhenAsked);
      curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<void*>(static_cast<const void*>(abandon_.get())));
    }
    const CURLcode result = curl_easy_perform(h);
    if (result == CURLE_OK) return {ChannelSend::Delivered, QString()};
    return {LastingFailure(result) ? ChannelSend::Refused : ChannelSend::Failed, CurlReason(result)};
  } catch (...) {
    return {ChannelSend::Failed, QStringLiteral("internal error")};
  }
}

}  // namespace vantuo
