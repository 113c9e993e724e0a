#pragma once
// One GET through libcurl, shared by the archive download and the small lookups. The body of
// a 200 reply is handed on piece by piece; any other status ends the transfer before its body
// is read, so callers never see an error page.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "base/result.h"

namespace trellic::http {

// How far a transfer has come.
struct transferProgress {
  std::int64_t received = 0;  // bytes of the body so far
  std::int64_t total = -1;    // the body's size when the server gave it, else -1
  // Since the last byte of the reply arrived (or the request went out, before the first).
  std::chrono::milliseconds quiet{0};
  // Since the transfer last made progress: since the reply last brought `watch::least` bytes
  // (or the request went out). Grows through a trickle that `quiet` keeps resetting.
  std::chrono::milliseconds slow{0};
};

using progressSink = std::function<void(const transferProgress&)>;

struct limits {
  // The whole exchange, body included; zero means no limit.
  std::chrono::milliseconds timeout{0};
  // A stop requested here aborts the transfer at once.
  std::stop_token stop;
  // Whether the server may compress the body for the transfer. Without, the request asks for
  // the body as it is; one compressed all the same is still decoded, so a caller that stores
  // the body must bound what it writes.
  bool compressed = true;
};

// What a long transfer watches for beyond its limits.
struct watch {
  // A server that sends fewer than `least` bytes in a span this long ends the transfer: with
  // "the server sent no data for <time>" when it sent none, "the server sent no data for <time>
  // beyond a trickle of <size>" when it sent a few; zero means it may wait for ever.
  std::chrono::milliseconds stall{0};
  std::int64_t least = 1;
  // Told how far the transfer has come, on the calling thread: a few times a second while data
  // flows, about once a second while none does, and once more when the whole body is in.
  progressSink progress;
};

// How one GET ended.
struct reply {
  enum class kind {
    done,       // a 200 whose whole body was delivered
    status,     // a final reply other than 200; `status` names it
    body,       // a 200 whose body broke off; `err` says why (a stop included)
    transport,  // no final reply at all; `err` says why
  };
  kind k = kind::transport;
  std::string status;  // "404 Not Found"
  std::optional<Error> err;
};

// Called with each piece of a 200 reply's body; an error stops the transfer and becomes the
// reply's `err` unchanged.
using bodySink = std::function<Status(std::string_view)>;

reply send(const std::string& url, const limits& lim, const bodySink& sink, const watch& w = {});

// "<code> <reason>": the standard reason phrase, so the text is the same over HTTP/2, where
// servers send none; `serverPhrase` (or the code alone) for codes without a standard phrase.
std::string statusLine(long code, std::string_view serverPhrase = {});

// The error text of a stopped transfer.
inline constexpr std::string_view cancelledText = "cancelled";

}  // namespace trellic::http
