#pragma once

// The client settings of the tests: a site on loopback, with time-outs short
// enough that a test that goes wrong ends soon.

#include "session/client_settings.h"

#include <QString>

namespace vantuo {

inline ClientSettings TestClient(const QString& siteRoot) {
  ClientSettings client;
  client.siteRoot = siteRoot;
  client.connectTimeoutMs = 5000;
  client.readTimeoutMs = 10000;
  return client;
}

}  // namespace vantuo
