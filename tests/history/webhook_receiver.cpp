#include "history/webhook_receiver.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <vector>
#include <mutex>
#include <thread>

namespace vantuo::testing {

struct WebhookReceiver::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex lock;
  QVector<ReceivedPost> posts;
};

WebhookReceiver::WebhookReceiver(int port) : impl_(std::make_unique<Impl>()) {
  impl_->server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    const std::lock_guard guard(impl_->lock);
    impl_->posts.append({QString::fromStdString(request.path),
                         QByteArray::fromStdString(request.get_header_value("Content-Type")),
                         QByteArray::fromStdString(request.body)});
    response.set_content("ok", "text/plain");
  });
  if (port > 0) {
    impl_->port = impl_->server.bind_to_port("127.0.0.1", port) ? port : 0;
  } else {
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  }
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

WebhookReceiver::~WebhookReceiver() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

QString WebhookReceiver::url() const { return QStringLiteral("http://127.0.0.1:%1/hook").arg(impl_->port); }

int WebhookReceiver::port() const { return impl_->port; }

QVector<ReceivedPost> WebhookReceiver::Posts() const {
  const std::lock_guard guard(impl_->lock);
  return impl_->posts;
}

struct SilentReceiver::Impl {
  int listener = -1;
  int port = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> accepted{0};
  std::vector<int> connections;  // the accepting thread's only
  std::thread thread;
};

SilentReceiver::SilentReceiver() : impl_(std::make_unique<Impl>()) {
  impl_->listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  ::bind(impl_->listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::listen(impl_->listener, 64);
  ::getsockname(impl_->listener, reinterpret_cast<sockaddr*>(&address), &length);
  impl_->port = ntohs(address.sin_port);
  impl_->thread = std::thread([impl = impl_.get()] {
    while (!impl->stop) {
      pollfd ready{impl->listener, POLLIN, 0};
      if (::poll(&ready, 1, 20) <= 0) continue;
      const int connection = ::accept(impl->listener, nullptr, nullptr);
      if (connection < 0) continue;
      impl->connections.push_back(connection);
      ++impl->accepted;
    }
    for (const int connection : impl->connections) ::close(connection);
  });
}

SilentReceiver::~SilentReceiver() {
  impl_->stop = true;
  impl_->thread.join();
  ::close(impl_->listener);
}

QString SilentReceiver::url() const { return QStringLiteral("http://127.0.0.1:%1/hook").arg(impl_->port); }

int SilentReceiver::Accepted() const { return impl_->accepted; }

}  // namespace vantuo::testing
