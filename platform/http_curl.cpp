// The HTTP client of Unix builds: libcurl, as the system has it, loaded
// only when a download is asked for. Linked in, libcurl and the TLS
// libraries under it would cost every run of the programs some twelve
// million instructions at start, fifty times a look's own.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text.h"
#include "platform/platform.h"

namespace lookangle::platform {

namespace {

// What the callbacks of one transfer share.
struct Transfer {
  const HttpRequest* request;
  HttpResponse* response;
  bool too_large = false;
  // When the transfer began, to tell which limit ended it.
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// The functions of libcurl that a download uses.
struct Curl {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  // Variadic, so the compiler converts nothing: each value must already have the exact type its
  // option expects, hence the 1L literals and the casts to long and curl_off_t.
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
  curl_version_info_data* (*version_info)(CURLversion);
};

// Takes the function type from the field it fills. The cast from dlsym is unchecked, so each
// field's type must match libcurl's own declaration of that name.
template <typename Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// libcurl, loaded and started on first use; null when the system has none.
const Curl* curl_library() {
  // The initializer runs once, even with several threads calling. A failure is kept as well: after
  // a null result, later calls do not search again.
  static const Curl* const loaded = []() -> const Curl* {
    // The OpenSSL flavour, the GnuTLS one (the same interface), macOS's.
    void* library = nullptr;
    for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.4.dylib"}) {
      // RTLD_NOW makes unresolved functions fail here and not in the middle of a download;
      // RTLD_LOCAL keeps libcurl's symbols from resolving references in libraries loaded later.
      library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (library != nullptr) {
        break;
      }
    }
    // Static, because the returned pointer must outlive the lambda.
    static Curl curl{};
    // The tests stop at the first failure, so global_init is called only once every name is bound.
    // One missing function makes the whole library count as absent.
    if (library == nullptr || !bind(library, "curl_global_init", curl.global_init) ||
        !bind(library, "curl_easy_init", curl.easy_init) ||
        !bind(library, "curl_easy_setopt", curl.easy_setopt) ||
        !bind(library, "curl_easy_perform", curl.easy_perform) ||
        !bind(library, "curl_easy_getinfo", curl.easy_getinfo) ||
        !bind(library, "curl_easy_cleanup", curl.easy_cleanup) ||
        !bind(library, "curl_easy_strerror", curl.easy_strerror) ||
        !bind(library, "curl_slist_append", curl.slist_append) ||
        !bind(library, "curl_slist_free_all", curl.slist_free_all) ||
        !bind(library, "curl_version_info", curl.version_info) ||
        curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
      return nullptr;
    }
    return &curl;
  }();
  return loaded;
}

// Header names compare without regard to case. The sizes are compared first because std::equal
// reads as many characters of `b` as `a` has; the casts are needed because tolower is undefined
// for negative char values.
bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view text) { return trim(text, " \t\r\n"); }

// libcurl passes 1 as the size, so `count` is the number of bytes. Returning any other number than
// `count` for a nonempty block stops the transfer.
std::size_t on_body(char* data, std::size_t /*size*/, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string& body = transfer.response->body;
  // A body of exactly max_bytes is accepted: with a limit of 10 and 8 bytes held, a block of 2
  // fits and one of 3 is refused whole.
  if (body.size() + count > transfer.request->max_bytes) {
    transfer.too_large = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  try {
    body.append(data, count);
  } catch (...) {
    // An exception must not pass through libcurl's C code, so a failed allocation ends the
    // transfer instead.
    return 0;
  }
  return count;
}

// Each header line, the status line among them; the headers of an interim
// answer (100 Continue) are replaced by the final one's.
std::size_t on_header(char* data, std::size_t /*size*/, std::size_t count, void* user) {
  auto& response = *static_cast<Transfer*>(user)->response;
  const std::string_view line(data, count);
  try {
    if (line.starts_with("HTTP/")) {
      response.last_modified.clear();
      response.etag.clear();
      response.location.clear();
      response.reason.clear();
      // "HTTP/1.1 404 Not Found": the reason after the code, if any.
      const auto code = line.find(' ');
      // In the example the first space is at 8 and the second at 12, so the reason starts at 13. A
      // line with no second space leaves the reason empty.
      const auto reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
      if (reason != std::string_view::npos) {
        response.reason = std::string(trimmed(line.substr(reason + 1)));
      }
      return count;
    }
    // Splitting at the first colon keeps later ones in the value, such as those of a URL in
    // Location. The blank line that ends the headers has no colon and is passed over.
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      const std::string_view name = line.substr(0, colon);
      const std::string value(trimmed(line.substr(colon + 1)));
      if (same_name(name, "Last-Modified")) {
        // A header that is repeated within one answer overwrites the earlier value.
        response.last_modified = value;
      } else if (same_name(name, "ETag")) {
        response.etag = value;
      } else if (same_name(name, "Location")) {
        response.location = value;
      }
    }
  } catch (...) {
    return 0;
  }
  return count;
}

// A nonzero return makes libcurl abort the transfer, which failure_of then reports as `other`. The
// total is 0 while the length is unknown, and calls before the first body byte are not passed on.
int on_progress(void* user, curl_off_t total, curl_off_t now, curl_off_t /*up_total*/,
                curl_off_t /*up_now*/) {
  const auto& transfer = *static_cast<Transfer*>(user);
  if (transfer.request->progress && now > 0) {
    try {
      transfer.request->progress(static_cast<std::uint64_t>(now),
                                 static_cast<std::uint64_t>(std::max<curl_off_t>(total, 0)));
    } catch (...) {
      return 1;
    }
  }
  return 0;
}

HttpFailure failure_of(CURLcode code, bool too_large) {
  // Comes first, since the write error caused by on_body would otherwise fall through to `other`.
  if (too_large) {
    return HttpFailure::too_large;
  }
  switch (code) {
    case CURLE_OK:
      return HttpFailure::none;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
      return HttpFailure::connect;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpFailure::too_large;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return HttpFailure::cut_short;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return HttpFailure::certificate;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return HttpFailure::unsupported;
    // A timeout also lands here; http_get then replaces the result with one of the two timeout
    // failures.
    default:
      return HttpFailure::other;
  }
}

}  // namespace

