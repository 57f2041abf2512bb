// Page scripts: the program's side of the script helper (starting it, feeding
// it, killing it), and the "acc" token computed with it.
#include "session/page_script.h"

#include "platform/settings.h"
#include "script_helper/script_wire.h"
#include "session/plain_script.h"
#include "session/scraping.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <deque>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace vantuo {
namespace {

namespace wire = script_wire;
using Clock = std::chrono::steady_clock;

constexpr char kHelperName[] = "vantuo-script-helper";
// A helper has this long to start (the libraries loaded, its engine made)
// before it counts as unavailable; no script has run yet.
constexpr std::chrono::milliseconds kStartBound{10000};

// Where the helper is: beside the running program (where an installation puts
// it), else where this build made it.
std::string HelperPath() {
  char self[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string path(self, static_cast<size_t>(length));
    path = path.substr(0, path.rfind('/') + 1) + kHelperName;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return VANTUO_SCRIPT_HELPER_BUILD_PATH;
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// A file descriptor, closed when it goes.
class OwnedFd {
 public:
  explicit OwnedFd(int fd = -1) : fd_(fd) {}
  ~OwnedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&&) = delete;
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;

  int get() const { return fd_; }

 private:
  int fd_;
};

// posix_spawn's attributes and file actions, destroyed when they go.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The helper's standard input and output are the socket, its standard
  // error goes nowhere (a script could fill it), nothing else is inherited,
  // and it starts with no signal blocked and the usual handlers.
  bool Prepare(int socket) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t usual;
    sigemptyset(&usual);
    for (const int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&usual, signal);
    return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0 &&
           posix_spawnattr_setsigmask(&attributes_, &none) == 0 &&
           posix_spawnattr_setsigdefault(&attributes_, &usual) == 0 &&
           posix_spawn_file_actions_adddup2(&actions_, socket, 0) == 0 &&
           posix_spawn_file_actions_adddup2(&actions_, socket, 1) == 0 &&
           posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
  }

  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};

}  // namespace

// One running helper: its process and the socket to it. The process is killed
// and reaped when the object goes, whatever it was doing.
class PageScriptEvaluator::Helper {
 public:
  enum class Io { Done, TimedOut, Failed };

  static std::unique_ptr<Helper> Start(const std::string& path, int maxMemoryMb) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return nullptr;
    OwnedFd ours(ends[0]);
    const OwnedFd theirs(ends[1]);
    SpawnSetup setup;
    if (!setup.Prepare(theirs.get())) return nullptr;
    const std::string memory = std::to_string(maxMemoryMb);
    const std::string parent = std::to_string(::getpid());
    std::vector<char*> argv{const_cast<char*>(path.c_str()),    const_cast<char*>("--max-memory-mb"),
                            const_cast<char*>(memory.c_str()),  const_cast<char*>("--parent"),
                            const_cast<char*>(parent.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, path.c_str(), setup.actions(), setup.attributes(), argv.data(), environ) != 0) {
      return nullptr;
    }
    return std::unique_ptr<Helper>(new Helper(pid, std::move(ours), maxMemoryMb));
  }

  ~Helper() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;

  pid_t pid() const { return pid_; }
  int maxMemoryMb() const { return maxMemoryMb_; }
  bool ready() const { return ready_; }

  // The helper says hello once its engine is made.
  bool AwaitHello(Clock::time_point deadline) {
    QByteArray payload;
    ready_ = ReadFrame(payload, wire::kFrameHeaderBytes, deadline) == Io::Done && wire::IsHello(payload);
    return ready_;
  }

  Io WriteFrame(const QByteArray& payload, Clock::time_point deadline) {
    const QByteArray frame = wire::Frame(payload);
    const char* data = frame.constData();
    size_t left = static_cast<size_t>(frame.size());
    while (left > 0) {
      const ssize_t sent = ::send(socket_.get(), data, left, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        data += sent;
        left -= static_cast<size_t>(sent);
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return Io::Failed;
      if (const Io waited = Await(POLLOUT, deadline); waited != Io::Done) return waited;
    }
    return Io::Done;
  }

  // One frame's payload, refused when it announces more than maxBytes. Reads
  // what the socket holds at once, so that a reply takes one call.
  Io ReadFrame(QByteArray& payload, qsizetype maxBytes, Clock::time_point deadline) {
    while (true) {
      if (received_.size() >= wire::kFrameHeaderBytes) {
        const quint32 length = wire::FrameLength(received_.constData());
        if (length > static_cast<quint64>(maxBytes)) return Io::Failed;
        const qsizetype frameBytes = wire::kFrameHeaderBytes + static_cast<qsizetype>(length);
        if (received_.size() >= frameBytes) {
          payload = received_.sliced(wire::kFrameHeaderBytes, length);
          received_.remove(0, frameBytes);
          return Io::Done;
        }
      }
      if (const Io waited = Await(POLLIN, deadline); waited != Io::Done) return waited;
      char chunk[16 * 1024];
      const ssize_t got = ::recv(socket_.get(), chunk, sizeof chunk, MSG_DONTWAIT);
      if (got > 0) {
        received_.append(chunk, got);
      } else if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        return Io::Failed;
      }
    }
  }

 private:
  Helper(pid_t pid, OwnedFd socket, int maxMemoryMb)
      : pid_(pid), socket_(std::move(socket)), maxMemoryMb_(maxMemoryMb) {}

  Io Await(short event, Clock::time_point deadline) {
    while (true) {
      pollfd polled{socket_.get(), event, 0};
      const int ready = ::poll(&polled, 1, MillisecondsUntil(deadline));
      if (ready > 0) return Io::Done;  // readable, writable, or closed: the next call tells
      if (ready == 0) return Io::TimedOut;
      if (errno != EINTR) return Io::Failed;
    }
  }

  const pid_t pid_;
  const OwnedFd socket_;
  const int maxMemoryMb_;
  bool ready_ = false;
  QByteArray received_;  // read but not yet taken
};

