#include <unistd.h>

#include "orbit.h"
#include "sysio.h"

// Arguments, environment and standard input are never looked at.
int main() {
  if (const int error = geosync::write_standard_output(geosync::orbit_radius_line())) {
    static_cast<void>(geosync::write_all(
        STDERR_FILENO, geosync::system_error_message("orbitradius", "write", error)));
    return 1;
  }
  return 0;
}
