/* The launcher's terminal native library: the window size of the terminal
 * attached to the process, through the window-size ioctl. */
#include <sys/ioctl.h>
#include <unistd.h>

/* Columns and rows of the terminal on `fd`; 0 on success, -1 when `fd` is no
 * terminal or the query fails. */
__attribute__((visibility("default"))) int jlinenative_window_size(int fd, int* columns, int* rows) {
  struct winsize ws;
  if (!isatty(fd) || ioctl(fd, TIOCGWINSZ, &ws) != 0) return -1;
  *columns = ws.ws_col;
  *rows = ws.ws_row;
  return 0;
}
