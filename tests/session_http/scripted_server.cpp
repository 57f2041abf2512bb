/*
 * A small TCP server on the loopback address that answers every complete request with the same
 * fixed bytes and then closes, resets or stalls the connection. One thread accepts connections and
 * handles them one after another. Its waits for input are short polls that look at the stop flag
 * in between, so the destructor can join the thread at any time.
 */
#include "scripted_server.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string_view>

namespace vantuo::testing {
namespace {

constexpr int kPollStepMs = 10;

// Content-Length of a request head, 0 when it has none.
size_t ContentLength(std::string_view head) {
  // The leading line break ties the match to the start of a header line, and the head is
  // lower-cased first because header names ignore case.
  constexpr std::string_view kName = "\r\ncontent-length:";
  std::string lower(head);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const size_t at = lower.find(kName);
  if (at == std::string::npos) return 0;
  return std::strtoul(lower.c_str() + at + kName.size(), nullptr, 10);
}

}  // namespace

ScriptedServer::ScriptedServer(std::string replyBytes, Ending ending)
    : replyBytes_(std::move(replyBytes)), ending_(ending) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port was left at 0, so the system picks a free one and getsockname reads it back. If any
  // step fails, no thread is started.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 8) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return;
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

ScriptedServer::~ScriptedServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  // Closed only after the join, because the thread still uses the listener until then.
  if (listener_ >= 0) close(listener_);
}

QString ScriptedServer::Root() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

bool ScriptedServer::WaitReadable(int fd) const {
  pollfd entry{fd, POLLIN, 0};
  while (!stopping_) {
    if (poll(&entry, 1, kPollStepMs) > 0) return true;
  }
  return false;
}

void ScriptedServer::Serve() {
  while (WaitReadable(listener_)) {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    if (ReadRequest(connection)) {
      ++requestCount_;
      Answer(connection);
    }
    close(connection);
  }
}

// Reads the head and any body, so that an orderly close stays orderly.
bool ScriptedServer::ReadRequest(int fd) const {
  std::string received;
  size_t headEnd = std::string::npos;
  char buffer[4096];
  while (true) {
    // The 4 is the blank line's length: a head of 100 bytes announcing 12 is complete at 116.
    if (headEnd != std::string::npos && received.size() >= headEnd + 4 + ContentLength(received.substr(0, headEnd))) {
      return true;
    }
    if (!WaitReadable(fd)) return false;
    const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
    if (count <= 0) return false;
    received.append(buffer, static_cast<size_t>(count));
    // Searches everything received so far, since the blank line may be split between two reads.
    if (headEnd == std::string::npos) headEnd = received.find("\r\n\r\n");
  }
}

void ScriptedServer::Answer(int fd) const {
  if (!replyBytes_.empty()) send(fd, replyBytes_.data(), replyBytes_.size(), MSG_NOSIGNAL);
  switch (ending_) {
    case Ending::Close:
      shutdown(fd, SHUT_WR);
      break;
    case Ending::Reset: {
      // Lingering for zero seconds makes the later close in Serve send a reset instead of an
      // orderly end.
      const linger abortive{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
      break;
    }
    case Ending::Stall:
      while (!stopping_) {
        pollfd entry{fd, POLLIN, 0};
        poll(&entry, 1, kPollStepMs);
        // The client gave up (or sent more): nothing of ours changes.
        if (entry.revents & (POLLHUP | POLLERR)) break;
        // Input has to be taken out, or poll would return at once each time and the loop would
        // spin.
        if (entry.revents & POLLIN) {
          char sink[256];
          if (recv(fd, sink, sizeof sink, 0) <= 0) break;
        }
      }
      break;
  }
}

}  // namespace vantuo::testing
