// The cost of one token computation on a page of the demo site's kind, as the
// program makes it (ComputeAccToken on the thread's kept engine, each call in
// a fresh global environment): wall time, the CPU of the whole process (every
// thread), and the memory it holds as evaluations go on.
//
//   bench_acc_token [calls]      (default 3000)
//
// The engine is made (and its first evaluation done) before the measurement.
// The CPU is the process CPU clock, read around each call; the resident
// memory is VmRSS after 100 calls and after the last.
//
// Last line: "acc_token_ms M process_cpu_ms C rss_after_100_mb A rss_after_last_mb B".

#include "demosite/token_script.h"
#include "session/page_script.h"

#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kDefaultCalls = 3000;
constexpr int kEarlyCalls = 100;

// A home page as big as the demo site's: markup around the script block.
QString MakePage(const QString& script) {
  QString page = QStringLiteral("<html><head><title>万拓网</title></head><body>\n");
  for (int i = 0; i < 200; ++i) page += QStringLiteral("<div class=\"row\">停车位 %1</div>\n").arg(i);
  page += QStringLiteral("<script>\ng_verify = \"abc123\";\n") + script +
          QStringLiteral("\nfunction _bodyonload() {}\n</script></body></html>");
  return page;
}

// CPU time of a whole process (every thread), in nanoseconds; 0 when unknown.
qint64 ProcessCpuNs(qint64 pid) {
  clockid_t clock{};
  if (clock_getcpuclockid(static_cast<pid_t>(pid), &clock) != 0) return 0;
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return 0;
  return static_cast<qint64>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// VmRSS of a process in MB; 0 when unknown.
double ResidentMb(const QString& pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

struct Figures {
  double medianMs = 0;
  double programMs = 0;  // CPU per call
  double rssEarly = 0;
  double rssLast = 0;
  int wrong = 0;
};

// Runs compute on the page of each of calls scripts; compute gives the token.
template <typename Compute>
Figures Measure(int calls, Compute compute) {
  const QString end = QStringLiteral("function _bodyonload()");
  Figures figures;
  std::vector<double> times;
  times.reserve(static_cast<size_t>(calls));
  qint64 programNs = 0;
  for (int i = 0; i < calls; ++i) {
    const vantuo::demo::TokenScript script = vantuo::demo::MakeTokenScript(static_cast<quint32>(i + 1));
    const QString page = MakePage(script.script);
    const qint64 programBefore = ProcessCpuNs(0);
    QElapsedTimer timer;
    timer.start();
    const QString token = compute(page, end);
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    programNs += ProcessCpuNs(0) - programBefore;
    if (token != script.token) ++figures.wrong;
    if (i + 1 == kEarlyCalls) figures.rssEarly = ResidentMb(QStringLiteral("self"));
  }
  figures.rssLast = ResidentMb(QStringLiteral("self"));
  std::sort(times.begin(), times.end());
  figures.medianMs = times[times.size() / 2];
  figures.programMs = static_cast<double>(programNs) / 1e6 / calls;
  return figures;
}

void Print(const Figures& figures, int calls) {
  std::printf("ComputeAccToken: %d calls, %d wrong tokens; wall median %.3f ms; CPU per call %.3f ms; resident memory "
              "%.1f MB after %d calls, %.1f MB after %d\n",
              calls, figures.wrong, figures.medianMs, figures.programMs, figures.rssEarly, kEarlyCalls, figures.rssLast,
              calls);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int calls = argc > 1 ? std::max(kEarlyCalls, std::atoi(argv[1])) : kDefaultCalls;
  vantuo::EvalPageScript(QStringLiteral("var a = 1;"), QStringLiteral("a"));

  const Figures program = Measure(calls, [](const QString& page, const QString& end) {
    const vantuo::AccToken token = vantuo::ComputeAccToken(page, end);
    return token.found ? token.token : QString();
  });
  Print(program, calls);
  std::printf("acc_token_ms %.3f process_cpu_ms %.3f rss_after_100_mb %.1f rss_after_last_mb %.1f\n", program.medianMs,
              program.programMs, program.rssEarly, program.rssLast);
  return program.wrong == 0 ? 0 : 1;
}
