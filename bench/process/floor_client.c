/* The floor of a warm daemon command: the least a client process can do.
 *
 *   floor_client <daemon folder> <lines file> [copy]
 *
 * reads the port from <daemon folder>/socketPort, connects to it on the
 * loopback address, writes the bytes of <lines file> (the Initialize line and
 * the RunCommand ask, as the launcher sends them) and reads until the
 * daemon's Response line. With "copy", every byte read is also copied raw to
 * standard output, as a relay with no decoding would do. Exits 0 when the
 * Response came, 1 otherwise. Plain C calls only, no allocation. */
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static char buffer[1 << 16];

static ssize_t readFile(const char* path, char* into, size_t size) {
  int fd = open(path, O_RDONLY);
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

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  int copy = argc > 3 && strcmp(argv[3], "copy") == 0;

  char portFile[4096];
  if (strlen(argv[1]) + sizeof "/socketPort" > sizeof portFile) return 2;
  strcpy(portFile, argv[1]);
  strcat(portFile, "/socketPort");
  char portText[32];
  ssize_t portLength = readFile(portFile, portText, sizeof portText - 1);
  if (portLength <= 0) return 1;
  portText[portLength] = 0;

  static char lines[1 << 23]; /* room for the Initialize line of a large environment */
  ssize_t linesLength = readFile(argv[2], lines, sizeof lines);
  if (linesLength <= 0) return 1;

  int fd = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons((unsigned short)atoi(portText));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) return 1;
  if (writeAll(fd, lines, (size_t)linesLength) != 0) return 1;

  /* `matched` counts the marker's bytes seen at the start of the current
   * line, or is -1 once the line cannot be the Response; the Response ends
   * with its line break. */
  static const char marker[] = "{\"$type\":\"Response\"";
  const long markerLength = (long)sizeof marker - 1;
  long matched = 0;
  int found = 0;
  for (ssize_t n; !found && (n = read(fd, buffer, sizeof buffer)) > 0;) {
    if (copy && writeAll(1, buffer, (size_t)n) != 0) return 1;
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
  close(fd);
  return found ? 0 : 1;
}
