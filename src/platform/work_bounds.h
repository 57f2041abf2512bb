#pragma once

// The bounds of the work the program does on a site's word, with their
// defaults: what every client and every page-script evaluation starts with,
// and what the settings table gives as the default and holds a setting
// within. A hostile or broken site can trickle a reply, send an endless one
// or a script that never ends: each is bounded whatever it does.

#include <QtGlobal>

namespace vantuo {

struct RequestBounds {
  int connectTimeoutMs = 15000;     // within requestTimeoutMs, which bounds the connection too
  int readTimeoutMs = 60000;        // no data for this long ends a request; 0 or less: no limit
  int requestTimeoutMs = 120000;    // the whole request, redirects included; 0 or less: no limit
  qint64 maxReplyBytes = 4 << 20;   // a longer reply body fails the request; 0 or less: no limit
};

// The range of net/max_reply_bytes. A real page is tens of kilobytes; 4 MiB
// is room to spare, and keeps a reply at the cap within 100 MB of the whole
// process (see README).
inline constexpr qint64 kLeastReplyCap = 64 * 1024;
inline constexpr qint64 kMostReplyCap = RequestBounds{}.maxReplyBytes;

inline constexpr int kDefaultScriptTimeoutMs = 5000;
inline constexpr int kDefaultScriptMemoryMb = 64;
// The least heap a script engine starts in (its built-ins and one fresh
// global environment take about 1 MB), and the most a setting may give it.
inline constexpr int kMinScriptMemoryMb = 4;
inline constexpr int kMaxScriptMemoryMb = 4096;

// The bounds of one evaluation: the time from compiling the code to having
// its answer as text, and the memory of the engine's heap.
struct ScriptBounds {
  // Not explicit, so that callers that only set the time bound pass just that.
  ScriptBounds(int timeoutMs = kDefaultScriptTimeoutMs,  // NOLINT(google-explicit-constructor)
               int maxMemoryMb = kDefaultScriptMemoryMb)
      : timeoutMs(timeoutMs), maxMemoryMb(maxMemoryMb) {}

  int timeoutMs;
  int maxMemoryMb;
};

}  // namespace vantuo