// Gives the version of the library loaded at run time, which may differ from that of the headers
// compiled against; empty when none could be loaded.
std::string http_client() {
  const Curl* curl = curl_library();
  return curl == nullptr ? std::string()
                         : std::string("libcurl/") + curl->version_info(CURLVERSION_NOW)->version;
}

namespace {

// The easy handle and the header list of one transfer, freed with it on
// every path.
class Handles {
 public:
  explicit Handles(const Curl& lib) : lib_(lib), curl_(lib.easy_init()) {}
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  Handles(Handles&&) = delete;
  Handles& operator=(Handles&&) = delete;
  ~Handles() {
    if (curl_ != nullptr) {
      lib_.easy_cleanup(curl_);
    }
    if (headers_ != nullptr) {
      lib_.slist_free_all(headers_);
    }
  }
  [[nodiscard]] CURL* curl() const { return curl_; }
  [[nodiscard]] curl_slist* headers() const { return headers_; }
  // False when there is no memory for the line (the list is kept whole).
  bool add_header(const std::string& line) {
    curl_slist* const longer = lib_.slist_append(headers_, line.c_str());
    if (longer == nullptr) {
      return false;
    }
    headers_ = longer;
    return true;
  }

 private:
  const Curl& lib_;
  CURL* curl_;
  curl_slist* headers_ = nullptr;
};

// Sets the options of a transfer, each one's answer looked at: the first
// that this libcurl refuses is kept, by name, and refuses the transfer.
class OptionSetter {
 public:
  OptionSetter(const Curl& lib, CURL* curl) : lib_(lib), curl_(curl) {}

  template <typename Value>
  void set(CURLoption option, const char* name, Value value) {
    if (refused_.empty()) {
      const CURLcode code = lib_.easy_setopt(curl_, option, value);
      if (code != CURLE_OK) {
        refused_ = std::string(name) + ": " + lib_.easy_strerror(code);
      }
    }
  }
  // The option refused with libcurl's words for why, or empty.
  [[nodiscard]] const std::string& refused() const { return refused_; }

