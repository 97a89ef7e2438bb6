/*
 * Runs lookangle once over a local console; its result is the exit status.
 */
#include "lookangle/program.h"
#include "platform/local_console.h"

int main(int argc, char** argv) {
  lookangle::LocalConsole console;
  return lookangle::run_lookangle(console, argc, argv);
}
