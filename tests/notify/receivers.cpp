#include "receivers.h"

#include <QUrl>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace vantuo::testing {

QByteArray ReceivedRequest::Header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

QByteArray ReceivedRequest::Query(const QByteArray& key) const {
  const qsizetype mark = target.indexOf('?');
  if (mark < 0) return {};
  for (const QByteArray& pair : target.mid(mark + 1).split('&')) {
    const qsizetype eq = pair.indexOf('=');
    if (eq >= 0 && pair.left(eq) == key) return QByteArray::fromPercentEncoding(pair.mid(eq + 1));
  }
  return {};
}

struct HttpReceiver::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex lock;
  QVector<ReceivedRequest> requests;
};

HttpReceiver::HttpReceiver(int status, QByteArray reply) : impl_(std::make_unique<Impl>()) {
  const auto keep = [this, status, reply](const httplib::Request& request, httplib::Response& response) {
    ReceivedRequest kept{QByteArray::fromStdString(request.method), QByteArray::fromStdString(request.target), {},
                         QByteArray::fromStdString(request.body)};
    for (const auto& [name, value] : request.headers) {
      kept.headers.append({QByteArray::fromStdString(name), QByteArray::fromStdString(value)});
    }
    {
      const std::lock_guard guard(impl_->lock);
      impl_->requests.append(kept);
    }
    response.status = status;
    response.set_content(reply.toStdString(), "application/json");
  };
  impl_->server.Post(".*", keep);
  impl_->server.Get(".*", keep);
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpReceiver::~HttpReceiver() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

QString HttpReceiver::root() const { return QStringLiteral("http://127.0.0.1:%1").arg(impl_->port); }

QVector<ReceivedRequest> HttpReceiver::Requests() const {
  const std::lock_guard guard(impl_->lock);
  return impl_->requests;
}

// One connection at a time, line by line, as SMTP goes.
struct SmtpReceiver::Impl {
  int listener = -1;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::thread thread;
  mutable std::mutex lock;
  QVector<ReceivedMail> mails;

  void Serve();
  void Converse(int peer);
};

namespace {

bool SendAll(int peer, const QByteArray& text) {
  qsizetype sent = 0;
  while (sent < text.size()) {
    const ssize_t n = ::send(peer, text.constData() + sent, static_cast<size_t>(text.size() - sent), MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += n;
  }
  return true;
}

// The next line without its CRLF; false when the peer is gone or silent for 10 s.
bool ReadLine(int peer, QByteArray& buffer, QByteArray& line) {
  for (;;) {
    const qsizetype end = buffer.indexOf("\r\n");
    if (end >= 0) {
      line = buffer.left(end);
      buffer.remove(0, end + 2);
      return true;
    }
    pollfd wait{peer, POLLIN, 0};
    if (::poll(&wait, 1, 10000) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::recv(peer, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, n);
  }
}

QByteArray Address(const QByteArray& command) {
  const qsizetype open = command.indexOf('<');
  const qsizetype close = command.indexOf('>', open);
  return open >= 0 && close > open ? command.mid(open + 1, close - open - 1) : QByteArray();
}

}  // namespace

void SmtpReceiver::Impl::Converse(int peer) {
  QByteArray buffer;
  QByteArray line;
  ReceivedMail mail;
  if (!SendAll(peer, "220 localhost ESMTP test\r\n")) return;
  while (ReadLine(peer, buffer, line)) {
    const QByteArray verb = line.left(line.indexOf(' ') < 0 ? line.size() : line.indexOf(' ')).toUpper();
    if (verb == "EHLO") {
      SendAll(peer, "250-localhost\r\n250-AUTH PLAIN\r\n250 8BITMIME\r\n");
    } else if (verb == "HELO") {
      SendAll(peer, "250 localhost\r\n");
    } else if (verb == "AUTH") {
      const QList<QByteArray> words = line.split(' ');
      QByteArray credentials = words.value(2);
      if (credentials.isEmpty()) {
        SendAll(peer, "334 \r\n");
        if (!ReadLine(peer, buffer, credentials)) return;
      }
      mail.auth = QByteArray::fromBase64(credentials);
      SendAll(peer, "235 2.7.0 accepted\r\n");
    } else if (verb == "MAIL") {
      mail.mailFrom = Address(line);
      SendAll(peer, "250 ok\r\n");
    } else if (verb == "RCPT") {
      mail.rcptTo.append(Address(line));
      SendAll(peer, "250 ok\r\n");
    } else if (verb == "DATA") {
      SendAll(peer, "354 go on\r\n");
      QByteArray data;
      while (ReadLine(peer, buffer, line) && line != ".") data += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
      mail.data = data;
      {
        const std::lock_guard guard(lock);
        mails.append(mail);
      }
      mail = ReceivedMail{};
      SendAll(peer, "250 queued\r\n");
    } else if (verb == "QUIT") {
      SendAll(peer, "221 bye\r\n");
      return;
    } else {
      SendAll(peer, "250 ok\r\n");  // RSET, NOOP
    }
  }
}

void SmtpReceiver::Impl::Serve() {
  while (!stopping) {
    pollfd wait{listener, POLLIN, 0};
    if (::poll(&wait, 1, 50) <= 0) continue;
    const int peer = ::accept(listener, nullptr, nullptr);
    if (peer < 0) continue;
    Converse(peer);
    ::close(peer);
  }
}

SmtpReceiver::SmtpReceiver() : impl_(std::make_unique<Impl>()) {
  impl_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(impl_->listener, 4);
  ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length);
  impl_->port = ntohs(address.sin_port);
  impl_->thread = std::thread([this] { impl_->Serve(); });
}

SmtpReceiver::~SmtpReceiver() {
  impl_->stopping = true;
  if (impl_->thread.joinable()) impl_->thread.join();
  ::close(impl_->listener);
}

int SmtpReceiver::port() const { return impl_->port; }

QVector<ReceivedMail> SmtpReceiver::Mails() const {
  const std::lock_guard guard(impl_->lock);
  return impl_->mails;
}

}  // namespace vantuo::testing
