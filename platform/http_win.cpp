// The HTTP client of Windows builds: WinHTTP. Only dishpoint links it.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/windows_text.h"

namespace lookangle::platform {

namespace {

// A WinHTTP handle, closed with the object.
class HttpHandle {
 public:
  // A null handle is accepted, so a failed open can be wrapped first and tested through get()
  // afterwards.
  explicit HttpHandle(HINTERNET handle) : handle_(handle) {}
  // Two objects holding one handle would close it twice, so it can be neither copied nor moved.
  HttpHandle(const HttpHandle&) = delete;
  HttpHandle& operator=(const HttpHandle&) = delete;
  HttpHandle(HttpHandle&&) = delete;
  HttpHandle& operator=(HttpHandle&&) = delete;
  ~HttpHandle() {
    if (handle_ != nullptr) {
      static_cast<void>(::WinHttpCloseHandle(handle_));
    }
  }
  [[nodiscard]] HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_;
};

// A response header's value, or empty when the answer has none.
std::string response_header(HINTERNET request, DWORD query) {
  DWORD size = 0;
  // This first call has no buffer and is meant to fail: it leaves the needed size in bytes,
  // terminator included. The error has to be read at once, before another system call can replace
  // it. Any error but the short buffer, such as a header the answer lacks, gives the empty string.
  static_cast<void>(::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX,
                                          WINHTTP_NO_OUTPUT_BUFFER, &size,
                                          WINHTTP_NO_HEADER_INDEX));
  if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
    return {};
  }
  // Sizes here are in bytes, not characters. A value of three characters asks for 8 bytes with its
  // terminator, so 5 wide characters are set aside; the second call then sets size to 6, without
  // the terminator, and the string is cut to 3.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  value.resize(size / sizeof(wchar_t));
  return win::narrow(value);
}

// WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, which older headers lack.
#ifdef WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY
constexpr DWORD kAutomaticProxy = WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY;
#else
constexpr DWORD kAutomaticProxy = 4;
#endif

// How a WinHTTP error ends a transfer; `connected` once the request was sent.
HttpFailure failure_of(DWORD error, bool connected) {
  switch (error) {
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:  // wine's, reading the body
      // The same error means a different limit on each side of the sending: before it the server
      // was not reached in time, after it the server went silent.
      return connected ? HttpFailure::idle_timeout : HttpFailure::connect_timeout;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT:
      return HttpFailure::connect;
    case ERROR_WINHTTP_CONNECTION_ERROR:
      return connected ? HttpFailure::cut_short : HttpFailure::connect;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      return HttpFailure::certificate;
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
    case ERROR_WINHTTP_INVALID_URL:
      return HttpFailure::unsupported;
    default:
      return HttpFailure::other;
  }
}

// Fills in failure and detail from one WinHTTP error and drops what came of the body. The error
// code is passed in because the calls made here may change the thread's last error. Name lookup
// failing gives "WinHTTP error 12007: " and the system's sentence without its final full stop and
// line end.
void fail(HttpResponse& response, DWORD error, bool connected) {
  response.failure = failure_of(error, connected);
  response.detail = "WinHTTP error " + std::to_string(error);
  // The system's words for it, where it has them.
  std::array<wchar_t, 256> words{};
  // WinHTTP's messages are kept in its own library, not in the system's table. Inserts are ignored
  // because no arguments are passed for them. When no message is found the length is 0, and the
  // detail stays the number alone.
  const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        ::GetModuleHandleW(L"winhttp.dll"), error, 0, words.data(),
                                        static_cast<DWORD>(words.size()), nullptr);
  std::string text = win::narrow(std::wstring_view(words.data(), length));
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (!text.empty()) {
    response.detail += ": " + text;
  }
  response.body.clear();
}

}  // namespace

std::string http_client() { return "WinHTTP"; }

