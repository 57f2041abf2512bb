/*
 * Answers a counter request with JavaScript that writes the current count for its two identifiers;
 * the hit is added before the count is read, so the answer already includes it.
 */
#include "demosite/hit_counter.h"

#include "demosite/demo_site.h"

namespace vantuo::demo {

void HitCounterModule::Install(DemoSite& site) {
  site.Handle(QStringLiteral("POST"), QStringLiteral("/counter.php"), [this](const Call& call) {
    const QString i = call.request.Query(QStringLiteral("i"));
    const QString c = call.request.Query(QStringLiteral("c"));
    if (!i.isEmpty() && !c.isEmpty()) {
      ++total_;
      ++hits_[Key(i, c)];
    }
    Reply reply = Reply::Page(QStringLiteral("document.write(\"%1\");").arg(hits_.value(Key(i, c))));
    reply.contentType = "application/javascript";
    return reply;
  });
}

}  // namespace vantuo::demo
