/*
 * Tests the daytime client from its two parsers up to a query over a real socket. DaytimeServer
 * plays the remote side on the test's own thread, so it accepts and replies only while an event
 * loop runs there; QueryAndWait supplies that loop. FixedClock gives a fallback time that can't be
 * mistaken for a parsed reply: it lies in 2031, the replies in 2024.
 */
#include "shell/network_clock.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace vantuo {
namespace {

// A local clock that stands still, so that a fallback is recognised exactly.
class FixedClock final : public Clock {
 public:
  qint64 UnixSeconds() const override { return LocalTime().toSecsSinceEpoch(); }
  QDateTime LocalTime() const override { return QDateTime(QDate(2031, 7, 7), QTime(7, 7, 7)); }
  void Sleep(int) override {}
};

// A daytime server on 127.0.0.1 that sends its reply to every client and
// closes the connection (or, when silent, sends nothing and keeps it open).
class DaytimeServer {
 public:
  explicit DaytimeServer(QByteArray reply, bool silent = false) : reply_(std::move(reply)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this, silent] {
      // One newConnection signal can stand for several waiting clients, so the queue is emptied
      // each time.
      while (QTcpSocket* client = server_.nextPendingConnection()) {
        ++connections_;
        // The silent client stays open as a child of server_ and is deleted with it.
        if (silent) continue;
        client->write(reply_);
        // The close waits until the bytes already written have gone out.
        client->disconnectFromHost();
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
      }
    });
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
  }
  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
  int connections() const { return connections_; }

 private:
  QByteArray reply_;
  QTcpServer server_;
  int connections_ = 0;
};

// The query as the window makes it, waiting in an event loop for its answer.
QDateTime QueryAndWait(const QString& server, const Clock& localClock, bool* onCallingThread = nullptr) {
  // The receiver lives on the calling thread, which is the thread the callback is compared with.
  QObject receiver;
  QEventLoop loop;
  QDateTime answer;
  QueryBeijingTime(&receiver, server, localClock, [&](QDateTime time) {
    answer = time;
    if (onCallingThread) *onCallingThread = QThread::currentThread() == receiver.thread();
    loop.quit();
  });
  // quit() has no effect on a loop that isn't running yet, so an answer that came during the call
  // must not be followed by exec(). If the bound runs out, the invalid answer is returned and
  // fails the caller's comparison.
  if (!answer.isValid()) {
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);  // a bound, never reached by a working query
    loop.exec();
  }
  return answer;
}

const QString kNistLine = QStringLiteral("60436 24-05-01 17:34:56 50 0 0 123.4 UTC(NIST) *");

TEST(ParseDaytimeReply, TurnsUtcIntoBeijingTime) {
  struct Case {
    QString reply;
    std::optional<QDateTime> expected;
  };
  const QDate may1(2024, 5, 1);
  // Beijing is eight hours ahead of UTC: 17:34:56 on 1 May becomes 01:34:56 on 2 May, and 123.4 ms
  // is cut to 123. 15:00:00 stays on the same day as 23:00:00, while 16:00:01 on 31 December
  // crosses into the new year as 00:00:01.
  const Case cases[] = {
      {QStringLiteral("\n") + kNistLine + QStringLiteral("\r\n"), QDateTime(may1.addDays(1), QTime(1, 34, 56, 123))},
      {QStringLiteral("60436 24-05-01 15:00:00 50 0 0 999.0 UTC(NIST) *"), QDateTime(may1, QTime(23, 0, 0, 999))},
      {QStringLiteral("60430 24-12-31 16:00:01 00 0 0  50.0 UTC(NIST) *"),  // " 50" is no number
       std::nullopt},
      {QStringLiteral("60430 24-12-31 16:00:01 00 0 0 050.0 UTC(NIST) *"),
       QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1, 50))},
      {QStringLiteral("60436 24-05-01 17:34:56 50 0 0 12x.4 UTC(NIST) *"), std::nullopt},
      {QStringLiteral("60436 24-02-30 10:00:00 50 0 0 100.0 UTC(NIST) *"), std::nullopt},  // no such date
      {QStringLiteral("60436 24-05-01 24:00:00 50 0 0 100.0 UTC(NIST) *"), std::nullopt},  // no such hour
      {QStringLiteral("Wed May  1 17:34:56 2024"), std::nullopt},  // another layout
      {QStringLiteral("60436 24-05-01 17:34:56"), std::nullopt},   // cut short
      {QString(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDaytimeReply(c.reply), c.expected) << c.reply.toStdString();
}

