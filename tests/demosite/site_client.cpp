/*
 * A thin layer over httplib that turns its replies into SiteReply and carries the session cookie
 * from one request to the next. Get and Post add the stored cookie, and Finish updates it from the
 * reply.
 */
#include "site_client.h"

#include <httplib.h>

#include <QList>

namespace vantuo::demo::testing {
namespace {

QByteArray FromStd(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

std::string ToStd(const QByteArray& bytes) { return std::string(bytes.constData(), static_cast<size_t>(bytes.size())); }

}  // namespace

SiteClient::SiteClient(quint16 port, bool keepAlive) : client_(std::make_unique<httplib::Client>("127.0.0.1", port)) {
  // Targets are already escaped by the tests and must not be escaped again.
  client_->set_url_encode(false);
  client_->set_keep_alive(keepAlive);
  client_->set_connection_timeout(5);
  client_->set_read_timeout(10);
}

// Defined here, where httplib::Client is a complete type, as the unique_ptr needs it to delete the
// client.
SiteClient::~SiteClient() = default;
SiteClient::SiteClient(SiteClient&&) noexcept = default;
SiteClient& SiteClient::operator=(SiteClient&&) noexcept = default;

SiteReply SiteClient::Get(const QByteArray& target) {
  httplib::Headers headers;
  if (!cookie_.isEmpty()) headers.emplace("Cookie", ToStd(cookie_));
  const httplib::Result result = client_->Get(ToStd(target), headers);
  return Finish(result);
}

SiteReply SiteClient::Post(const QByteArray& target, const QByteArray& formBody) {
  httplib::Headers headers;
  if (!cookie_.isEmpty()) headers.emplace("Cookie", ToStd(cookie_));
  const httplib::Result result =
      client_->Post(ToStd(target), headers, ToStd(formBody), "application/x-www-form-urlencoded");
  return Finish(result);
}

// Nothing is escaped here, so a "+" in the password travels as it is.
bool SiteClient::LogIn(const QByteArray& email, const QByteArray& password) {
  const SiteReply reply = Post("/login/login.php", "email=" + email + "&password=" + password);
  // A refused log-in is a 302 as well, but leads to "/login/?error=1".
  return reply.status == 302 && reply.location.endsWith("/home/");
}

SiteReply SiteClient::Finish(const httplib::Result& result) {
  SiteReply reply;
  if (!result) return reply;
  reply.status = result->status;
  reply.body = FromStd(result->body);
  reply.location = FromStd(result->get_header_value("Location"));
  reply.setCookie = FromStd(result->get_header_value("Set-Cookie"));
  reply.contentType = FromStd(result->get_header_value("Content-Type"));
  if (!reply.setCookie.isEmpty()) {
    // "wt_sid=abc; Path=/; HttpOnly" is cut down to "wt_sid=abc".
    const QByteArray pair = reply.setCookie.split(';').first().trimmed();
    cookie_ = reply.setCookie.contains("Max-Age=0") ? QByteArray() : pair;
  }
  return reply;
}

}  // namespace vantuo::demo::testing
