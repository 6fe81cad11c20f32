/* The peak memory of one command, free of its starter's.
 *
 *   peak_memory <report file> <command> [arguments...]
 *
 * runs the command with this process's environment and standard streams,
 * waits for it, writes its maximum resident set in KiB to <report file> and
 * exits with its exit code. A process started by one that shares its memory
 * until the exec (posix_spawn, vfork) inherits that process's peak as its own
 * starting peak: through this small program, the command's peak is its own
 * (or this program's, which is smaller than any launcher's). */
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  FILE* report = fopen(argv[1], "w");
  if (!report) return 2;
  fprintf(report, "%ld\n", usage.ru_maxrss);
  fclose(report);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
