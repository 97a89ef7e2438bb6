#include "orbit.h"
#include "system_console.h"

// Arguments, environment and standard input are never looked at.
int main() {
  geosync::SystemConsole console;
  const auto conventions = console.conventions();
  int error =
      console.write_output(geosync::to_platform_text(geosync::orbit_radius_line(), conventions));
  if (error == 0) {
    error = console.close_output();
  }
  if (error != 0) {
    console.write_error(geosync::to_platform_text(
        geosync::system_error_message("orbitradius", "write", error), conventions));
    return 1;
  }
  return 0;
}
