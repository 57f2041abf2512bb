#pragma once

#include "platform/work_bounds.h"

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

// What every client for the site is created with: every request is bounded
// in time and in size whatever the site does.
struct ClientSettings : RequestBounds {
  QString siteRoot;  // "http://host[:port]", no trailing "/"
  ProxySettings proxy;
  // Set (true) by an owner that is ending: a request under way ends within
  // a tenth of a second as a failed transfer, and later ones fail at once.
  // Null: requests run to their own bounds.
  std::shared_ptr<const std::atomic<bool>> abandon = nullptr;
};

}  // namespace vantuo
