#include "common/io.h"
#include "orbitradius/orbit.h"
#include "platform/local_console.h"

// Arguments, environment and standard input are never looked at.
int main() {
  lookangle::LocalConsole console;
  lookangle::ProgramOutput output(console, "orbitradius");
  output.out(lookangle::orbit_radius_line());
  return output.finish(0);
}
