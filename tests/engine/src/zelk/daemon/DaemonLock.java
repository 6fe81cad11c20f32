package zelk.daemon;

import java.io.IOException;
import java.io.RandomAccessFile;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.time.Instant;
import java.util.Optional;

/** The daemon's hold on daemonLock: a whole-file record lock, or a PID lock file. */
abstract class DaemonLock {
  abstract void acquire() throws Exception;
  abstract void release();

  static DaemonLock of(Path file, boolean useFileLocks) {
    return useFileLocks ? new OnFile(file) : new OnPid(file);
  }

  /** An exclusive fcntl lock over the whole file, held through an open channel. */
  static final class OnFile extends DaemonLock {
    private final Path file;
    private FileChannel channel;
    private FileLock lock;

    OnFile(Path file) { this.file = file; }

    @Override void acquire() throws IOException {
      channel = new RandomAccessFile(file.toFile(), "rw").getChannel();
      lock = channel.lock();
    }

    @Override void release() {
      try {
        if (lock != null) lock.release();
        if (channel != null) channel.close();
      } catch (IOException ignored) {
      }
    }
  }

  /** A file holding "<pid>:<start time in epoch ms>", taken by exclusive creation. */
  static final class OnPid extends DaemonLock {
    private final Path file;
    private final String content;

    OnPid(Path file) {
      this.file = file;
      ProcessHandle self = ProcessHandle.current();
      this.content = self.pid() + ":" + startMillis(self).orElseThrow();
    }

    static Optional<Long> startMillis(ProcessHandle p) {
      return p.info().startInstant().map(Instant::toEpochMilli);
    }

    private boolean heldByLiveProcess() {
      String text;
      try {
        text = Files.readString(file, StandardCharsets.UTF_8).trim();
      } catch (IOException e) {
        return false;
      }
      String[] parts = text.split(":");
      if (parts.length < 2) return false;
      long pid, start;
      try {
        pid = Long.parseLong(parts[0]);
        start = Long.parseLong(parts[1]);
      } catch (NumberFormatException e) {
        return false;
      }
      Optional<ProcessHandle> p = ProcessHandle.of(pid);
      if (p.isEmpty() || !p.get().isAlive()) return false;
      return startMillis(p.get()).map(s -> s == start).orElse(true);
    }

    @Override void acquire() throws Exception {
      while (true) {
        if (!heldByLiveProcess()) {
          try {
            Files.deleteIfExists(file);
          } catch (IOException ignored) {
          }
          try {
            Files.write(file, content.getBytes(StandardCharsets.UTF_8),
                StandardOpenOption.CREATE_NEW, StandardOpenOption.WRITE);
            return;
          } catch (FileAlreadyExistsException raced) {
            // another holder got there first; wait for it
          }
        }
        Thread.sleep(1);
      }
    }

    @Override void release() {
      try {
        if (Files.exists(file) && Files.readString(file, StandardCharsets.UTF_8).trim().equals(content))
          Files.delete(file);
      } catch (IOException ignored) {
      }
    }
  }
}
