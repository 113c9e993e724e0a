#include "fetch/http.h"

#include <array>
#include <memory>
#include <mutex>
#include <utility>

#include "base/stamps.h"
#include "base/units.h"
#include "fetch/libs.h"

namespace trellic::http {
namespace {

// libcurl's functions: called only once `send` has found the library loaded.
const curlApi& curl() {
  return *curlLibrary();
}

struct easyCleanup {
  void operator()(CURL* c) const { curl().easy_cleanup(c); }
};
using easyHandle = std::unique_ptr<CURL, easyCleanup>;

struct multiCleanup {
  void operator()(CURLM* m) const { curl().multi_cleanup(m); }
};
using multiHandle = std::unique_ptr<CURLM, multiCleanup>;

// Keeps an easy handle inside a multi handle for one transfer; both must outlive it.
class attached {
 public:
  attached(CURLM* m, CURL* e) : m_(m), e_(e) { ok_ = curl().multi_add_handle(m, e) == CURLM_OK; }
  ~attached() {
    if (ok_) curl().multi_remove_handle(m_, e_);
  }
  attached(const attached&) = delete;
  attached& operator=(const attached&) = delete;
  bool ok() const { return ok_; }

 private:
  CURLM* m_;
  CURL* e_;
  bool ok_ = false;
};

void initOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl().global_init(CURL_GLOBAL_DEFAULT); });
}

using steady = std::chrono::steady_clock;

// How often a flowing transfer tells its progress: often enough for a rate that reads live,
// rarely enough that publishing it costs nothing next to the data.
constexpr auto reportEvery = std::chrono::milliseconds(250);

// What the callbacks learn while the transfer runs.
struct progress {
  CURL* easy = nullptr;
  const bodySink* sink = nullptr;
  const std::stop_token* stop = nullptr;
  const watch* w = nullptr;
  steady::time_point lastByte;  // of the reply, headers included
  steady::time_point lastReport;
  std::int64_t got = 0;         // bytes of the reply so far, headers included
  steady::time_point markTime;  // when the transfer last made progress
  std::int64_t markBytes = 0;   // `got` at `markTime`
  std::int64_t trickle = -1;    // bytes since the mark when it ended for want of progress
  bool stalled = false;         // ended for want of data
  bool delivered = false;       // a piece of a 200 body reached the sink
  bool refused = false;         // a body of another status arrived and was turned away
  long refusedCode = 0;
  std::optional<Error> sinkErr;
  std::string phrase;  // the reason text of the last status line
};

long responseCode(CURL* easy) {
  long code = 0;
  curl().easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

// Progress is judged by what a span brings, not by whether any byte came: a server that drips
// a byte now and then must not hold a transfer open for ever.
void arrived(progress& p, size_t len) {
  const auto now = steady::now();
  p.lastByte = now;
  p.got += static_cast<std::int64_t>(len);
  if (p.got - p.markBytes >= p.w->least) {
    p.markTime = now;
    p.markBytes = p.got;
  }
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* p = static_cast<progress*>(user);
  const size_t len = size * n;
  arrived(*p, len);
  // Redirect bodies never get here (libcurl drops them), so the code is the final reply's.
  if (long code = responseCode(p->easy); code != 200) {
    p->refused = true;
    p->refusedCode = code;
    return len == 0 ? 1 : 0;
  }
  if (len == 0) return 0;
  if (Status st = (*p->sink)(std::string_view(data, len)); !st) {
    p->sinkErr = st.error();
    return 0;
  }
  p->delivered = true;
  return len;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* p = static_cast<progress*>(user);
  arrived(*p, size * n);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    // "HTTP/1.1 404 Not Found\r\n"; HTTP/2 sends no reason text.
    size_t sp = line.find(' ');
    size_t sp2 = sp == std::string_view::npos ? sp : line.find(' ', sp + 1);
    std::string_view rest = sp2 == std::string_view::npos ? "" : line.substr(sp2 + 1);
    while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n' || rest.back() == ' ')) {
      rest.remove_suffix(1);
    }
    p->phrase = std::string(rest);
  }
  return size * n;
}

// libcurl calls this for every piece of data and about once a second while none comes, so it
// is also where a silent server is noticed.
int onProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* p = static_cast<progress*>(user);
  if (p->stop->stop_requested()) return 1;
  const auto now = steady::now();
  using std::chrono::duration_cast, std::chrono::milliseconds;
  const auto quiet = duration_cast<milliseconds>(now - p->lastByte);
  const auto slow = duration_cast<milliseconds>(now - p->markTime);
  if (p->w->stall.count() > 0 && slow >= p->w->stall) {
    p->stalled = true;
    if (quiet < p->w->stall) p->trickle = p->got - p->markBytes;
    return 1;
  }
  if (p->w->progress && now - p->lastReport >= reportEvery) {
    p->lastReport = now;
    p->w->progress(
        {.received = dlnow, .total = dltotal > 0 ? dltotal : -1, .quiet = quiet, .slow = slow});
  }
  return 0;
}

