/*
 * Reads the proxy from the per-user registry key on Windows and from the environment elsewhere,
 * where the URL is cut down to host and port so that both give the same form of text.
 */
#include "platform/system_proxy.h"

#include <QSettings>
#include <QUrl>

namespace vantuo {

QString ProxyServerTextFromUrl(const QString& url) {
  const QString trimmed = url.trimmed();
  if (trimmed.isEmpty()) return {};
  const QUrl parsed = QUrl::fromUserInput(trimmed.contains(QStringLiteral("://"))
                                              ? trimmed
                                              : QStringLiteral("http://") + trimmed);
  // Text that yields no host is handed back trimmed rather than dropped.
  if (!parsed.isValid() || parsed.host().isEmpty()) return trimmed;
  const int port = parsed.port(-1);
  // "me@box:8080/" gives "box:8080"; "box" alone gives "box", with no default port added.
  return port < 0 ? parsed.host() : parsed.host() + QLatin1Char(':') + QString::number(port);
}

SystemProxyValues ReadSystemProxyValues() {
  SystemProxyValues values;
#ifdef Q_OS_WIN
  const QSettings internet(
      QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"),
      QSettings::NativeFormat);
  values.proxyServer = internet.value(QStringLiteral("ProxyServer")).toString();
  const QVariant enable = internet.value(QStringLiteral("ProxyEnable"));
  bool ok = false;
  const quint32 number = enable.toUInt(&ok);
  // A missing value, or one that is not a number, leaves proxyEnable absent, which differs from a
  // stored 0.
  if (enable.isValid() && ok) values.proxyEnable = number;
#else
  QString url = qEnvironmentVariable("http_proxy");
  if (url.isEmpty()) url = qEnvironmentVariable("HTTP_PROXY");
  values.proxyServer = ProxyServerTextFromUrl(url);
  if (!values.proxyServer.isEmpty()) values.proxyEnable = 1;
#endif
  return values;
}

}  // namespace vantuo