// Starts helpers on a thread of its own, which lives as long as the
// evaluator: a helper ends when the thread that started it ends (its
// parent-death signal), and the threads that evaluate come and go with the
// runs.
class PageScriptEvaluator::Launcher {
 public:
  Launcher() : thread_([this] { Serve(); }) {}
  ~Launcher() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  std::unique_ptr<Helper> Start(const std::string& path, int maxMemoryMb) {
    std::packaged_task<std::unique_ptr<Helper>()> start(
        [&path, maxMemoryMb] { return Helper::Start(path, maxMemoryMb); });
    std::future<std::unique_ptr<Helper>> started = start.get_future();
    {
      const std::lock_guard lock(mutex_);
      starts_.push_back(std::move(start));
    }
    wake_.notify_one();
    return started.get();
  }

 private:
  void Serve() {
    while (true) {
      std::packaged_task<std::unique_ptr<Helper>()> start;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !starts_.empty(); });
        if (starts_.empty()) return;
        start = std::move(starts_.front());
        starts_.pop_front();
      }
      start();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::packaged_task<std::unique_ptr<Helper>()>> starts_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts serving once the rest is made
};

PageScriptEvaluator::PageScriptEvaluator(int maxHelpers) : PageScriptEvaluator(HelperPath(), maxHelpers) {}
PageScriptEvaluator::PageScriptEvaluator(std::string helperPath, int maxHelpers)
    : helperPath_(std::move(helperPath)),
      maxHelpers_(std::max(maxHelpers, 1)),
      launcher_(std::make_unique<Launcher>()) {}
PageScriptEvaluator::~PageScriptEvaluator() = default;

qint64 PageScriptEvaluator::helperPid() const {
  const std::lock_guard lock(mutex_);
  return waiting_.empty() ? 0 : waiting_.back()->pid();
}

std::unique_ptr<PageScriptEvaluator::Helper> PageScriptEvaluator::TakeHelper(int maxMemoryMb) {
  std::unique_ptr<Helper> unfit;  // killed outside the lock; the new one takes its place
  {
    std::unique_lock lock(mutex_);
    helperWaiting_.wait(lock, [this] { return !waiting_.empty() || helpers_ < maxHelpers_; });
    if (!waiting_.empty()) {
      std::unique_ptr<Helper> helper = std::move(waiting_.back());
      waiting_.pop_back();
      if (helper->maxMemoryMb() == maxMemoryMb) return helper;
      unfit = std::move(helper);
    } else {
      ++helpers_;
    }
  }
  unfit.reset();
  return launcher_->Start(helperPath_, maxMemoryMb);
}

