/* The floor for the rejection path: COUNT answers of SIZE bytes, each copied
   into a 1 MiB buffer as lookangle assembles its own, written to standard
   output a full buffer at a time. Usage: answers COUNT SIZE */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 1 << 20, kMaxSize = 4096 };

static int put(const char* at, size_t size) {
  while (size > 0) {
    ssize_t wrote = write(1, at, size);
    if (wrote <= 0) {
      return 1;
    }
    at += wrote;
    size -= (size_t)wrote;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  long count = atol(argv[1]);
  size_t size = (size_t)atol(argv[2]);
  if (size == 0 || size > kMaxSize) {
    return 2;
  }
  static char answer[kMaxSize];
  memset(answer, 'x', size - 1);
  answer[size - 1] = '\n';
  char* buffer = malloc(kBlock + kMaxSize);
  if (buffer == NULL) {
    return 1;
  }
  size_t used = 0;
  for (long i = 0; i < count; ++i) {
    memcpy(buffer + used, answer, size);
    used += size;
    if (used >= kBlock) {
      if (put(buffer, used) != 0) {
        return 1;
      }
      used = 0;
    }
  }
  return put(buffer, used);
}
