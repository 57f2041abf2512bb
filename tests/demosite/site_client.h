#pragma once

#include <QByteArray>
#include <memory>

namespace httplib {
class Client;
class Result;
}  // namespace httplib

namespace vantuo::demo::testing {

struct SiteReply {
  int status = 0;  // 0 when the request failed
  QByteArray body;
  QByteArray location;
  QByteArray setCookie;
  QByteArray contentType;
};

// A bare HTTP client for the demo site: sends targets and bodies exactly as
// given, follows no redirect, and keeps the one session cookie the site sets.
class SiteClient {
 public:
  explicit SiteClient(quint16 port, bool keepAlive = false);
  ~SiteClient();
  SiteClient(SiteClient&&) noexcept;
  SiteClient& operator=(SiteClient&&) noexcept;

  SiteReply Get(const QByteArray& target);
  SiteReply Post(const QByteArray& target, const QByteArray& formBody);
  // Posts the log-in form; true when the site answered with the home page's address.
  bool LogIn(const QByteArray& email, const QByteArray& password);

  QByteArray cookie() const { return cookie_; }  // "name=value", empty without one
  void SetCookie(const QByteArray& cookie) { cookie_ = cookie; }

 private:
  SiteReply Finish(const httplib::Result& result);

  std::unique_ptr<httplib::Client> client_;
  QByteArray cookie_;
};

}  // namespace vantuo::demo::testing
