// The floor for a JSON batch record: COUNT records of the fields dishpoint
// writes for a plain look, each number by std::to_chars (the shortest text
// that reads back the same), into a buffer written at the end. The numbers
// come from a fixed sequence: the site's with four decimals, as a batch
// gives them, the computed ones with all their digits. Usage: json_floor COUNT
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::uint64_t state = 0x9E3779B97F4A7C15u;

// A number in [0, 1), from xorshift64.
double next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<double>(state >> 11) * 0x1.0p-53;
}

void number(std::string& out, std::string_view key, double value) {
  out += key;
  char buffer[32];
  out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  const long count = std::atol(argv[1]);
  std::string out;
  for (long i = 0; i < count; ++i) {
    number(out, R"({"satellite":{"longitude":)",
           (static_cast<int>(next() * 360000) - 180000) / 1000.0);
    number(out, R"(},"observer":{"latitude":)",
           (static_cast<int>(next() * 1800000) - 900000) / 10000.0);
    number(out, ",\"longitude\":", (static_cast<int>(next() * 3600000) - 1800000) / 10000.0);
    number(out, ",\"height_m\":", 0);
    out += R"(},"time":"2026-12-24T12:00:00Z")";
    number(out, ",\"elevation\":", next() * 180 - 90);
    number(out, ",\"azimuth\":", next() * 360);
    number(out, ",\"azimuth_magnetic\":", next() * 360);
    number(out, ",\"declination\":", next() * 40 - 20);
    out += R"(,"declination_source":"WMM2025","compass":"ok")";
    number(out, ",\"skew\":", next() * 180 - 90);
    number(out, ",\"range_km\":", 35786 + next() * 6000);
    number(out, ",\"delay_ms\":", 119 + next() * 20);
    out += ",\"visible\":true";
    number(out, ",\"mask\":", 0);
    number(out, ",\"arc\":{\"west\":", next() * 360 - 180);
    number(out, ",\"east\":", next() * 360 - 180);
    out += ",\"whole\":false},\"beamwidth\":null}\n";
  }
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() ? 0 : 1;
}
