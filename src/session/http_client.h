#pragma once

#include "session/client_settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <curl/curl.h>

#include <chrono>
#include <memory>

namespace vantuo {

enum class HttpFailure {
  None,
  Transfer,     // no connection, a broken or cut-short reply, too many redirects
  TimedOut,     // no connection within the connect time-out, no data within the read time-out, or
                // the request not done within the request time-out
  ErrorStatus,  // the reply carried status 400 or above
  TooLarge,     // the reply body passed the size cap; the transfer was stopped there
};

// The outcome of one request, kept by the client until its next request.
struct HttpReply {
  HttpFailure failure = HttpFailure::None;
  long status = 0;
  QString effectiveUrl;  // the address reached after redirects (or where the request failed)
  QByteArray charset;    // declared in Content-Type, lower-case; empty when none
  QByteArray body;

  bool ok() const { return failure == HttpFailure::None; }
};

// The charset parameter of a Content-Type value, lower-case and unquoted;
// empty when there is none.
QByteArray DeclaredCharset(QByteArrayView contentType);

// A reply body as text in its declared charset. UTF-8 when none is declared;
// gb2312 and gbk are read as their superset gb18030, as browsers do, since
// pages labelled gb2312 routinely hold GBK characters.
QString DecodeBody(const QByteArray& body, const QByteArray& declaredCharset);

// One libcurl easy handle with its own cookie store and connection, kept alive
// between requests. Follows redirects (a POST answered by 301/302/303 goes on
// as a GET, as browsers do) and remembers the address finally reached. The
// proxy is fixed when the client is made. Every request ends by the request
// time-out at the latest, and a body past the size cap is not read on.
// Belongs to one thread.
class HttpClient {
 public:
  explicit HttpClient(const ClientSettings& settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The reply stays valid until the next request of this client.
  const HttpReply& Get(const QByteArray& url);
  const HttpReply& Post(const QByteArray& url, const QByteArray& formBody);
  // A POST of a JSON document (Content-Type application/json).
  const HttpReply& PostJson(const QByteArray& url, const QByteArray& json);
  // Frees the body of the last reply (once its reader has decoded it), so a
  // large page is not held twice while it is read, nor kept until the next
  // request.
  void ReleaseBody() { reply_.body = QByteArray(); }

 private:
  struct EasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  struct MultiCleanup {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
  };
  struct HeaderListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
  };
  using Clock = std::chrono::steady_clock;

  bool Configure(const ClientSettings& settings);
  const HttpReply& PostWith(const QByteArray& url, const QByteArray& body, curl_slist* headers);
  const HttpReply& Perform(const QByteArray& url);
  CURLcode RunTransfer(bool* timedOut);
  bool TimeOutPassed(Clock::time_point now) const;
  bool Abandoned() const { return abandon_ && abandon_->load(); }
  int PollWaitMs(Clock::time_point now) const;
  void CollectReplyInfo(CURLcode result, bool timedOut);

  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnRequestReady(void* self, char* connPrimaryIp, char* connLocalIp, int connPrimaryPort,
                            int connLocalPort);

  // The multi handle keeps the connection (and DNS) cache between requests;
  // the easy handle keeps the cookies. Released in reverse order: easy first.
  std::unique_ptr<CURLM, MultiCleanup> multi_;
  std::unique_ptr<curl_slist, HeaderListFree> postHeaders_;
  std::unique_ptr<curl_slist, HeaderListFree> jsonHeaders_;
  std::unique_ptr<CURL, EasyCleanup> easy_;
  QByteArray proxy_;
  std::chrono::milliseconds readTimeout_;
  std::chrono::milliseconds requestTimeout_;
  qint64 maxReplyBytes_;
  std::shared_ptr<const std::atomic<bool>> abandon_;
  bool usable_ = false;

  HttpReply reply_;
  bool requestSent_ = false;
  bool replyTooLarge_ = false;
  Clock::time_point requestStart_;
  Clock::time_point lastData_;
};

}  // namespace vantuo
