/* The most memory a command held: runs it, its standard output and error
   on /dev/null (its input as given), and prints its maximum resident set
   size in bytes. */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fputs("usage: maxrss COMMAND [ARGUMENT...]\n", stderr);
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (child < 0 || wait4(child, &status, 0, &usage) != child) {
    perror("maxrss");
    return 1;
  }
#ifdef __APPLE__
  const long long bytes = usage.ru_maxrss; /* bytes on macOS */
#else
  const long long bytes = (long long)usage.ru_maxrss * 1024; /* KiB on Linux and the BSDs */
#endif
  printf("%lld\n", bytes);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
