/*
 * Measures in a forked child, because a process's peak resident size never falls again, and passes
 * the growth back through a pipe.
 */
#include "tests/support/memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

long PeakMemoryGrowthKb(const std::function<bool()>& work) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    const bool ok = work();
    getrusage(RUSAGE_SELF, &after);
    const long growth = after.ru_maxrss - before.ru_maxrss;
    _exit(ok && write(fds[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
  }
  // With the parent's write end still open, read would wait forever on a child that died without
  // writing.
  close(fds[1]);
  long growth = -1;
  if (pid < 0 || read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}
