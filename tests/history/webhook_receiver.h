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
  // Listening when it returns: on a free port, or on port when it is given.
  explicit WebhookReceiver(int port = 0);
  ~WebhookReceiver();
  WebhookReceiver(const WebhookReceiver&) = delete;
  WebhookReceiver& operator=(const WebhookReceiver&) = delete;

  QString url() const;  // "http://127.0.0.1:PORT/hook"
  int port() const;
  QVector<ReceivedPost> Posts() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A receiver that accepts every connection and never answers (nor reads).
class SilentReceiver {
 public:
  SilentReceiver();
  ~SilentReceiver();
  SilentReceiver(const SilentReceiver&) = delete;
  SilentReceiver& operator=(const SilentReceiver&) = delete;

  QString url() const;
  int Accepted() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantuo::testing
