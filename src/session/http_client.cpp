#include "session/http_client.h"

#include "platform/codepage.h"

#include <QByteArrayView>

#include <algorithm>

namespace vantuo {
namespace {

constexpr long kMaxRedirects = 20;
constexpr int kLongestPollMs = 1000;
// How soon a request under way sees that its owner abandons it.
constexpr int kAbandonPollMs = 100;
// Stands for "the transfer machinery itself failed" when curl gave no code.
constexpr CURLcode kMachineryFailed = CURLE_FAILED_INIT;

bool CurlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

bool IsGbkLabel(QByteArrayView charset) { return charset == "gb2312" || charset == "gbk" || charset == "x-gbk"; }

long SecondsRoundedUp(std::chrono::milliseconds duration) {
  return static_cast<long>((duration.count() + 999) / 1000);
}

}  // namespace

QByteArray DeclaredCharset(QByteArrayView contentType) {
  qsizetype separator = contentType.indexOf(';');
  while (separator >= 0) {
    const qsizetype next = contentType.indexOf(';', separator + 1);
    const qsizetype end = next < 0 ? contentType.size() : next;
    const QByteArrayView parameter = contentType.sliced(separator + 1, end - separator - 1).trimmed();
    const qsizetype equals = parameter.indexOf('=');
    if (equals >= 0 && parameter.first(equals).trimmed().compare("charset", Qt::CaseInsensitive) == 0) {
      QByteArrayView value = parameter.sliced(equals + 1).trimmed();
      if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
        value = value.sliced(1, value.size() - 2).trimmed();
      }
      return value.toByteArray().toLower();
    }
    separator = next;
  }
  return {};
}

QString DecodeBody(const QByteArray& body, const QByteArray& declaredCharset) {
  if (declaredCharset.isEmpty() || declaredCharset == "utf-8" || declaredCharset == "utf8") {
    return QString::fromUtf8(body);
  }
  return DecodeCharset(body, IsGbkLabel(declaredCharset) ? QByteArray("gb18030") : declaredCharset);
}

HttpClient::HttpClient(const ClientSettings& settings)
    : readTimeout_(settings.readTimeoutMs),
      requestTimeout_(settings.requestTimeoutMs),
      maxReplyBytes_(settings.maxReplyBytes),
      abandon_(settings.abandon) {
  usable_ = CurlReady() && Configure(settings);
}

HttpClient::~HttpClient() = default;

bool HttpClient::Configure(const ClientSettings& settings) {
  multi_.reset(curl_multi_init());
  easy_.reset(curl_easy_init());
  if (!multi_ || !easy_) return false;

  postHeaders_.reset(curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
  // Browsers send a form at once; no "Expect: 100-continue" round trip.
  if (!postHeaders_ || !curl_slist_append(postHeaders_.get(), "Expect:")) return false;
  jsonHeaders_.reset(curl_slist_append(nullptr, "Content-Type: application/json"));
  if (!jsonHeaders_ || !curl_slist_append(jsonHeaders_.get(), "Expect:")) return false;

  if (settings.proxy.proxyEnabled) {
    proxy_ = "http://" + settings.proxy.proxyHost.toUtf8() + ':' + QByteArray::number(settings.proxy.proxyPort);
  }

  CURL* easy = easy_.get();
  bool ok = true;
  const auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_COOKIEFILE, "");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, kMaxRedirects);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(settings.connectTimeoutMs, 0)));
  if (readTimeout_.count() > 0) {
    // A backstop in whole seconds; the transfer loop keeps the exact time.
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, SecondsRoundedUp(readTimeout_));
  }
  // A body announced longer than the cap is refused before it is read; one
  // that grows past it is stopped by OnBody.
  if (maxReplyBytes_ > 0) set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxReplyBytes_));
  // An empty proxy text also keeps curl from taking one from the environment.
  set(CURLOPT_PROXY, proxy_.constData());
  set(CURLOPT_NOPROXY, "");
  set(CURLOPT_WRITEFUNCTION, &HttpClient::OnBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(this));
  set(CURLOPT_HEADERFUNCTION, &HttpClient::OnHeader);
  set(CURLOPT_HEADERDATA, static_cast<void*>(this));
  set(CURLOPT_PREREQFUNCTION, &HttpClient::OnRequestReady);
  set(CURLOPT_PREREQDATA, static_cast<void*>(this));
  return ok;
}

const HttpReply& HttpClient::Get(const QByteArray& url) {
  if (usable_) {
    curl_easy_setopt(easy_.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
  }
  return Perform(url);
}

const HttpReply& HttpClient::Post(const QByteArray& url, const QByteArray& formBody) {
  return PostWith(url, formBody, postHeaders_.get());
}

const HttpReply& HttpClient::PostJson(const QByteArray& url, const QByteArray& json) {
  return PostWith(url, json, jsonHeaders_.get());
}

const HttpReply& HttpClient::Send(QByteArrayView method, const QByteArray& url, const QList<QByteArray>& headers,
                                  const QByteArray& body) {
  ownHeaders_.reset(curl_slist_append(nullptr, "Expect:"));
  bool listed = ownHeaders_ != nullptr;
  for (const QByteArray& header : headers) {
    listed = listed && curl_slist_append(ownHeaders_.get(), header.constData()) != nullptr;
  }
  curl_slist* list = ownHeaders_.get();
  if (!listed) {
    reply_ = HttpReply{};
    reply_.failure = HttpFailure::Transfer;
    return reply_;
  }
  if (method == "GET") {
    if (usable_) {
      curl_easy_setopt(easy_.get(), CURLOPT_HTTPGET, 1L);
      curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, list);
    }
    return Perform(url);
  }
  return PostWith(url, body, list);
}

