// The status bar's clock source: the daytime client and the parsing of its reply.

#include "shell/network_clock.h"

#include "shell/background.h"

#include <QDeadlineTimer>
#include <QTcpSocket>
#include <QUrl>

namespace vantuo {

namespace {

// Fetches the time from a daytime server over TCP and converts the text reply from UTC to Beijing
// time. AskBeijingTime chains address parsing, reading and reply parsing, and an empty result at
// one step ends the chain. GetBeijingTime runs it on the calling thread and QueryBeijingTime on a
// worker; both fall back to the local clock.
constexpr qsizetype kLongestReply = 1024;  // a daytime line is about 50 characters
constexpr int kBeijingOffsetHours = 8;

// The decimal number of characters first..last (counted from 1); empty when
// any of them is not a digit.
std::optional<int> NumberAt(const QString& text, qsizetype first, qsizetype last) {
  if (text.size() < last) return std::nullopt;
  int value = 0;
  for (qsizetype i = first - 1; i < last; ++i) {
    const QChar c = text.at(i);
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    value = value * 10 + (c.unicode() - u'0');
  }
  return value;
}

}  // namespace

std::optional<DaytimeEndpoint> ParseDaytimeServer(const QString& server) {
  // The scheme in front lets QUrl split host from port, brackets of an IPv6 address included.
  const QUrl url(QStringLiteral("daytime://") + server.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() || !url.userInfo().isEmpty() ||
      url.hasQuery() || url.hasFragment()) {
    return std::nullopt;
  }
  // A missing port gives 13, while an explicit 0 is refused below.
  const int port = url.port(network_clock::kDaytimePort);
  if (port <= 0) return std::nullopt;
  return DaytimeEndpoint{url.host(), static_cast<quint16>(port)};
}

std::optional<QDateTime> ParseDaytimeReply(const QString& reply) {
  const QString line = reply.trimmed();
  // Fixed columns, valid only after the trim, since a leading line break would shift them all. In
  // "60000 23-02-25 12:34:56 00 0 0 123.4" columns 7 to 8 hold 23, 16 to 17 hold 12 and 32 to 34
  // hold 123.
  const auto year = NumberAt(line, 7, 8);
  const auto month = NumberAt(line, 10, 11);
  const auto day = NumberAt(line, 13, 14);
  const auto hour = NumberAt(line, 16, 17);
  const auto minute = NumberAt(line, 19, 20);
  const auto second = NumberAt(line, 22, 23);
  const auto millisecond = NumberAt(line, 32, 34);
  if (!year || !month || !day || !hour || !minute || !second || !millisecond) return std::nullopt;

  QDate date(2000 + *year, *month, *day);
  if (!date.isValid() || !QTime(*hour, *minute, *second, *millisecond).isValid()) return std::nullopt;
  // 20:15 UTC on 28 February 2023 gives hour 28, so 04:15 on 1 March; addDays carries over month
  // and year ends.
  int beijingHour = *hour + kBeijingOffsetHours;
  if (beijingHour >= 24) {
    beijingHour -= 24;
    date = date.addDays(1);
  }
  return QDateTime(date, QTime(beijingHour, *minute, *second, *millisecond));
}

std::optional<QString> ReadDaytimeReply(const QString& server, int connectTimeoutMs, int readTimeoutMs) {
  const auto address = ParseDaytimeServer(server);
  if (!address) return std::nullopt;
  QTcpSocket socket;
  socket.connectToHost(address->host, address->port, QIODevice::ReadOnly);
  if (!socket.waitForConnected(connectTimeoutMs)) return std::nullopt;

  // One deadline covers the whole reply, so bytes that trickle in do not restart the wait.
  const QDeadlineTimer deadline(readTimeoutMs);
  QByteArray reply;
  while (socket.state() == QAbstractSocket::ConnectedState) {
    if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
      if (socket.state() == QAbstractSocket::ConnectedState) return std::nullopt;  // time-out or error
      break;  // the server closed the connection
    }
    reply += socket.readAll();
    if (reply.size() > kLongestReply) return std::nullopt;
  }
  // Bytes that came in together with the close are still buffered, so they are read and the length
  // checked once more.
  reply += socket.readAll();
  if (reply.size() > kLongestReply) return std::nullopt;
  return QString::fromLatin1(reply);
}

std::optional<QDateTime> AskBeijingTime(const QString& server) {
  if (server.trimmed().isEmpty()) return std::nullopt;
  const auto reply = ReadDaytimeReply(server);
  if (!reply) return std::nullopt;
  return ParseDaytimeReply(*reply);
}

QDateTime GetBeijingTime(const QString& server, const Clock& localClock) {
  return AskBeijingTime(server).value_or(localClock.LocalTime());
}

void QueryBeijingTime(QObject* receiver, const QString& server, const Clock& localClock,
                      std::function<void(QDateTime)> done) {
  if (server.trimmed().isEmpty()) {
    // Here done runs before this function returns, so the caller must be ready for it by then.
    done(localClock.LocalTime());
    return;
  }
  RunInBackground<std::optional<QDateTime>>(
      receiver, [server] { return AskBeijingTime(server); },
      [&localClock, done = std::move(done)](const std::optional<QDateTime>& time) {
        done(time.value_or(localClock.LocalTime()));
      });
}

}  // namespace vantuo
