#pragma once

#include <QHash>
#include <QString>

#include "demosite/game_module.h"

namespace vantuo::demo {

// A web hit counter on the demo site: POST "/counter.php?i=...&c=..." answers
// 200 and counts one hit for the counter (i, c). A request without both
// identifiers is answered the same way but counts nothing. Needs no session.
// The counts are read under the site's lock (DemoSite::WithWorld).
class HitCounterModule final : public GameModule {
 public:
  void Install(DemoSite& site) override;

  int Hits() const { return total_; }
  int Hits(const QString& i, const QString& c) const { return hits_.value(Key(i, c)); }

 private:
  static QString Key(const QString& i, const QString& c) { return i + QLatin1Char('/') + c; }

  int total_ = 0;
  QHash<QString, int> hits_;  // by Key(i, c)
};

}  // namespace vantuo::demo
