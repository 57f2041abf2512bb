#include "services/usage_counter.h"

#include "services/service_address.h"
#include "session/http_client.h"

#include <QUrl>

namespace vantuo {
namespace {
constexpr int kCounterReadTimeoutMs = 60000;
}

QString CounterAddress(const Settings& settings) {
  const QString base = ServiceBaseAddress(settings.Text(keys::kCounterHost));
  if (base.isEmpty()) return {};
  const auto encoded = [](const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value.trimmed()));
  };
  return base + QStringLiteral("/counter.php?i=") + encoded(settings.Text(keys::kCounterI)) +
         QStringLiteral("&c=") + encoded(settings.Text(keys::kCounterC));
}

int CountUsage(const Settings& settings, const ClientSettings& client) {
  const QString address = CounterAddress(settings);
  if (address.isEmpty()) return -1;
  ClientSettings counterClient = client;
  counterClient.readTimeoutMs = kCounterReadTimeoutMs;
  HttpClient oneOff(counterClient);
  return oneOff.Post(address.toUtf8(), QByteArray()).ok() ? 3 : -1;
}

}  // namespace vantuo
