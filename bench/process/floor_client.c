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
#include <sys/socket.h>
#include <unistd.h>

#include "exchange.h"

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

  int found = awaitResponse(fd, copy ? 1 : -1);
  close(fd);
  return found ? 0 : 1;
}