// Runs one blocking GET: split the URL, open session, connection and request, send, read the
// headers, then gather the body block by block under the size and time limits. Every early return
// has set response.failure, and a failed transfer leaves no body. The status is only passed on: a
// 404 is no failure here.
void http_get(const HttpRequest& request, HttpResponse& response) noexcept {
  response = {};
  try {
    // Refused before anything is opened, so that a request naming its own authority is never made
    // with the file ignored.
    if (!request.ca_file.empty()) {
      response.failure = HttpFailure::unsupported;
      response.detail =
          "WinHTTP trusts the authorities of the Windows certificate store, not a file: add the "
          "authority's certificate there";
      return;
    }
    const std::wstring url = win::wide(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks for a pointer into url and the part's length, not a
    // copy. The parts are not terminated, so they are copied below by length, and url must outlive
    // them.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!::WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) {
      fail(response, ::GetLastError(), false);
      return;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // The query is split off as extra information and has to be put back: "/a/b" and "?x=1" make
    // "/a/b?x=1".
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
    path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // The system's proxy settings, automatic configuration included (Windows
    // 8.1 on); an older system knows only the static ones of netsh.
    const std::wstring agent = win::wide(request.user_agent);
    HINTERNET opened = ::WinHttpOpen(agent.c_str(), kAutomaticProxy, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0);
    if (opened == nullptr) {
      opened = ::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
    // Session, connection and request are declared in this order so that they close in the reverse
    // one, each before the handle it was opened from.
    const HttpHandle session(opened);
    if (session.get() == nullptr) {
      fail(response, ::GetLastError(), false);
      return;
    }
    const int connect_ms = request.connect_timeout_s * 1000;
    const int idle_ms = request.idle_timeout_s * 1000;
    // The four limits are for name lookup, connecting, sending and receiving, in milliseconds.
    // Lookup and connecting each get the whole connect limit.
    static_cast<void>(
        ::WinHttpSetTimeouts(session.get(), connect_ms, connect_ms, idle_ms, idle_ms));
    // If connecting fails, the request handle is null too, and the one check below covers both
    // calls.
    const HttpHandle connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    const HttpHandle http(
        connection.get() == nullptr
            ? nullptr
            : ::WinHttpOpenRequest(
                  connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                  WINHTTP_DEFAULT_ACCEPT_TYPES,
                  parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (http.get() == nullptr) {
      fail(response, ::GetLastError(), false);
      return;
    }
    // The wait for the answer's headers has a limit of its own.
    DWORD headers_ms = static_cast<DWORD>(idle_ms);
    static_cast<void>(::WinHttpSetOption(http.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                                         &headers_ms, sizeof headers_ms));
    // With redirects off, a 3xx answer comes back as it is, its target in response.location.
    DWORD features = WINHTTP_DISABLE_REDIRECTS;
    static_cast<void>(
        ::WinHttpSetOption(http.get(), WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features));
    std::wstring headers;
    for (const auto& [name, value] : request.headers) {
      headers += win::wide(name + ": " + value) + L"\r\n";
    }
    // A length of -1 tells WinHTTP to measure the terminated header string itself. A failure here
    // counts as not connected, one from the next call on as connected, which is what failure_of
    // goes by.
    if (!::WinHttpSendRequest(
            http.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
            headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
      fail(response, ::GetLastError(), false);
      return;
    }
    if (!::WinHttpReceiveResponse(http.get(), nullptr)) {
      fail(response, ::GetLastError(), true);
      return;
    }
    // The number flag has the status written as a DWORD instead of text; it stays 0 if the query
    // fails.
    DWORD status = 0;
    DWORD size = sizeof status;
    static_cast<void>(::WinHttpQueryHeaders(
        http.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX));
    response.status = static_cast<int>(status);
    response.reason = response_header(http.get(), WINHTTP_QUERY_STATUS_TEXT);
    response.last_modified = response_header(http.get(), WINHTTP_QUERY_LAST_MODIFIED);
    response.etag = response_header(http.get(), WINHTTP_QUERY_ETAG);
    response.location = response_header(http.get(), WINHTTP_QUERY_LOCATION);
    const std::string length_text = response_header(http.get(), WINHTTP_QUERY_CONTENT_LENGTH);
    // 0 stands for a length not announced. The size check and the final completeness check then do
    // nothing, and progress is given 0 as the total.
    const std::uint64_t total =
        length_text.empty() ? 0 : std::strtoull(length_text.c_str(), nullptr, 10);
    if (total > request.max_bytes) {
      response.failure = HttpFailure::too_large;
      return;
    }
    std::string block;
    // The least speed, over each idle time, and the whole transfer's limit.
    const auto started = std::chrono::steady_clock::now();
    auto window = started;
    std::uint64_t window_bytes = 0;
    for (;;) {
      const auto at = std::chrono::steady_clock::now();
      if (at - started >= std::chrono::seconds(request.total_timeout_s)) {
        response.failure = HttpFailure::deadline;
        response.body.clear();
        return;
      }
      if (at - window >= std::chrono::seconds(request.idle_timeout_s)) {
        // With a least speed of 100 bytes a second and an idle time of 30 s, each window must
        // bring 3000 bytes: growing from 10000 to 12500 is too slow, to 13000 starts the next
        // window.
        if (response.body.size() - window_bytes <
            request.least_bytes_per_s * static_cast<std::uint64_t>(request.idle_timeout_s)) {
          response.failure = HttpFailure::too_slow;
          response.body.clear();
          return;
        }
        window = at;
        window_bytes = response.body.size();
      }
      DWORD available = 0;
      if (!::WinHttpQueryDataAvailable(http.get(), &available)) {
        fail(response, ::GetLastError(), true);
        return;
      }
      // No bytes available after a successful call marks the end of the body.
      if (available == 0) {
        break;
      }
      block.resize(available);
      DWORD read = 0;
      if (!::WinHttpReadData(http.get(), block.data(), available, &read)) {
        fail(response, ::GetLastError(), true);
        return;
      }
      // Checked before appending, so the body never grows past max_bytes; exactly max_bytes is
      // still accepted.
      if (response.body.size() + read > request.max_bytes) {
        response.failure = HttpFailure::too_large;
        response.body.clear();
        return;
      }
      response.body.append(block.data(), read);
      if (request.progress) {
        request.progress(response.body.size(), total);
      }
    }
    // An end of data before the announced length, say 700 of 1000 bytes, is a broken transfer even
    // though no call failed.
    if (total != 0 && response.body.size() < total) {
      response.failure = HttpFailure::cut_short;
      response.detail =
          std::to_string(response.body.size()) + " of " + std::to_string(total) + " bytes";
      response.body.clear();
    }
  } catch (...) {
    // The function is noexcept, so an exception that got past this point would end the program.
    // The handles have been closed by now, and a partial body is not handed out.
    response.failure = HttpFailure::other;
    response.detail = "out of memory";
    response.body.clear();
  }
}

}  // namespace lookangle::platform