TEST(NetworkClock, ReadsTheServerOverARealSocket) {
  struct Case {
    QByteArray reply;
    QDateTime expected;
  };
  const FixedClock local;
  // The reply with letters in its milliseconds and the connection closed without a byte both have
  // to end in the local time.
  const Case cases[] = {
      {kNistLine.toLatin1() + "\n", QDateTime(QDate(2024, 5, 2), QTime(1, 34, 56, 123))},
      {"\n60436 24-05-01 15:34:56 50 0 0 000.0 UTC(NIST) *\n", QDateTime(QDate(2024, 5, 1), QTime(23, 34, 56))},
      {"60436 24-05-01 15:34:56 50 0 0 ab0.0 UTC(NIST) *\n", local.LocalTime()},
      {"", local.LocalTime()},
  };
  for (const Case& c : cases) {
    // A new server for each case lets the count below start from zero.
    DaytimeServer server(c.reply);
    bool onCallingThread = false;
    EXPECT_EQ(QueryAndWait(server.Address(), local, &onCallingThread), c.expected) << c.reply.toStdString();
    EXPECT_TRUE(onCallingThread);
    // One connection means that a bad reply is not asked for again.
    EXPECT_EQ(server.connections(), 1);
  }
}

TEST(NetworkClock, NoServerMeansTheLocalClockAndNothingSent) {
  const FixedClock local;
  EXPECT_EQ(QueryAndWait(QString(), local), local.LocalTime());
  EXPECT_EQ(GetBeijingTime(QStringLiteral("  "), local), local.LocalTime());
}

TEST(NetworkClock, UnreachableOrBadServerGivesTheLocalClock) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  // The port was bound a moment ago and is closed again before use, so a connection to it is
  // refused. The other two addresses in the loop are ones ParseDaytimeServer turns down.
  const QString refused = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
  closed.close();
  const FixedClock local;
  for (const QString& server : {refused, QStringLiteral("127.0.0.1:99999"), QStringLiteral("127.0.0.1/path")}) {
    EXPECT_EQ(QueryAndWait(server, local), local.LocalTime()) << server.toStdString();
  }
}

TEST(ParseDaytimeServer, HostWithPortThirteenUnlessOneIsGiven) {
  struct Case {
    QString server;
    std::optional<DaytimeEndpoint> expected;
  };
  // Blanks around the address are dropped and the brackets of an IPv6 address are removed:
  // "[::1]:2013" gives host "::1" and port 2013. A port has to be a number from 1 to 65535, so 0,
  // 99999 and "port" give nothing.
  const Case cases[] = {
      {QStringLiteral("time.example.org"), DaytimeEndpoint{QStringLiteral("time.example.org"), 13}},
      {QStringLiteral(" 127.0.0.1:1313 "), DaytimeEndpoint{QStringLiteral("127.0.0.1"), 1313}},
      {QStringLiteral("[::1]:2013"), DaytimeEndpoint{QStringLiteral("::1"), 2013}},
      {QStringLiteral("127.0.0.1:0"), std::nullopt},
      {QStringLiteral("127.0.0.1:99999"), std::nullopt},
      {QStringLiteral("127.0.0.1:port"), std::nullopt},
      {QStringLiteral("user@127.0.0.1"), std::nullopt},
      {QStringLiteral("127.0.0.1/x"), std::nullopt},
      {QString(), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDaytimeServer(c.server), c.expected) << c.server.toStdString();
}

TEST(ReadDaytimeReply, GivesUpOnAServerThatNeverCloses) {
  DaytimeServer server(QByteArray(), /*silent=*/true);
  // Starts with a value, so that the nullopt expected below can only come from the call.
  std::optional<QString> reply = QString();
  // The read gets its own thread because the server needs this thread's event loop to accept the
  // connection.
  QThread* reader = QThread::create([&] { reply = ReadDaytimeReply(server.Address(), 2000, 200); });
  QEventLoop loop;
  // The signal comes from the reader's thread and is queued to this one, so an early finish is
  // still handled inside exec().
  QObject::connect(reader, &QThread::finished, &loop, &QEventLoop::quit);
  reader->start();
  loop.exec();
  // finished is emitted shortly before the thread has really ended, and a running QThread must not
  // be deleted.
  reader->wait();
  delete reader;
  EXPECT_EQ(reply, std::nullopt);
  EXPECT_EQ(server.connections(), 1);
}

}  // namespace
}  // namespace vantuo