void PageScriptEvaluator::GiveBack(std::unique_ptr<Helper> helper) {
  {
    const std::lock_guard lock(mutex_);
    if (helper) {
      waiting_.push_back(std::move(helper));
    } else {
      --helpers_;
    }
  }
  helperWaiting_.notify_one();
}

ScriptResult PageScriptEvaluator::Evaluate(const QString& code, const QString& expression,
                                           const ScriptBounds& bounds) {
  const int maxMemoryMb = std::max(bounds.maxMemoryMb, kMinScriptMemoryMb);
  std::unique_ptr<Helper> helper = TakeHelper(maxMemoryMb);
  if (helper && !helper->ready() && !helper->AwaitHello(Clock::now() + kStartBound)) helper.reset();
  if (!helper) {
    GiveBack(nullptr);
    if (!warnedUnavailable_.exchange(true)) qWarning("vantuo: the script helper could not be started");
    return {ScriptOutcome::HelperUnavailable, {}};
  }

  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(bounds.timeoutMs);
  QByteArray payload;
  Helper::Io io = helper->WriteFrame(wire::EncodeRequest({code, expression}), deadline);
  if (io == Helper::Io::Done) io = helper->ReadFrame(payload, wire::kMaxReplyBytes, deadline);
  const std::optional<wire::Reply> reply =
      io == Helper::Io::Done ? wire::DecodeReply(payload) : std::optional<wire::Reply>();

  // A helper that broke a bound, died or spoke nonsense is replaced at once,
  // so that the next one starts while the program does other things.
  if (!reply || reply->verdict == wire::Verdict::OutOfMemory) {
    helper.reset();  // killed and reaped before the next one starts
    GiveBack(launcher_->Start(helperPath_, maxMemoryMb));
    if (io == Helper::Io::TimedOut) return {ScriptOutcome::TimedOut, {}};
    return {reply ? ScriptOutcome::OutOfMemory : ScriptOutcome::HelperDied, {}};
  }
  GiveBack(std::move(helper));
  switch (reply->verdict) {
    case wire::Verdict::Value:
      return {ScriptOutcome::Value, reply->text};
    case wire::Verdict::Threw:
      return {ScriptOutcome::Threw, {}};
    case wire::Verdict::NoValue:
    case wire::Verdict::OutOfMemory:
      break;
  }
  return {ScriptOutcome::NoValue, {}};
}

ScriptBounds ScriptBoundsFrom(const Settings& settings) {
  const int timeoutMs = settings.Number(keys::kScriptTimeoutMs);
  const int maxMemoryMb = settings.Number(keys::kScriptMaxMemoryMb);
  return {timeoutMs > 0 ? timeoutMs : kDefaultScriptTimeoutMs,
          maxMemoryMb > 0 ? std::max(maxMemoryMb, kMinScriptMemoryMb) : kDefaultScriptMemoryMb};
}

PageScriptEvaluator& ProgramScriptEvaluator() {
  // Never destroyed: threads left to the end of the process may still
  // evaluate while it ends. Its helpers end with the process all the same,
  // by their parent-death signal.
  static PageScriptEvaluator* const evaluator = new PageScriptEvaluator();
  return *evaluator;
}

QString EvalPageScript(const QString& code, const QString& expression, const ScriptBounds& bounds) {
  // Plain scripts, as token scripts are, run here; the helper takes the rest.
  if (const std::optional<ScriptResult> plain = EvaluatePlainScript(code, expression)) return plain->text;
  return ProgramScriptEvaluator().Evaluate(code, expression, bounds).text;
}

AccToken ComputeAccToken(const QString& page, const QString& endMarker, const ScriptBounds& bounds) {
  const QString block = ExtractBlockContaining(page, QStringLiteral("var  g"), endMarker,
                                               QStringLiteral("function  acc()"));
  if (block.isEmpty()) return {};
  return {true, EvalPageScript(block + QStringLiteral("acc=acc();"), QStringLiteral("acc"), bounds)};
}

}  // namespace vantuo
