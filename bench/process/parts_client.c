/* A warm daemon command as the launcher's rules require it, and no more:
 * the floor client's exchange with the file steps that every warm command
 * has to do around it, in plain C calls, so that the launcher can be
 * measured against the least that its rules allow.
 *
 *   parts_client <lines file> [step,step,...|all|none]
 *
 * runs in the workspace (the current directory; out/ is its output folder)
 * and does, in this order, the steps named (all when none is given):
 *
 *   proxy        the two proxy settings probes (~/.m2/settings.xml and the
 *                shared configuration file), both absent
 *   aliases      the alias links out/zelk-workspace and out/zelk-home: read
 *                each, and make it again only when it points elsewhere
 *   classpath    the class-path cache file, with one stat per entry, then
 *                the java-home cache file and a stat of the home
 *   config       8 configuration lookups, each: .<key>, .config/<key>,
 *                build.zelk.yaml, build.zelk, whose header is read afresh
 *                and searched for the key
 *   sandbox      the daemon folder and its sandbox folder, made when missing
 *   log          opens out/zelk-launcher/log once and appends 12 records
 *                (UTC time, message) through that descriptor
 *   lock         takes the launcher lock (a PID lock: the holder's pid and
 *                start time, from /proc/self/stat, in a file created
 *                exclusively) before the discovery and releases it (read,
 *                compare, remove) after the connect
 *   fingerprint  processId and daemonLaunchFingerprint.json exist: reads the
 *                stored fingerprint and compares it with the current one
 *   probe        the daemon-lock probe: reads daemonLock, looks its process
 *                up (kill 0) and compares its start time (/proc/<pid>/stat)
 *   pid          reads processId and looks that process up
 *
 * and then, always, what floor_client does: reads socketPort, connects on the
 * loopback address, writes the bytes of <lines file> (the Initialize line
 * and the RunCommand ask) and reads until the daemon's Response line. The
 * log records are written at the points where the launcher writes them.
 * Exits 0 when the Response came, 1 when a step or the exchange failed,
 * 2 on a bad command line. No allocation. */
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "exchange.h"

enum {
  kProxy = 1 << 0,
  kAliases = 1 << 1,
  kClassPath = 1 << 2,
  kConfig = 1 << 3,
  kSandbox = 1 << 4,
  kLog = 1 << 5,
  kLock = 1 << 6,
  kFingerprint = 1 << 7,
  kProbe = 1 << 8,
  kPid = 1 << 9,
  kAll = (1 << 10) - 1,
};

static const struct {
  const char* name;
  int bit;
} stepNames[] = {{"proxy", kProxy},     {"aliases", kAliases}, {"classpath", kClassPath}, {"config", kConfig},
                 {"sandbox", kSandbox}, {"log", kLog},         {"lock", kLock},           {"fingerprint", kFingerprint},
                 {"probe", kProbe},     {"pid", kPid}};

static int steps;
static int logFd = -1;
static char cwd[4096], daemonDir[4200], pathBuffer[4400];

/* `pathBuffer` holds `a` + `b`. */
static const char* join(const char* a, const char* b) {
  snprintf(pathBuffer, sizeof pathBuffer, "%s%s", a, b);
  return pathBuffer;
}

/* Reads a small file whole as text; the length, or -1. */
static ssize_t readText(const char* path, char* into, size_t size) {
  ssize_t n = readFile(path, into, size - 1);
  into[n < 0 ? 0 : n] = 0;
  return n;
}

static int exists(const char* path) {
  struct stat s;
  return stat(path, &s) == 0;
}