 private:
  const Curl& lib_;
  CURL* curl_;
  std::string refused_;
};

// Every option of a request; what OptionSetter::refused says.
std::string set_options(const Curl& lib, const Handles& handles, const HttpRequest& request,
                        Transfer& transfer, std::string& error) {
  OptionSetter options(lib, handles.curl());
  options.set(CURLOPT_URL, "CURLOPT_URL", request.url.c_str());
  // http and https only, chosen when built: a libcurl older than the
  // headers refuses CURLOPT_PROTOCOLS_STR, and then nothing is asked.
#if LIBCURL_VERSION_NUM >= 0x075500
  options.set(CURLOPT_PROTOCOLS_STR, "CURLOPT_PROTOCOLS_STR", "http,https");
#else
  options.set(CURLOPT_PROTOCOLS, "CURLOPT_PROTOCOLS", long{CURLPROTO_HTTP | CURLPROTO_HTTPS});
#endif
  options.set(CURLOPT_ERRORBUFFER, "CURLOPT_ERRORBUFFER", error.data());
  options.set(CURLOPT_NOSIGNAL, "CURLOPT_NOSIGNAL", 1L);
  options.set(CURLOPT_FOLLOWLOCATION, "CURLOPT_FOLLOWLOCATION", 0L);
  options.set(CURLOPT_SSL_VERIFYPEER, "CURLOPT_SSL_VERIFYPEER", 1L);
  options.set(CURLOPT_SSL_VERIFYHOST, "CURLOPT_SSL_VERIFYHOST", 2L);
  if (!request.ca_file.empty()) {
    options.set(CURLOPT_CAINFO, "CURLOPT_CAINFO", request.ca_file.c_str());
  }
  options.set(CURLOPT_USERAGENT, "CURLOPT_USERAGENT", request.user_agent.c_str());
  options.set(CURLOPT_HTTPHEADER, "CURLOPT_HTTPHEADER", handles.headers());
  options.set(CURLOPT_ACCEPT_ENCODING, "CURLOPT_ACCEPT_ENCODING", "");  // what libcurl decodes
  options.set(CURLOPT_CONNECTTIMEOUT, "CURLOPT_CONNECTTIMEOUT",
              static_cast<long>(request.connect_timeout_s));
  // Under the least speed on average for the whole idle time: given up.
  options.set(CURLOPT_LOW_SPEED_LIMIT, "CURLOPT_LOW_SPEED_LIMIT",
              static_cast<long>(std::max<std::uint64_t>(request.least_bytes_per_s, 1)));
  options.set(CURLOPT_LOW_SPEED_TIME, "CURLOPT_LOW_SPEED_TIME",
              static_cast<long>(request.idle_timeout_s));
  options.set(CURLOPT_TIMEOUT, "CURLOPT_TIMEOUT", static_cast<long>(request.total_timeout_s));
  options.set(CURLOPT_MAXFILESIZE_LARGE, "CURLOPT_MAXFILESIZE_LARGE",
              static_cast<curl_off_t>(request.max_bytes));
  options.set(CURLOPT_WRITEFUNCTION, "CURLOPT_WRITEFUNCTION", on_body);
  options.set(CURLOPT_WRITEDATA, "CURLOPT_WRITEDATA", &transfer);
  options.set(CURLOPT_HEADERFUNCTION, "CURLOPT_HEADERFUNCTION", on_header);
  options.set(CURLOPT_HEADERDATA, "CURLOPT_HEADERDATA", &transfer);
  options.set(CURLOPT_XFERINFOFUNCTION, "CURLOPT_XFERINFOFUNCTION", on_progress);
  options.set(CURLOPT_XFERINFODATA, "CURLOPT_XFERINFODATA", &transfer);
  options.set(CURLOPT_NOPROGRESS, "CURLOPT_NOPROGRESS", 0L);
  return options.refused();
}

// Which limit a transfer that timed out passed.
HttpFailure timeout_of(const Curl& lib, CURL* curl, const HttpRequest& request,
                       const Transfer& transfer) {
  curl_off_t connected = 0;
  lib.easy_getinfo(curl, CURLINFO_APPCONNECT_TIME_T, &connected);
  if (connected == 0) {
    lib.easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
  }
  if (connected == 0) {
    return HttpFailure::connect_timeout;
  }
  // libcurl's own clock may stop a little short of the limit it kept.
  if (std::chrono::steady_clock::now() - transfer.started >=
      std::chrono::milliseconds(request.total_timeout_s * 950)) {
    return HttpFailure::deadline;
  }
  // Under the least speed: a stall (nothing at all) as well as a drip.
  return HttpFailure::too_slow;
}

}  // namespace

void http_get(const HttpRequest& request, HttpResponse& response) noexcept {
  response = {};
  try {
    const Curl* library = curl_library();
    if (library == nullptr) {
      response.failure = HttpFailure::no_client;
      return;
    }
    const Curl& lib = *library;
    Handles handles(lib);
    if (handles.curl() == nullptr) {
      response.failure = HttpFailure::other;
      response.detail = "libcurl cannot start";
      return;
    }
    for (const auto& [name, value] : request.headers) {
      std::string header = name;
      header += ": ";
      header += value;
      if (!handles.add_header(header)) {
        response.failure = HttpFailure::other;
        response.detail = "out of memory";
        return;
      }
    }
    Transfer transfer{&request, &response};
    std::string error(CURL_ERROR_SIZE, '\0');
    if (std::string refused = set_options(lib, handles, request, transfer, error);
        !refused.empty()) {
      response.failure = HttpFailure::unsupported;
      response.detail = "this libcurl refuses " + refused;
      return;
    }
    const CURLcode code = lib.easy_perform(handles.curl());
    long status = 0;
    lib.easy_getinfo(handles.curl(), CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    response.failure = failure_of(code, transfer.too_large);
    if (code == CURLE_OPERATION_TIMEDOUT) {
      response.failure = timeout_of(lib, handles.curl(), request, transfer);
    }
    if (response.failure != HttpFailure::none) {
      error.resize(error.find('\0'));
      response.detail = error.empty() ? lib.easy_strerror(code) : error;
      response.body.clear();
    }
  } catch (...) {
    response.failure = HttpFailure::other;
    response.detail = "out of memory";
    response.body.clear();
  }
}

}  // namespace lookangle::platform
