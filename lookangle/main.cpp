#include "lookangle/program.h"
#include "platform/system_console.h"

int main(int argc, char** argv) {
  geosync::SystemConsole console;
  return geosync::run_lookangle(console, argc, argv);
}
