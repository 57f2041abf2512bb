#pragma once

#include <QString>

#include <optional>

namespace vantuo {

// The system's proxy, as the Windows Internet settings hold it: the
// "ProxyServer" text and the "ProxyEnable" number (absent when not set).
// Elsewhere http_proxy / HTTP_PROXY stands in: "http://host:port/" becomes
// "host:port", and a non-empty variable counts as enabled.
struct SystemProxyValues {
  QString proxyServer;
  std::optional<quint32> proxyEnable;
};

SystemProxyValues ReadSystemProxyValues();

// Turns a proxy URL ("http://user@host:port/", "host:port") into "host:port".
QString ProxyServerTextFromUrl(const QString& url);

}  // namespace vantuo
