#pragma once

#include "run/clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vantuo {

// The clock of the status bar in Beijing time, asked from a daytime server
// (RFC 867). The server is the "clock/server" setting, "host" or "host:port"
// (port 13 when none is given); empty means the local clock and nothing is sent.
namespace network_clock {
inline constexpr quint16 kDaytimePort = 13;
inline constexpr int kConnectTimeoutMs = 5000;
inline constexpr int kReadTimeoutMs = 5000;
}  // namespace network_clock

struct DaytimeEndpoint {
  QString host;
  quint16 port = network_clock::kDaytimePort;
  bool operator==(const DaytimeEndpoint&) const = default;
};

// "host", "host:port" or "[IPv6]:port"; empty for anything else.
std::optional<DaytimeEndpoint> ParseDaytimeServer(const QString& server);

// A reply in the layout of the common public daytime services
// ("60000 23-02-25 12:34:56 00 0 0 123.4 UTC(NIST) *") turned from UTC into
// UTC+8; empty when a field is not a number or the date or time is invalid.
std::optional<QDateTime> ParseDaytimeReply(const QString& reply);

// Everything the server sends until it closes the connection; empty on a
// connection failure, a time-out or an over-long reply.
std::optional<QString> ReadDaytimeReply(const QString& server, int connectTimeoutMs = network_clock::kConnectTimeoutMs,
                                        int readTimeoutMs = network_clock::kReadTimeoutMs);

// The server's time in Beijing time; empty on any failure or with no server.
// Blocks for up to the two time-outs, so it belongs on a worker.
std::optional<QDateTime> AskBeijingTime(const QString& server);

// The server's time, or the local clock on any failure.
QDateTime GetBeijingTime(const QString& server, const Clock& localClock);

// Asks on a worker and hands the time (or the local clock) to done on
// receiver's thread, reading localClock there; with no server, done gets the
// local clock at once. localClock must live as long as receiver.
void QueryBeijingTime(QObject* receiver, const QString& server, const Clock& localClock,
                      std::function<void(QDateTime)> done);

}  // namespace vantuo
