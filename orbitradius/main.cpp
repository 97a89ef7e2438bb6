#include "orbitradius/orbit.h"
#include "platform/system_console.h"

// Arguments, environment and standard input are never looked at.
int main() {
  geosync::SystemConsole console;
  const auto conventions = console.conventions();
  if (const int error = geosync::write_whole_output(
          console, geosync::to_platform_text(geosync::orbit_radius_line(), conventions))) {
    console.write_error(geosync::to_platform_text(
        geosync::system_error_message("orbitradius", "write", error), conventions));
    return 1;
  }
  return 0;
}