/* One log record: the UTC time, a blank, the message and a line break. */
static void logRecord(const char* message, const char* value) {
  if (!(steps & kLog)) return;
  if (logFd < 0) {
    mkdir("out/zelk-launcher", 0777);
    logFd = open("out/zelk-launcher/log", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  }
  time_t now = time(NULL);
  struct tm utc;
  gmtime_r(&now, &utc);
  char record[8192];
  /* strftime would read the time zone files first, which UTC needs not */
  size_t length =
      (size_t)snprintf(record, sizeof record, "%04d-%02d-%02dT%02d:%02d:%02dZ %s%s\n", utc.tm_year + 1900,
                       utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, message, value ? value : "");
  if (length >= sizeof record) length = sizeof record - 1;
  writeAll(logFd, record, length);
}

static void proxyProbes(void) {
  const char* home = getenv("HOME");
  if (!home) return;
  char path[4400];
  snprintf(path, sizeof path, "%s/.m2/settings.xml", home);
  int fd = open(path, O_RDONLY);
  if (fd >= 0) close(fd);
  snprintf(path, sizeof path, "%s/.local/share/scalacli/secrets/config.json", home);
  fd = open(path, O_RDONLY);
  if (fd >= 0) close(fd);
}

static void aliasLink(const char* link, const char* target) {
  char current[4096];
  struct stat s;
  if (lstat(link, &s) == 0 && S_ISLNK(s.st_mode)) {
    ssize_t n = readlink(link, current, sizeof current - 1);
    if (n >= 0 && (current[n] = 0, strcmp(current, target) == 0)) return;
    unlink(link);
  }
  if (symlink(target, link) != 0) fprintf(stderr, "parts_client: cannot link %s\n", link);
}

static void aliases(void) {
  const char* home = getenv("HOME");
  aliasLink("out/zelk-workspace", cwd);
  if (home) aliasLink("out/zelk-home", home);
}

/* The next JSON string of `text` from `*at` on (no escapes expected), ended
 * in place; NULL when there is none. */
static char* nextString(char** at) {
  char* start = strchr(*at, '"');
  if (!start) return NULL;
  char* end = strchr(start + 1, '"');
  if (!end) return NULL;
  *end = 0;
  *at = end + 1;
  return start + 1;
}

static char javaHome[4096];

static int classPath(void) {
  static char text[1 << 20];
  if (readText("out/zelk-daemon/cache/zelk-daemon-classpath", text, sizeof text) <= 0) return -1;
  char* at = text;
  if (!nextString(&at)) return -1; /* the key */
  for (char* entry; (entry = nextString(&at));)
    if (!exists(entry)) return -1;
  if (readText("out/zelk-daemon/cache/java-home", text, sizeof text) <= 0) return -1;
  at = text;
  char* home = (nextString(&at), nextString(&at));
  if (!home || !exists(home)) return -1;
  snprintf(javaHome, sizeof javaHome, "%s", home);
  return 0;
}

/* Looks `key` up as the launcher does, the header of build.zelk read afresh:
 * 1 when a source has it, 0 when none does. */
static int configLookup(const char* key) {
  char path[4400];
  snprintf(path, sizeof path, ".%s", key);
  if (exists(path)) return 1;
  snprintf(path, sizeof path, ".config/%s", key);
  if (exists(path)) return 1;
  if (exists("build.zelk.yaml") || !exists("build.zelk")) return 1;
  static char header[1 << 16];
  if (readText("build.zelk", header, sizeof header) < 0) return 0;
  size_t keyLength = strlen(key);
  for (char* line = header; line && strncmp(line, "//|", 3) == 0;
       line = strchr(line, '\n'), line = line ? line + 1 : 0) {
    const char* at = line + 3;
    while (*at == ' ') ++at;
    if (strncmp(at, key, keyLength) == 0 && at[keyLength] == ':') return 1;
  }
  return 0;
}

static void configLookups(void) {
  static const char* const keys[] = {"zelk-repositories",
                                     "zelk-remote-cache-location",
                                     "zelk-remote-cache-salt",
                                     "zelk-remote-cache-filter",
                                     "zelk-opts",
                                     "zelk-jvm-opts",
                                     "zelk-jvm-version",
                                     "zelk-jvm-index-version"};
  for (size_t i = 0; i < sizeof keys / sizeof *keys; ++i) configLookup(keys[i]);
}

static void sandbox(void) {
  if (!exists("out/zelk-daemon/sandbox")) mkdir("out/zelk-daemon/sandbox", 0777);
  if (!exists("out/zelk-daemon")) mkdir("out/zelk-daemon", 0777);
}

/* A process's start time in ms since the epoch, as the PID lock files hold
 * it: the boot time plus field 22 of /proc/<pid>/stat; -1 when unknown. */
static long long startTimeOf(const char* pid) {
  char path[64], stat[4096];
  snprintf(path, sizeof path, "/proc/%s/stat", pid);
  if (readText(path, stat, sizeof stat) <= 0) return -1;
  char* at = strrchr(stat, ')');
  for (int field = 2; at && field < 22; ++field) at = strchr(at + 1, ' ');
  if (!at) return -1;
  long long ticks = atoll(at + 1);
  struct timespec real, boot;
  clock_gettime(CLOCK_REALTIME, &real);
  clock_gettime(CLOCK_BOOTTIME, &boot);
  long long bootSeconds = (long long)real.tv_sec - (long long)boot.tv_sec - (real.tv_nsec < boot.tv_nsec ? 1 : 0);
  return bootSeconds * 1000 + ticks * 1000 / sysconf(_SC_CLK_TCK);
}

/* Whether the PID lock file at `path` names a live process with its start time. */
static int pidLockHeld(const char* path) {
  char content[64];
  if (!exists(path) || readText(path, content, sizeof content) <= 0) return 0;
  char* colon = strchr(content, ':');
  if (!colon) return 0;
  *colon = 0;
  if (kill((pid_t)atoll(content), 0) != 0 && errno != EPERM) return 0;
  long long start = startTimeOf(content);
  return start < 0 || start == atoll(colon + 1);
}

static char lockContent[64];

static int takeLauncherLock(void) {
  snprintf(lockContent, sizeof lockContent, "%d:%lld", (int)getpid(), startTimeOf("self"));
  const char* path = join(daemonDir, "/launcherLock");
  if (pidLockHeld(path)) return -1;
  unlink(path);
  int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  int written = writeAll(fd, lockContent, strlen(lockContent));
  close(fd);
  return written;
}

static void releaseLauncherLock(void) {
  char content[64];
  const char* path = join(daemonDir, "/launcherLock");
  if (readText(path, content, sizeof content) > 0 && strcmp(content, lockContent) == 0) unlink(path);
}

/* The stored fingerprint against the current one (the fields that can
 * change between two warm commands of one workspace). */
static void fingerprint(void) {
  if (!exists(join(daemonDir, "/processId")) || !exists(join(daemonDir, "/daemonLaunchFingerprint.json"))) return;
  static char stored[1 << 16];
  if (readText(pathBuffer, stored, sizeof stored) <= 0) return;
  char current[8400];
  snprintf(current, sizeof current, "\"javaVersion\": \"%s\"", javaHome);
  if (javaHome[0] && !strstr(stored, current)) logRecord("Terminating old daemon due to config mismatch", NULL);
}

static int daemonPid(void) {
  char text[32];
  if (readText(join(daemonDir, "/processId"), text, sizeof text) <= 0) return -1;
  logRecord("Read PID: ", text);
  return kill((pid_t)atoll(text), 0) == 0 || errno == EPERM ? 0 : -1;
}

static int connectToDaemon(void) {
  char portText[32];
  logRecord("Reading server port: ", daemonDir);
  if (readText(join(daemonDir, "/socketPort"), portText, sizeof portText) <= 0) return -1;
  logRecord("Read server port", NULL);
  logRecord("Connecting: ", portText);
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_port = htons((unsigned short)atoi(portText));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) return -1;
  return fd;
}

