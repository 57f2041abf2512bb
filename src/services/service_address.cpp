#include "services/service_address.h"

#include <QUrl>

namespace vantuo {

QString ServiceBaseAddress(const QString& setting) {
  QString base = setting.trimmed();
  if (base.isEmpty()) return {};
  if (!base.contains(QStringLiteral("://"))) base.prepend(QStringLiteral("http://"));
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  const QUrl url(base, QUrl::StrictMode);
  const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
  if (!url.isValid() || !web || url.host().isEmpty() || url.hasQuery() || url.hasFragment()) return {};
  return base;
}

}  // namespace vantuo
