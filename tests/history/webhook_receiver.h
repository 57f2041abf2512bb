#pragma once

// A webhook endpoint on 127.0.0.1 for tests: keeps every POST it receives.

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

namespace vantuo::testing {

struct ReceivedPost {
  QString path;
  QByteArray contentType;
  QByteArray body;
};

class WebhookReceiver {
 public:
  WebhookReceiver();  // listening on a free port when it returns
  ~WebhookReceiver();
  WebhookReceiver(const WebhookReceiver&) = delete;
  WebhookReceiver& operator=(const WebhookReceiver&) = delete;

  QString url() const;  // "http://127.0.0.1:PORT/hook"
  QVector<ReceivedPost> Posts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantuo::testing
