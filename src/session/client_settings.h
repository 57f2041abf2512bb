#pragma once

#include <QString>

namespace vantuo {

// The proxy every client created from now on goes through. Written once at
// start-up (DiscoverProxy) and read-only afterwards.
struct ProxySettings {
  bool proxyEnabled = false;
  QString proxyHost;
  int proxyPort = 80;
};

// What every client for the site is created with.
struct ClientSettings {
  QString siteRoot;  // "http://host[:port]", no trailing "/"
  int connectTimeoutMs = 15000;
  int readTimeoutMs = 60000;  // no data for this long ends a request; 0 or less: no limit
  ProxySettings proxy;
};

}  // namespace vantuo
