// The cost of one token computation on a page of the demo site's kind, two
// ways: ComputeAccToken as the program calls it (the demo's token scripts are
// plain, so it runs them itself), and the same script block evaluated by the
// program's kept script helper (as scripts beyond plain ones are): wall time,
// the CPU of the whole work (this process, every thread, and the helper
// process), and the memory the two hold as evaluations go on.
//
//   bench_acc_token [calls]      (default 3000)
//
// The helper is started (and its first evaluation done) before the
// measurement. The CPU is the process CPU clock of this process and of the
// helper, read around each call; the resident memory is VmRSS of both, after
// 100 calls and after the last.
//
// Last two lines, the program's way and the helper's:
// "acc_token_ms M process_cpu_ms C rss_after_100_mb A rss_after_last_mb B"
// "helper_acc_token_ms M helper_process_cpu_ms C helper_rss_after_100_mb A helper_rss_after_last_mb B".

#include "demosite/token_script.h"
#include "session/page_script.h"
#include "session/scraping.h"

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

struct Figures {
  double medianMs = 0;
  double programMs = 0;  // CPU per call
  double helperMs = 0;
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
  qint64 helperNs = 0;
  for (int i = 0; i < calls; ++i) {
    const vantuo::demo::TokenScript script = vantuo::demo::MakeTokenScript(static_cast<quint32>(i + 1));
    const QString page = MakePage(script.script);
    const qint64 programBefore = ProcessCpuNs(0);
    const qint64 helperBefore = HelperCpuNs();
    QElapsedTimer timer;
    timer.start();
    const QString token = compute(page, end);
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    helperNs += HelperCpuNs() - helperBefore;
    programNs += ProcessCpuNs(0) - programBefore;
    if (token != script.token) ++figures.wrong;
    if (i + 1 == kEarlyCalls) figures.rssEarly = ResidentMbWithHelper();
  }
  figures.rssLast = ResidentMbWithHelper();
  std::sort(times.begin(), times.end());
  figures.medianMs = times[times.size() / 2];
  figures.programMs = static_cast<double>(programNs) / 1e6 / calls;
  figures.helperMs = static_cast<double>(helperNs) / 1e6 / calls;
  return figures;
}

void Print(const char* way, const Figures& figures, int calls) {
  std::printf("%s: %d calls, %d wrong tokens; wall median %.3f ms; CPU per call %.3f ms = %.3f ms in this process + "
              "%.3f ms in the helper; resident memory (with the helper) %.1f MB after %d calls, %.1f MB after %d\n",
              way, calls, figures.wrong, figures.medianMs, figures.programMs + figures.helperMs, figures.programMs,
              figures.helperMs, figures.rssEarly, kEarlyCalls, figures.rssLast, calls);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int calls = argc > 1 ? std::max(kEarlyCalls, std::atoi(argv[1])) : kDefaultCalls;
  // The helper starts before either measurement, so that both see it.
  vantuo::ProgramScriptEvaluator().Evaluate(QStringLiteral("var a = 1;"), QStringLiteral("a"), {});
  const qint64 helper = vantuo::ProgramScriptEvaluator().helperPid();

  const Figures program = Measure(calls, [](const QString& page, const QString& end) {
    const vantuo::AccToken token = vantuo::ComputeAccToken(page, end);
    return token.found ? token.token : QString();
  });
  const Figures helped = Measure(calls, [](const QString& page, const QString& end) {
    const QString block = vantuo::ExtractBlockContaining(page, QStringLiteral("var  g"), end,
                                                         QStringLiteral("function  acc()"));
    return vantuo::ProgramScriptEvaluator()
        .Evaluate(block + QStringLiteral("acc=acc();"), QStringLiteral("acc"), {})
        .text;
  });
  const bool sameHelper = vantuo::ProgramScriptEvaluator().helperPid() == helper;
  Print("ComputeAccToken", program, calls);
  Print("script helper", helped, calls);
  std::printf("%s helper throughout\n", sameHelper ? "one" : "more than one");
  std::printf("acc_token_ms %.3f process_cpu_ms %.3f rss_after_100_mb %.1f rss_after_last_mb %.1f\n", program.medianMs,
              program.programMs + program.helperMs, program.rssEarly, program.rssLast);
  std::printf("helper_acc_token_ms %.3f helper_process_cpu_ms %.3f helper_rss_after_100_mb %.1f "
              "helper_rss_after_last_mb %.1f\n",
              helped.medianMs, helped.programMs + helped.helperMs, helped.rssEarly, helped.rssLast);
  return program.wrong == 0 && helped.wrong == 0 ? 0 : 1;
}
