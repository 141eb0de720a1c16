// Runs a command and prints its peak resident memory in KiB: peak_memory COMMAND [ARG...].
// The kernel counts a child's memory from before its exec too, so the launcher must be small:
// this one is, where a Python or shell parent would be counted instead of the command.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: peak_memory COMMAND [ARG...]\n", stderr);
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fputs("peak_memory: the command failed\n", stderr);
    return 1;
  }
  std::printf("%ld\n", usage.ru_maxrss);
  return 0;
}
