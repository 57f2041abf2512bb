// vantuo-script-helper: evaluates page scripts for the program that started it,
// inside limits of its own (address space, no core file, ends with its parent).
// It reads requests on standard input and writes replies on standard output
// (see script_wire.h); it ends at the end of its input.
//
//   vantuo-script-helper --max-memory-mb N --parent PID

#include "script_helper/kept_engine.h"
#include "script_helper/script_wire.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

namespace {

using vantuo::KeptEngine;
namespace wire = vantuo::script_wire;

constexpr int kInput = 0;
constexpr int kOutput = 1;
constexpr int kExitUsage = 2;
constexpr int kExitOutOfMemory = 3;

struct Options {
  long maxMemoryMb = 0;
  long parent = 0;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    char* end = nullptr;
    const long value = std::strtol(argv[i + 1], &end, 10);
    if (end == argv[i + 1] || *end != '\0' || value <= 0) return std::nullopt;
    if (std::strcmp(argv[i], "--max-memory-mb") == 0) {
      options.maxMemoryMb = value;
    } else if (std::strcmp(argv[i], "--parent") == 0) {
      options.parent = value;
    } else {
      return std::nullopt;
    }
  }
  if (argc % 2 != 1 || options.maxMemoryMb == 0 || options.parent == 0) return std::nullopt;
  return options;
}

// The limits hold before any script runs. The helper must not outlive the
// program (nor the thread) that started it, and a helper that breaks its
// memory bound leaves no core file behind.
bool LimitThisProcess(const Options& options) {
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != static_cast<pid_t>(options.parent)) return false;
  prctl(PR_SET_DUMPABLE, 0);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  const rlim_t bytes = static_cast<rlim_t>(options.maxMemoryMb) * 1024 * 1024;
  const rlimit addressSpace{bytes, bytes};
  return setrlimit(RLIMIT_AS, &addressSpace) == 0;
}

// What a script prints (console.log and the engine's own warnings) would only
// reach a standard error nobody reads.
void DropMessage(QtMsgType, const QMessageLogContext&, const QString&) {}

bool WriteAll(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(kOutput, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool Send(const QByteArray& payload) {
  const QByteArray frame = wire::Frame(payload);
  return WriteAll(frame.constData(), static_cast<size_t>(frame.size()));
}

// Frames from standard input, read in large chunks: a request mostly arrives
// in one call.
class FrameReader {
 public:
  std::optional<QByteArray> Next() {
    while (true) {
      if (pending_.size() >= wire::kFrameHeaderBytes) {
        const qsizetype frameBytes =
            wire::kFrameHeaderBytes + static_cast<qsizetype>(wire::FrameLength(pending_.constData()));
        if (pending_.size() >= frameBytes) {
          QByteArray payload = pending_.sliced(wire::kFrameHeaderBytes, frameBytes - wire::kFrameHeaderBytes);
          pending_.remove(0, frameBytes);
          return payload;
        }
      }
      char chunk[64 * 1024];
      const ssize_t got = ::read(kInput, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;
      pending_.append(chunk, got);
    }
  }

 private:
  QByteArray pending_;
};

// Said with memory put aside beforehand, since there is none left to say it.
[[noreturn]] void ReportOutOfMemory(const char* frame, size_t size) {
  WriteAll(frame, size);
  std::_Exit(kExitOutOfMemory);
}

int Serve() {
  // The out-of-memory reply is made while memory is still to be had.
  const QByteArray outOfMemory = wire::Frame(wire::EncodeReply({wire::Verdict::OutOfMemory, {}}));
  try {
    auto engine = std::make_unique<KeptEngine>();
    if (!Send(wire::HelloPayload())) return 0;
    FrameReader input;
    while (const std::optional<QByteArray> payload = input.Next()) {
      const std::optional<wire::Request> request = wire::DecodeRequest(*payload);
      if (!request) return kExitUsage;
      if (!Send(wire::EncodeReply(engine->Evaluate(request->code, request->expression)))) return 0;
      // Replaced while the program is busy with other things than scripts.
      if (engine->spent()) {
        engine.reset();
        engine = std::make_unique<KeptEngine>();
      }
    }
    return 0;
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory(outOfMemory.constData(), static_cast<size_t>(outOfMemory.size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) return kExitUsage;
  if (!LimitThisProcess(*options)) return kExitUsage;
  qInstallMessageHandler(DropMessage);
  const QCoreApplication application(argc, argv);  // the engine needs one
  return Serve();
}
