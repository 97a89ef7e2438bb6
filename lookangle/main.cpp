/*
 * Builds the real system console and hands the run to run_lookangle, whose result becomes the exit
 * status.
 */
#include "lookangle/program.h"
#include "platform/system_console.h"

int main(int argc, char** argv) {
  lookangle::SystemConsole console;
  return lookangle::run_lookangle(console, argc, argv);
}
