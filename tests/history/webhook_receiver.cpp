#include "history/webhook_receiver.h"

#include <httplib.h>

#include <chrono>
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

WebhookReceiver::WebhookReceiver() : impl_(std::make_unique<Impl>()) {
  impl_->server.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    const std::lock_guard guard(impl_->lock);
    impl_->posts.append({QString::fromStdString(request.path),
                         QByteArray::fromStdString(request.get_header_value("Content-Type")),
                         QByteArray::fromStdString(request.body)});
    response.set_content("ok", "text/plain");
  });
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  while (!impl_->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

WebhookReceiver::~WebhookReceiver() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

QString WebhookReceiver::url() const { return QStringLiteral("http://127.0.0.1:%1/hook").arg(impl_->port); }

QVector<ReceivedPost> WebhookReceiver::Posts() const {
  const std::lock_guard guard(impl_->lock);
  return impl_->posts;
}

}  // namespace vantuo::testing
