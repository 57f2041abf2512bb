// The cost of one ComputeAccToken call on a page of the demo site's kind: a
// fresh script engine, the token script evaluated, the engine torn down.
//
//   bench_acc_token [calls]      (default 300)
//
// Last line: "acc_token_ms M", the median time of one call.

#include "demosite/token_script.h"
#include "session/page_script.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A home page as big as the demo site's: markup around the script block.
QString MakePage(const QString& script) {
  QString page = QStringLiteral("<html><head><title>万拓网</title></head><body>\n");
  for (int i = 0; i < 200; ++i) page += QStringLiteral("<div class=\"row\">停车位 %1</div>\n").arg(i);
  page += QStringLiteral("<script>\ng_verify = \"abc123\";\n") + script +
          QStringLiteral("\nfunction _bodyonload() {}\n</script></body></html>");
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  std::vector<double> times;
  times.reserve(static_cast<size_t>(calls));
  int wrong = 0;
  for (int i = 0; i < calls; ++i) {
    const vantuo::demo::TokenScript script = vantuo::demo::MakeTokenScript(static_cast<quint32>(i + 1));
    const QString page = MakePage(script.script);
    QElapsedTimer timer;
    timer.start();
    const vantuo::AccToken token = vantuo::ComputeAccToken(page, QStringLiteral("function _bodyonload()"));
    times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    if (!token.found || token.token != script.token) ++wrong;
  }
  std::sort(times.begin(), times.end());
  std::printf("%d calls, %d wrong tokens\n", calls, wrong);
  std::printf("fastest %.3f ms, 90th percentile %.3f ms\n", times.front(), times[times.size() * 9 / 10]);
  std::printf("acc_token_ms %.3f\n", times[times.size() / 2]);
  return wrong == 0 ? 0 : 1;
}