// The last word on a transfer whose whole body came.
void reportDone(const progress& p) {
  if (!p.w->progress) return;
  curl_off_t got = 0, total = -1;
  curl().easy_getinfo(p.easy, CURLINFO_SIZE_DOWNLOAD_T, &got);
  curl().easy_getinfo(p.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  p.w->progress({.received = got, .total = total > 0 ? total : -1, .quiet = {}, .slow = {}});
}

Status configure(CURL* e, const std::string& url, const limits& lim, progress& p, char* errbuf) {
  static const std::string agent = "trellic-launcher/" + version;
  CURLcode c = CURLE_OK;
  auto set = [&](CURLoption o, auto v) {
    if (c == CURLE_OK) c = curl().easy_setopt(e, o, v);
  };
  set(CURLOPT_URL, url.c_str());
  set(CURLOPT_ERRORBUFFER, errbuf);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, 10L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // The code host's API turns away requests that carry no client name.
  set(CURLOPT_USERAGENT, agent.c_str());
  set(CURLOPT_ACCEPT_ENCODING, lim.compressed ? "" : "identity");
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // Archive downloads have no time limit, so a peer that vanished silently must still be noticed.
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_TCP_KEEPIDLE, 30L);
  set(CURLOPT_TCP_KEEPINTVL, 15L);
  set(CURLOPT_BUFFERSIZE, 128L * 1024);
  if (lim.timeout.count() > 0) set(CURLOPT_TIMEOUT_MS, static_cast<long>(lim.timeout.count()));
  set(CURLOPT_WRITEFUNCTION, onBody);
  set(CURLOPT_WRITEDATA, &p);
  set(CURLOPT_HEADERFUNCTION, onHeader);
  set(CURLOPT_HEADERDATA, &p);
  set(CURLOPT_NOPROGRESS, 0L);
  set(CURLOPT_XFERINFOFUNCTION, onProgress);
  set(CURLOPT_XFERINFODATA, &p);
  if (c != CURLE_OK) return Error("GET " + url + ": " + curl().easy_strerror(c));
  return {};
}

// Drives the transfer until it ends or a stop is requested; the stop wakes the wait at once.
// Returns the transfer's result, or nothing when it was stopped.
std::optional<CURLcode> run(CURLM* multi, const std::stop_token& stop, std::string& failure) {
  std::stop_callback wake(stop, [multi] { curl().multi_wakeup(multi); });
  for (;;) {
    int running = 0;
    if (CURLMcode mc = curl().multi_perform(multi, &running); mc != CURLM_OK) {
      failure = curl().multi_strerror(mc);
      return CURLE_FAILED_INIT;
    }
    if (stop.stop_requested()) return std::nullopt;
    if (running == 0) break;
    if (CURLMcode mc = curl().multi_poll(multi, nullptr, 0, 1000, nullptr); mc != CURLM_OK) {
      failure = curl().multi_strerror(mc);
      return CURLE_FAILED_INIT;
    }
  }
  int left = 0;
  while (CURLMsg* m = curl().multi_info_read(multi, &left)) {
    if (m->msg == CURLMSG_DONE) return m->data.result;
  }
  return CURLE_OK;
}

}  // namespace

reply send(const std::string& url, const limits& lim, const bodySink& sink, const watch& w) {
  reply r;
  if (const auto& lib = curlLibrary(); !lib) {
    r.err = Error("GET " + url + ": no HTTP client (" + lib.error().text() + ")");
    return r;
  }
  initOnce();
  easyHandle easy(curl().easy_init());
  multiHandle multi(curl().multi_init());
  if (!easy || !multi) {
    r.err = Error("GET " + url + ": cannot set up the HTTP client");
    return r;
  }
  progress p;
  p.easy = easy.get();
  p.sink = &sink;
  p.stop = &lim.stop;
  p.w = &w;
  std::array<char, CURL_ERROR_SIZE> errbuf{};
  if (Status st = configure(easy.get(), url, lim, p, errbuf.data()); !st) {
    r.err = st.error();
    return r;
  }
  attached transfer(multi.get(), easy.get());
  if (!transfer.ok()) {
    r.err = Error("GET " + url + ": cannot set up the HTTP client");
    return r;
  }
  std::string failure;
  p.lastByte = p.lastReport = p.markTime = steady::now();
  std::optional<CURLcode> result = run(multi.get(), lim.stop, failure);
  const bool stopped = !result || (*result != CURLE_OK && lim.stop.stop_requested());
  const long code = responseCode(easy.get());

  if (p.refused || (result == CURLE_OK && code != 200 && code != 0)) {
    r.k = reply::kind::status;
    r.status = statusLine(p.refused ? p.refusedCode : code, p.phrase);
    return r;
  }
  if (result == CURLE_OK && code == 200) {
    r.k = reply::kind::done;
    reportDone(p);
    return r;
  }
  std::string why;
  if (stopped) {
    why = cancelledText;
  } else if (p.stalled) {
    why = "the server sent no data for " + spanText(w.stall);
    if (p.trickle > 0) why += " beyond a trickle of " + sizeText(p.trickle);
  } else if (p.sinkErr) {
    why = p.sinkErr->text();
  } else if (!failure.empty()) {
    why = failure;
  } else if (result == CURLE_OK) {
    why = "no reply";
  } else {
    why = errbuf[0] ? errbuf.data() : curl().easy_strerror(*result);
  }
  // A 200's headers are final, so a failure after them broke off the body.
  if (p.delivered || code == 200) {
    r.k = reply::kind::body;
    r.err = p.sinkErr && !stopped ? *p.sinkErr : Error(why);
  } else {
    r.k = reply::kind::transport;
    r.err = Error("GET " + url + ": " + why);
  }
  return r;
}

std::string statusLine(long code, std::string_view serverPhrase) {
  static const std::pair<long, const char*> phrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Content Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Content"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  std::string line = std::to_string(code);
  for (const auto& [c, text] : phrases) {
    if (c == code) return line + " " + text;
  }
  if (!serverPhrase.empty()) line += " " + std::string(serverPhrase);
  return line;
}

}  // namespace trellic::http
