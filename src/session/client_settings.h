#pragma once

#include <QString>

#include <atomic>
#include <memory>

namespace vantuo {

// The proxy every client created from now on goes through. Written once at
// start-up (DiscoverProxy) and read-only afterwards.
struct ProxySettings {
  bool proxyEnabled = false;
  QString proxyHost;
  int proxyPort = 80;
};

// What every client for the site is created with. A hostile or broken site can
// trickle a reply or send an endless one: every request is bounded in time and
// in size whatever it does.
struct ClientSettings {
  QString siteRoot;  // "http://host[:port]", no trailing "/"
  int connectTimeoutMs = 15000;  // within requestTimeoutMs, which bounds the connection too
  int readTimeoutMs = 60000;  // no data for this long ends a request; 0 or less: no limit
  ProxySettings proxy;
  int requestTimeoutMs = 120000;    // the whole request, redirects included; 0 or less: no limit
  qint64 maxReplyBytes = 4 << 20;  // a longer reply body fails the request; 0 or less: no limit
  // Set (true) by an owner that is ending: a request under way ends within
  // a tenth of a second as a failed transfer, and later ones fail at once.
  // Null: requests run to their own bounds.
  std::shared_ptr<const std::atomic<bool>> abandon = nullptr;
};

}  // namespace vantuo