static int parseSteps(const char* list) {
  if (strcmp(list, "all") == 0) return kAll;
  if (strcmp(list, "none") == 0) return 0;
  int bits = 0;
  for (const char* at = list; *at;) {
    size_t length = strcspn(at, ",");
    size_t i = 0;
    while (i < sizeof stepNames / sizeof *stepNames &&
           !(strlen(stepNames[i].name) == length && strncmp(stepNames[i].name, at, length) == 0))
      ++i;
    if (i == sizeof stepNames / sizeof *stepNames) return -1;
    bits |= stepNames[i].bit;
    at += length + (at[length] == ',');
  }
  return bits;
}

int main(int argc, char** argv) {
  if (argc < 2 || (steps = argc > 2 ? parseSteps(argv[2]) : kAll) == -1) return 2;
  static char lines[1 << 20];
  ssize_t linesLength = readFile(argv[1], lines, sizeof lines);
  if (linesLength <= 0 || !getcwd(cwd, sizeof cwd)) return 1;
  snprintf(daemonDir, sizeof daemonDir, "%s/out/zelk-daemon", cwd);

  if (steps & kProxy) proxyProbes();
  if (steps & kAliases) aliases();
  if ((steps & kClassPath) && classPath() != 0) return 1;
  if (steps & kConfig) configLookups();
  if (steps & kSandbox) sandbox();
  logRecord("launchOrConnectToServer: zelk.client.lock.Locks@782b201", NULL);
  logRecord("Acquiring the launcher lock: PidLock{@735d5c7d, path='", join(daemonDir, "/launcherLock'}"));
  if ((steps & kLock) && takeLauncherLock() != 0) return 1;
  if (steps & kFingerprint) fingerprint();
  logRecord("launchOrConnectToServer attempt", NULL);
  logRecord("Checking if the daemon lock is available: PidLock{@5d3a652d, path='", join(daemonDir, "/daemonLock'}"));
  if ((steps & kProbe) && !pidLockHeld(join(daemonDir, "/daemonLock"))) return 1;
  logRecord("The daemon lock is not available, there is already a server running.", NULL);
  logRecord("Trying to read the process ID of a running daemon from ", join(daemonDir, "/processId"));
  if ((steps & kPid) && daemonPid() != 0) return 1;
  int fd = connectToDaemon();
  if (fd < 0) return 1;
  if (steps & kLock) releaseLauncherLock();
  logRecord("runWithConnection (RPC): Launched(Some(Socket[addr=localhost/127.0.0.1,port=...]),OsProcess(...),...)",
            NULL);
  if (writeAll(fd, lines, (size_t)linesLength) != 0) return 1;
  int found = awaitResponse(fd, -1);
  close(fd);
  logRecord("runWithConnection exit code: 0", NULL);
  if (logFd >= 0) close(logFd);
  return found ? 0 : 1;
}
