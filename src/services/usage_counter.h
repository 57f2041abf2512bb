#pragma once

#include "platform/settings.h"
#include "session/client_settings.h"

#include <QString>

namespace vantuo {

// The hit counter's address for one report: the counter host (a host,
// "host:port" or a base URL; without a scheme "http://" is meant), "/counter.php"
// and the two identifiers as "i" and "c". Empty when no usable host is set.
QString CounterAddress(const Settings& settings);

// Reports one finished run to the hit counter: an empty form POSTed through a
// client of its own (no cookies, redirects followed, the proxy and time-outs of
// client). 3 when it was sent and answered, -1 otherwise; with no counter host
// it returns -1 at once without a request. Nothing is logged either way.
int CountUsage(const Settings& settings, const ClientSettings& client);

}  // namespace vantuo
