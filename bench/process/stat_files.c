/* The floor of checking a class path: one stat per file, in a process of its own.
 *
 *   stat_files <list file>
 *
 * stats each file of <list file> (one path a line) and exits 0 when all of
 * them exist, 1 otherwise. Plain C calls only. */
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char list[1 << 22];

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  size_t length = 0;
  for (ssize_t n; length < sizeof list - 1 && (n = read(fd, list + length, sizeof list - 1 - length)) > 0;)
    length += (size_t)n;
  close(fd);
  list[length] = 0;
  int missing = 0;
  for (char *line = list, *end; *line; line = end + 1) {
    end = strchr(line, '\n');
    if (!end) end = line + strlen(line);
    char saved = *end;
    *end = 0;
    struct stat status;
    if (*line && stat(line, &status) != 0) missing = 1;
    if (!saved) break;
  }
  return missing;
}