const HttpReply& HttpClient::PostWith(const QByteArray& url, const QByteArray& body, curl_slist* headers) {
  if (usable_) {
    curl_easy_setopt(easy_.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(easy_.get(), CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(easy_.get(), CURLOPT_HTTPHEADER, headers);
  }
  return Perform(url);
}

const HttpReply& HttpClient::Perform(const QByteArray& url) {
  reply_.failure = HttpFailure::None;
  reply_.status = 0;
  reply_.effectiveUrl.clear();
  reply_.charset.clear();
  reply_.body.resize(0);  // keeps the buffer for the next reply
  replyTooLarge_ = false;

  if (!usable_ || curl_easy_setopt(easy_.get(), CURLOPT_URL, url.constData()) != CURLE_OK) {
    reply_.failure = HttpFailure::Transfer;
    reply_.effectiveUrl = QString::fromUtf8(url);
    return reply_;
  }
  bool timedOut = false;
  const CURLcode result = RunTransfer(&timedOut);
  CollectReplyInfo(result, timedOut);
  // What was read of a refused body is of no use; its buffer is given back.
  if (reply_.failure == HttpFailure::TooLarge) reply_.body = QByteArray();
  return reply_;
}

// curl_easy_perform's own loop, with the time-outs kept to the millisecond:
// curl checks its low-speed limit only once a second, and a reply that
// trickles a byte now and then never trips it.
CURLcode HttpClient::RunTransfer(bool* timedOut) {
  requestSent_ = false;
  requestStart_ = Clock::now();
  lastData_ = requestStart_;
  CURLM* multi = multi_.get();
  if (Abandoned()) return kMachineryFailed;
  if (curl_multi_add_handle(multi, easy_.get()) != CURLM_OK) return kMachineryFailed;

  CURLcode result = kMachineryFailed;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    if (running == 0) {
      int queued = 0;
      const CURLMsg* message = curl_multi_info_read(multi, &queued);
      if (message && message->msg == CURLMSG_DONE) result = message->data.result;
      break;
    }
    if (Abandoned()) break;
    const Clock::time_point now = Clock::now();
    if (TimeOutPassed(now)) {
      *timedOut = true;
      break;
    }
    if (curl_multi_poll(multi, nullptr, 0, PollWaitMs(now), nullptr) != CURLM_OK) break;
  }
  // Removing a transfer that has not finished closes its connection.
  curl_multi_remove_handle(multi, easy_.get());
  return result;
}

bool HttpClient::TimeOutPassed(Clock::time_point now) const {
  const bool silent = requestSent_ && readTimeout_.count() > 0 && now - lastData_ >= readTimeout_;
  const bool overdue = requestTimeout_.count() > 0 && now - requestStart_ >= requestTimeout_;
  return silent || overdue;
}

int HttpClient::PollWaitMs(Clock::time_point now) const {
  Clock::duration wait = std::chrono::milliseconds(kLongestPollMs);
  if (requestSent_ && readTimeout_.count() > 0) wait = std::min<Clock::duration>(wait, readTimeout_ - (now - lastData_));
  if (requestTimeout_.count() > 0) wait = std::min<Clock::duration>(wait, requestTimeout_ - (now - requestStart_));
  const auto waitMs = std::chrono::ceil<std::chrono::milliseconds>(wait);
  const int longest = abandon_ ? kAbandonPollMs : kLongestPollMs;
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(waitMs.count(), 1, longest));
}

void HttpClient::CollectReplyInfo(CURLcode result, bool timedOut) {
  CURL* easy = easy_.get();
  const char* effectiveUrl = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl) {
    reply_.effectiveUrl = QString::fromUtf8(effectiveUrl);
  }
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply_.status);
  const char* contentType = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK && contentType) {
    reply_.charset = DeclaredCharset(QByteArrayView(contentType));
  }

  if (timedOut || result == CURLE_OPERATION_TIMEDOUT) {
    reply_.failure = HttpFailure::TimedOut;
  } else if (replyTooLarge_ || result == CURLE_FILESIZE_EXCEEDED) {
    reply_.failure = HttpFailure::TooLarge;
  } else if (result != CURLE_OK) {
    reply_.failure = HttpFailure::Transfer;
  } else if (reply_.status >= 400) {
    reply_.failure = HttpFailure::ErrorStatus;
  }
}

size_t HttpClient::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* client = static_cast<HttpClient*>(self);
  const size_t bytes = size * count;
  const qint64 cap = client->maxReplyBytes_;
  if (cap > 0 && client->reply_.body.size() + static_cast<qint64>(bytes) > cap) {
    client->replyTooLarge_ = true;
    return 0;  // anything but the byte count makes curl stop the transfer
  }
  client->reply_.body.append(data, static_cast<qsizetype>(bytes));
  client->lastData_ = Clock::now();
  return bytes;
}

size_t HttpClient::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* client = static_cast<HttpClient*>(self);
  const size_t bytes = size * count;
  // A status line opens a new response (after a redirect): the body kept is
  // that of the last one.
  if (QByteArrayView(data, static_cast<qsizetype>(bytes)).startsWith("HTTP/")) client->reply_.body.resize(0);
  client->lastData_ = Clock::now();
  return bytes;
}

int HttpClient::OnRequestReady(void* self, char*, char*, int, int) {
  auto* client = static_cast<HttpClient*>(self);
  client->requestSent_ = true;
  client->lastData_ = Clock::now();
  return CURL_PREREQFUNC_OK;
}

}  // namespace vantuo
