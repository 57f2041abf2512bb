/*
 * Builds the notice of a run's summary and the test notice, setting only the parts that apply so
 * that the templates leave out the rest.
 */
#include "notify/notices.h"

namespace vantuo {
namespace {

QString KindCaption(RunKind kind) {
  switch (kind) {
    case RunKind::Parking: return QStringLiteral("停车");
    case RunKind::House: return QStringLiteral("住房");
    default: return RunKindName(kind);
  }
}

QString OutcomeCaption(RunOutcome outcome) {
  switch (outcome) {
    case RunOutcome::Finished: return QStringLiteral("完成");
    case RunOutcome::Stopped: return QStringLiteral("已停止");
    case RunOutcome::Failed: return QStringLiteral("失败");
  }
  // Reached only by a value outside the enumeration; the cases have no default.
  return {};
}

}  // namespace

Notice RunSummaryNotice(const RunSummary& summary, qint64 time) {
  Notice notice;
  notice.event = NoticeEvent::RunSummarised;
  notice.kind = summary.kind;
  notice.time = time;
  // The kind's caption, "运行" and the outcome: a failed House run reads "住房运行失败".
  notice.reason = KindCaption(summary.kind) + QStringLiteral("运行") + OutcomeCaption(summary.outcome);
  notice.run = summary;
  return notice;
}

Notice TestNotice(qint64 time) {
  Notice notice;
  notice.event = NoticeEvent::Test;
  notice.time = time;
  notice.reason = QStringLiteral("测试通知");
  // With no run or kind set, the summary of a test consists of the reason, this line and the local
  // time.
  notice.details = QStringLiteral("万拓网助手的通知能送到这里。");
  return notice;
}

}  // namespace vantuo
