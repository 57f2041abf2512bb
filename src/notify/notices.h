#pragma once

// The notices the channels carry beside the failure notices of the run
// history: a cycle run's summary, the daily digest and the test notice.

#include "run/notice.h"
#include "run/run_summary.h"

#include <QString>

namespace vantuo {

// "停车运行完成" and the run's figures; time: when it ended (Unix seconds).
Notice RunSummaryNotice(const RunSummary& summary, qint64 time);

// "测试通知", for "notify test" and the window's test.
Notice TestNotice(qint64 time);

}  // namespace vantuo
