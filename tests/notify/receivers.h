#pragma once

// Receivers of notices on 127.0.0.1 for tests, over real sockets: an HTTP
// server that keeps every request whole (method, target, headers, body) and
// answers as a push service does, and a small SMTP server that keeps each
// message with its envelope.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

namespace vantuo::testing {

struct ReceivedRequest {
  QByteArray method;
  QByteArray target;  // path and query as sent
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;

  QByteArray Header(const QByteArray& name) const;  // the first of that name (any case); empty when none
  QByteArray Path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
  QByteArray Query(const QByteArray& key) const;  // percent-decoded
};

class HttpReceiver {
 public:
  // Every request is answered with status and body (as JSON).
  explicit HttpReceiver(int status = 200, QByteArray reply = "{}");
  ~HttpReceiver();
  HttpReceiver(const HttpReceiver&) = delete;
  HttpReceiver& operator=(const HttpReceiver&) = delete;

  QString root() const;  // "http://127.0.0.1:PORT"
  QVector<ReceivedRequest> Requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

struct ReceivedMail {
  QByteArray mailFrom;       // the MAIL FROM address, without <>
  QList<QByteArray> rcptTo;  // the RCPT TO addresses
  QByteArray auth;           // the AUTH PLAIN credentials, decoded; empty when none
  QByteArray data;           // the message as sent, dot-unstuffed
};

class SmtpReceiver {
 public:
  SmtpReceiver();
  ~SmtpReceiver();
  SmtpReceiver(const SmtpReceiver&) = delete;
  SmtpReceiver& operator=(const SmtpReceiver&) = delete;

  int port() const;
  QVector<ReceivedMail> Mails() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vantuo::testing
