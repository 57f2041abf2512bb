// The cost of one ComputeAccToken call on a page of the demo site's kind, on
// the program's kept script helper: wall time, the CPU of the whole
// work (this process, every thread, and the helper process), and the memory
// the two hold as evaluations go on.
//
//   bench_acc_token [calls]      (default 3000)
//
// The helper is started (and its first evaluation done) before the
// measurement. The CPU is the process CPU clock of this process and of the
// helper, read before and after all calls; the resident memory is VmRSS of
// both, after 100 calls and after the last.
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

double ResidentMbWithHelper() {
  const qint64 helper = vantuo::ProgramScriptEvaluator().helperPid();
  return ResidentMb(QStringLiteral("self")) + (helper != 0 ? ResidentMb(QString::number(helper)) : 0.0);
}

qint64 HelperCpuNs() {
  const qint64 helper = vantuo::ProgramScriptEvaluator().helperPid();
  return helper != 0 ? ProcessCpuNs(helper) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int calls = argc > 1 ? std::max(kEarlyCalls, std::atoi(argv[1])) : kDefaultCalls;
  const QString end = QStringLiteral("function _bodyonload()");
  vantuo::ComputeAccToken(MakePage(vantuo::demo::MakeTokenScript(0).script), end);
  const qint64 helper = vantuo::ProgramScriptEvaluator().helperPid();

  std::vector<double> times;
  times.reserve(static_cast<size_t>(calls));
  int wrong = 0;
  double rssEarly = 0;
  qint64 programNs = 0;
  qint64 helperNs = 0;
  for (int i = 0; i < calls; ++i) {
    const vantuo::demo::TokenScript script = vantuo::demo::MakeTokenScript(static_cast<quint32>(i + 1));
    const QString page = MakePage(script.script);
    const qint64 programBefore = ProcessCpuNs(0);
    const qint64 helperBefore = HelperCpuNs();
    QElapsedTimer timer;
    timer.start();
    const vantuo::AccToken token = vantuo::ComputeAccToken(page, end);
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    helperNs += HelperCpuNs() - helperBefore;
    programNs += ProcessCpuNs(0) - programBefore;
    if (!token.found || token.token != script.token) ++wrong;
    if (i + 1 == kEarlyCalls) rssEarly = ResidentMbWithHelper();
  }
  const double rssLast = ResidentMbWithHelper();
  const bool sameHelper = vantuo::ProgramScriptEvaluator().helperPid() == helper;
  std::sort(times.begin(), times.end());
  const double programMs = static_cast<double>(programNs) / 1e6 / calls;
  const double helperMs = static_cast<double>(helperNs) / 1e6 / calls;
  const double cpuMs = programMs + helperMs;
  std::printf("%d calls, %d wrong tokens, %s helper throughout\n", calls, wrong, sameHelper ? "one" : "more than one");
  std::printf("wall: fastest %.3f ms, 90th percentile %.3f ms\n", times.front(), times[times.size() * 9 / 10]);
  std::printf("CPU per call: %.3f ms = %.3f ms in this process + %.3f ms in the helper\n", cpuMs, programMs,
              helperMs);
  std::printf("resident memory (with the helper): %.1f MB after %d calls, %.1f MB after %d\n", rssEarly, kEarlyCalls,
              rssLast, calls);
  std::printf("acc_token_ms %.3f process_cpu_ms %.3f rss_after_100_mb %.1f rss_after_last_mb %.1f\n",
              times[times.size() / 2], cpuMs, rssEarly, rssLast);
  return wrong == 0 ? 0 : 1;
}
