#pragma once

// Where an outside service lives, as its setting names it (the hit counter,
// the maker's site).

#include <QString>

namespace vantuo {

// The base address of an outside service as its setting gives it: a host,
// "host:port" or a base URL; without a scheme "http://" is meant. Returned
// without a trailing "/", ready for a path to be appended; empty when the
// setting is empty or is no http(s) address with a host (a query or a
// fragment included).
QString ServiceBaseAddress(const QString& setting);

}  // namespace vantuo
