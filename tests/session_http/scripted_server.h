#pragma once

#include <QString>

#include <atomic>
#include <string>
#include <thread>

namespace vantuo::testing {

// A TCP server on 127.0.0.1 that answers every request with the same raw
// bytes and then ends the connection its own way: the replies no proper HTTP
// server sends (cut short, reset, stalled, not HTTP at all).
class ScriptedServer {
 public:
  enum class Ending {
    Close,  // an orderly close after the bytes
    Reset,  // a TCP reset after the bytes
    Stall,  // keeps the connection open and silent until the server goes
  };

  ScriptedServer(std::string replyBytes, Ending ending);
  ~ScriptedServer();
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  QString Root() const;
  int RequestCount() const { return requestCount_; }

 private:
  void Serve();
  bool WaitReadable(int fd) const;
  bool ReadRequest(int fd) const;
  void Answer(int fd) const;

  std::string replyBytes_;
  Ending ending_;
  int listener_ = -1;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requestCount_{0};
  std::thread thread_;
};

}  // namespace vantuo::testing
