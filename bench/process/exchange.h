/* What floor_client and parts_client share: reading a small file whole,
 * writing all bytes, and reading a daemon's answer until its Response line. */
#pragma once

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

static ssize_t readFile(const char* path, char* into, size_t size) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t total = 0;
  for (ssize_t n; (size_t)total < size && (n = read(fd, into + total, size - (size_t)total)) > 0;) total += n;
  close(fd);
  return total;
}

static int writeAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, bytes, length);
    if (n <= 0) return -1;
    bytes += n;
    length -= (size_t)n;
  }
  return 0;
}

/* Reads from `fd` until a line that starts with the Response marker has
 * ended, copying every byte read to `copyFd` unless it is -1; 1 when the
 * Response came. `matched` counts the marker's bytes seen at the start of
 * the current line, or is -1 once the line cannot be the Response. */
static int awaitResponse(int fd, int copyFd) {
  static char buffer[1 << 16];
  static const char marker[] = "{\"$type\":\"Response\"";
  const long markerLength = (long)sizeof marker - 1;
  long matched = 0;
  int found = 0;
  for (ssize_t n; !found && (n = read(fd, buffer, sizeof buffer)) > 0;) {
    if (copyFd >= 0 && writeAll(copyFd, buffer, (size_t)n) != 0) return 0;
    for (const char *at = buffer, *end = buffer + n; at < end && !found;) {
      if (matched < 0 || matched == markerLength) {
        const char* lineEnd = memchr(at, '\n', (size_t)(end - at));
        if (!lineEnd) break;
        found = matched == markerLength;
        matched = 0;
        at = lineEnd + 1;
      } else if (*at == marker[matched]) {
        ++matched;
        ++at;
      } else {
        matched = *at == '\n' ? 0 : -1;
        ++at;
      }
    }
  }
  return found;
}
