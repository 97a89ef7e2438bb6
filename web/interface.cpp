// The page's C interface to dishpoint: one command line in, what the program
// wrote and its exit status out. The page calls it through emscripten's
// ccall; the tests call it the same way under node. Beside it, the two
// figures the camera view needs that no command line prints: where the Sun
// stands now, and how high an obstacle's top stands as seen from the dish.
#include <emscripten/emscripten.h>

#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "common/number_text.h"
#include "dishpoint/program.h"
#include "sky/earth.h"
#include "sky/sun.h"
#include "sky/time.h"
#include "web/page_console.h"

namespace {

namespace sky = lookangle::sky;

// What the last run wrote, kept for the page to read.
std::string g_output;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::string g_error;   // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

extern "C" {

// Runs dishpoint with the arguments in `arguments` (`size` bytes of UTF-8,
// each argument ended by a NUL) and `input_size` bytes at `input` as its
// standard input. Returns its exit status; page_output and page_error then
// hold what it wrote.
EMSCRIPTEN_KEEPALIVE int page_run(const char* arguments, int size, const char* input,
                                  int input_size) {
  std::vector<std::string_view> args;
  const std::string_view all(arguments, static_cast<std::size_t>(size));
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = all.find('\0', start);
    const std::size_t stop = end == std::string_view::npos ? all.size() : end;
    args.push_back(all.substr(start, stop - start));
    start = stop + 1;
  }
  lookangle::web::PageConsole console(
      std::string_view(input, static_cast<std::size_t>(input_size)));
  const int status = lookangle::dish::run_dishpoint(console, args);
  g_output = console.output();
  g_error = console.error();
  return status;
}

// The Sun's centre seen from the site (geodetic degrees north and east,
// metres above the ellipsoid) at `unix_seconds` UTC, as the sky chart draws
// its path: page_output then holds {"azimuth":A,"elevation":E}, degrees,
// the azimuth from true north, no refraction.
EMSCRIPTEN_KEEPALIVE void page_sun(double latitude, double longitude, double height_m,
                                   double unix_seconds) {
  const sky::Look sun = sky::sun_look(sky::Observer(sky::Site{latitude, longitude, height_m}),
                                      sky::Instant{unix_seconds});
  g_output = "{\"azimuth\":";
  lookangle::append_shortest(g_output, sun.azimuth);
  g_output += ",\"elevation\":";
  lookangle::append_shortest(g_output, sun.elevation);
  g_output += "}";
  g_error.clear();
}

// The elevation (degrees) at which an obstacle's top is seen from the dish:
// `height_m` above the dish's level at `distance_m` along the ground, as the
// sky chart draws its post.
EMSCRIPTEN_KEEPALIVE double page_obstacle_top(double distance_m, double height_m) {
  return std::atan2(height_m, distance_m) * 180 / std::numbers::pi;
}

EMSCRIPTEN_KEEPALIVE const char* page_output() { return g_output.data(); }
EMSCRIPTEN_KEEPALIVE int page_output_size() { return static_cast<int>(g_output.size()); }
EMSCRIPTEN_KEEPALIVE const char* page_error() { return g_error.data(); }
EMSCRIPTEN_KEEPALIVE int page_error_size() { return static_cast<int>(g_error.size()); }

}  // extern "C"
