/* The yardstick for one lookangle run: read three lines, print three lines. */
#include <stdio.h>

int main(void) {
  char line[30];
  for (int i = 0; i < 3; ++i) {
    if (fgets(line, sizeof line, stdin) == NULL) {
      break;
    }
  }
  fputs("Elevation =  36.55\xF8\n", stdout);
  fputs("Bearing (from south) =  37.19\xF8\n", stdout);
  fputs("Satellites 153.6\xF8W thru   3.6\xF8" "E are visible\n", stdout);
  return 0;
}
