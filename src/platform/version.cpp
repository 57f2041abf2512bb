#include "platform/version.h"

#include "vantuo_version.h"

namespace vantuo {

QString VersionText() {
  QString text = QStringLiteral("vantuo " VANTUO_VERSION);
  if constexpr (sizeof(VANTUO_GIT_DESCRIPTION) > 1) text += QStringLiteral(" (git " VANTUO_GIT_DESCRIPTION ")");
  return text;
}

}  // namespace vantuo
