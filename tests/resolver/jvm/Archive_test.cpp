/*
 * Packs small archives, unpacks them with unpackArchive and checks either the resulting tree or
 * the kind and text of the failure. The fixture runs its tests once for tar.gz and once for zip,
 * while cases that concern one format are added or tested separately. Three failures are kept
 * apart: UnsafeArchiveException for refused content, UnpackWriteException for a destination that
 * cannot be written, and ArchiveException for damaged input. The last tests cover choosing the
 * format and reading a single zip entry under a size bound.
 */
#include "resolver/jvm/Archive.hpp"
#include "resolver/jvm/JvmIndexModule.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "resolver/jvm/JvmErrors.hpp"
#include "resolver/jvm/JvmFixtures.hpp"

namespace resolver::jvm {
namespace {

using namespace testing;

// The parameter picks both the packing that writes the archive and, through format(), the format
// it is read with, so the two must stay in step.
class ArchiveTest : public ::testing::TestWithParam<Packing> {
 protected:
  // The file name is fixed per format, so a second call in the same test writes to the same path.
  fs::path archive(const std::vector<Entry>& entries) {
    fs::path file = tmp / (GetParam() == Packing::TarGz ? "a.tar.gz" : "a.zip");
    writeArchive(file, GetParam(), entries);
    return file;
  }
  ArchiveFormat format() const { return GetParam() == Packing::TarGz ? ArchiveFormat::Tar : ArchiveFormat::Zip; }
  // Creates the folder when missing, which lets tests remove "out" between cases and call this
  // again.
  fs::path destination() {
    fs::path d = tmp / "out";
    fs::create_directories(d);
    return d;
  }
  // Returns the refusal text, or "unpacked", which matches none of the expected reasons and so
  // fails the caller's checks. Other exception types pass through and fail the test.
  std::string refusal(const std::vector<Entry>& entries) {
    try {
      unpackArchive(archive(entries), format(), destination());
    } catch (const UnsafeArchiveException& e) {
      return *e.message();
    }
    return "unpacked";
  }
  TempDir tmp;
};

TEST_P(ArchiveTest, UnpacksFilesFoldersAndLinks) {
  fs::path out = destination();
  // Besides plain entries, this holds a "./" prefix that must vanish from the path, and a link in
  // jdk/legal, a folder without an entry of its own. The link resolves from its own folder:
  // jdk/legal/../release is jdk/release.
  unpackArchive(archive({Entry::dir("jdk/"), Entry::dir("jdk/bin/"), Entry::file("jdk/bin/java", "#!", 0755),
                         Entry::file("./jdk/release", "JAVA_VERSION=\"25\""),
                         Entry::symlink("jdk/legal/LICENSE", "../release"), Entry::file("jdk/empty", "")}),
                format(), out);
  EXPECT_EQ(readFile(out / "jdk/bin/java"), "#!");
  EXPECT_TRUE((fs::status(out / "jdk/bin/java").permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(readFile(out / "jdk/legal/LICENSE"), "JAVA_VERSION=\"25\"");
  // Reading the content through the link would also succeed on a copy; this shows that a link with
  // its original target was made.
  EXPECT_EQ(fs::read_symlink(out / "jdk/legal/LICENSE"), "../release");
  EXPECT_EQ(fs::file_size(out / "jdk/empty"), 0u);
}

TEST(TarArchiveTest, HardLinksInsideAreKept) {
  TempDir tmp;
  writeArchive(tmp / "a.tar.gz", Packing::TarGz,
               {Entry::file("jdk/bin/java", "#!", 0755), Entry::hardlink("jdk/bin/java2", "jdk/bin/java")});
  fs::create_directories(tmp / "out");
  unpackArchive(tmp / "a.tar.gz", ArchiveFormat::Tar, tmp / "out");
  EXPECT_EQ(readFile(tmp / "out/jdk/bin/java2"), "#!");
  // A count of 2 shows that both names share one file; equal content alone would also fit a copy.
  // The link target is given from the top of the archive, unlike that of a symbolic link.
  EXPECT_EQ(fs::hard_link_count(tmp / "out/jdk/bin/java"), 2u);
}

TEST_P(ArchiveTest, RefusesEntriesThatLeaveTheDestination) {
  struct Case {
    const char* what;
    std::vector<Entry> entries;
    const char* reason;
  };
  // In the last case each link looks harmless as text: jdk/here/../.. reduces to the destination
  // itself. Followed on disk, here is jdk, the first ".." is the destination and the second is its
  // parent, so links must be judged together.
  std::vector<Case> cases = {
      {"dot-dot entry", {Entry::file("jdk/../../evil", "x")}, "entry 'jdk/../../evil' lies outside"},
      {"leading dot-dot", {Entry::file("../evil", "x")}, "entry '../evil' lies outside"},
      {"absolute entry", {Entry::file("/tmp/evil", "x")}, "entry '/tmp/evil' lies outside"},
      {"link climbing out",
       {Entry::symlink("jdk/lib", "../../etc")},
       "link 'jdk/lib' points outside the destination (../../etc)"},
      {"absolute link", {Entry::symlink("jdk/lib", "/etc")}, "link 'jdk/lib' points outside the destination (/etc)"},
      {"links out together",
       {Entry::dir("jdk/"), Entry::symlink("jdk/here", "."), Entry::symlink("jdk/up", "here/../..")},
       "points outside the destination"},
  };
  // Hard links and named pipes are tried with tar alone.
  if (GetParam() == Packing::TarGz) {
    cases.push_back(
        {"hard link out", {Entry::hardlink("jdk/passwd", "../etc/passwd")}, "link 'jdk/passwd' points outside"});
    cases.push_back(
        {"named pipe", {Entry::fifo("jdk/pipe")}, "entry 'jdk/pipe' is neither a file, a folder nor a link"});
  }
  for (const Case& c : cases) {
    // Starts from an empty folder, so that what one case left behind cannot sway the next.
    fs::remove_all(tmp / "out");
    std::string message = refusal(c.entries);
    EXPECT_NE(message.find("Refusing to unpack "), std::string::npos) << c.what << ": " << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
  }
  EXPECT_FALSE(fs::exists(tmp.path().parent_path() / "evil"));
}

// What an archive unpacks to is bounded, in bytes and in entries: past
// either bound it is refused, naming the archive and the bound.
TEST_P(ArchiveTest, AnArchivePastTheBoundsIsRefused) {
  struct Case {
    const char* what;
    UnpackBounds bounds;
    std::string reason;
  };
  std::vector<Entry> entries = {Entry::dir("jdk/"), Entry::file("jdk/a", std::string(600, 'a')),
                                Entry::file("jdk/b", std::string(600, 'b')), Entry::file("jdk/c", "c")};
  // Each case trips one bound and leaves the other wide: the files hold 600 + 600 + 1 = 1201 bytes
  // against 1000, and there are 4 entries against 3, the folder included.
  for (const Case& c : {Case{"bytes", {1000, 100}, "it unpacks to more than 1000 bytes"},
                        Case{"entries", {1 << 20, 3}, "it holds more than 3 entries"}}) {
    fs::remove_all(tmp / "out");
    fs::path file = archive(entries);
    try {
      unpackArchive(file, format(), destination(), c.bounds);
      ADD_FAILURE() << c.what << ": unpacked";
    } catch (const UnsafeArchiveException& e) {
      EXPECT_EQ(*e.message(), "Refusing to unpack " + file.string() + ": " + c.reason) << c.what;
    }
  }
  fs::remove_all(tmp / "out");
  // Both bounds are inclusive: exactly 1201 bytes and 4 entries still pass.
  unpackArchive(archive(entries), format(), destination(), {1201, 4});  // just within both
  EXPECT_EQ(readFile(tmp / "out/jdk/c"), "c");
}

// By default a crafted archive of many small entries is stopped after some
// tens of thousands (a real JVM holds some hundreds to a few thousand): at
// 500 000, writing them and taking them away again took half a minute.
TEST_P(ArchiveTest, ByDefaultAnArchiveOfTooManyEntriesIsRefusedSoon) {
  std::vector<Entry> entries = {Entry::dir("jdk/")};
  // With the folder this makes 30001 entries, one past the default bound; the files are empty, so
  // the byte bound plays no part.
  for (int i = 0; i < 30000; ++i) entries.push_back(Entry::file("jdk/f" + std::to_string(i), ""));
  fs::path file = archive(entries);
  try {
    unpackArchive(file, format(), destination());
    ADD_FAILURE() << "unpacked";
  } catch (const UnsafeArchiveException& e) {
    EXPECT_EQ(*e.message(), "Refusing to unpack " + file.string() + ": it holds more than 30000 entries");
  }
}

// A folder that cannot take the content (here a file size limit, as a full
// disk would) fails with the system's reason, as no damage of the archive.
TEST_P(ArchiveTest, AFolderThatCannotBeWrittenGivesTheSystemsReason) {
  // The archive is written before the fork, while no size limit applies yet.
  fs::path file = archive({Entry::dir("jdk/"), Entry::file("jdk/lib", std::string(100000, 'x'))});
  fs::path out = destination();
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  // The limit holds for a whole process, and a lowered hard limit cannot be raised again without
  // privilege, so the unpacking runs in a child that reports its outcome through a pipe.
  pid_t child = fork();
  if (child == 0) {
    // By default this signal would kill the child at the limit; ignored, the write fails with an
    // error code that the code under test can report.
    signal(SIGXFSZ, SIG_IGN);
    // 4096 bytes are allowed and the file needs 100000, so the limit is hit partway through it.
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string outcome = "unpacked";
    try {
      unpackArchive(file, format(), out);
    } catch (const UnpackWriteException& e) {
      outcome = *e.message();
    } catch (const std::exception& e) {
      outcome = std::string("other failure: ") + e.what();
    }
    ssize_t ignored = write(pipeFds[1], outcome.data(), outcome.size());
    (void)ignored;
    // Leaves without running the destructors and exit handlers inherited from the parent;
    // otherwise the child would clean up tmp while the parent still uses it.
    _exit(0);
  }
  // The parent must close its own write end, or the read loop would never see the end of the pipe.
  close(pipeFds[1]);
  std::string outcome;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<size_t>(n));
  close(pipeFds[0]);
  // The exit status is not needed: a child that died early leaves the outcome empty, and both
  // expectations then fail.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(outcome.rfind("Cannot unpack " + file.string() + ": ", 0), 0u) << outcome;
  EXPECT_NE(outcome.find("(File too large)"), std::string::npos) << outcome;
}

TEST_P(ArchiveTest, DamagedArchivesFail) {
  std::string content(200000, 'x');
  // Overwrites the whole filler with a fixed sequence of varied bytes, so the archive is not one
  // long run of a single value and its content is the same in each run.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919) % 251);
  fs::path good = archive({Entry::file("jdk/lib/modules", content)});
  std::string bytes = readFile(good);

  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = bytes;
  // Inverts 64 bytes starting a third of the way in and keeps the length, so the damage must be
  // noticed from the data, not from an early end.
  for (size_t i = bytes.size() / 3; i < bytes.size() / 3 + 64; ++i) flipped[i] = static_cast<char>(~flipped[i]);
  // An empty file must fail as well, not count as an archive with no entries.
  for (const Case& c : {Case{"truncated", bytes.substr(0, bytes.size() / 2)},
                        {"corrupted", flipped},
                        {"not an archive", "hello"},
                        {"empty", ""}}) {
    fs::path bad = tmp / "bad";
    writeFile(bad, c.bytes);
    fs::remove_all(tmp / "out");
    EXPECT_THROW(unpackArchive(bad, format(), destination()), ArchiveException) << c.what;
  }
}

// The generated names become part of the test names, where GoogleTest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, ArchiveTest, ::testing::Values(Packing::TarGz, Packing::Zip),
                         [](const auto& info) { return info.param == Packing::TarGz ? "TarGz" : "Zip"; });

// A known ending in the URL wins over the second argument: jdk.tar.gz with "zip" is still a tar.
// The argument decides when the URL tells nothing, and with neither usable the call throws.
TEST(ArchiveFormatTest, KindComesFromTheUrlThenTheIndex) {
  EXPECT_EQ(archiveFormatOf("https://x/jdk.tar.gz", "zip"), ArchiveFormat::Tar);
  EXPECT_EQ(archiveFormatOf("https://x/jdk.tgz", ""), ArchiveFormat::Tar);
  EXPECT_EQ(archiveFormatOf("https://x/jdk.tar.xz", ""), ArchiveFormat::Tar);
  EXPECT_EQ(archiveFormatOf("https://x/jdk.zip", "tgz"), ArchiveFormat::Zip);
  EXPECT_EQ(archiveFormatOf("https://x/download?id=3", "tgz"), ArchiveFormat::Tar);
  EXPECT_EQ(archiveFormatOf("https://x/download?id=3", "zip"), ArchiveFormat::Zip);
  EXPECT_THROW(archiveFormatOf("https://x/jdk.deb", "ar"), ArchiveException);
  EXPECT_THROW(archiveFormatOf("https://x/jdk", ""), ArchiveException);
}

TEST(ZipEntryTest, ReadsOneMemberOfAJar) {
  TempDir tmp;
  fs::path jar = tmp / "index.jar";
  writeArchive(jar, Packing::Zip,
               {Entry::dir("META-INF/"), Entry::file("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"),
                Entry::file("coursier/jvm/indices/v1/linux-amd64.json", "{}")});
  EXPECT_EQ(readZipEntry(jar, "coursier/jvm/indices/v1/linux-amd64.json", 1024), "{}");
  // A missing entry gives nullopt, while a file that is no zip throws, so callers can tell the two
  // apart.
  EXPECT_EQ(readZipEntry(jar, "index.json", 1024), std::nullopt);
  writeFile(tmp / "not.jar", "not a zip");
  EXPECT_THROW(readZipEntry(tmp / "not.jar", "index.json", 1024), ArchiveException);
}

// An index jar whose index inflates past the bound (a few KB that inflate to
// 10 MB) fails before it is read, naming the jar, the entry and the bound.
TEST(ZipEntryTest, AnIndexThatInflatesPastTheBoundIsRefused) {
  TempDir tmp;
  fs::path jar = tmp / "bomb.jar";
  // 10 << 20 is 10485760 bytes, above the 8388608 that the message names; a run of blanks shrinks
  // to very little.
  writeArchive(jar, Packing::Zip, {Entry::file("index.json", std::string(10 << 20, ' '))});
  // Confirms that the jar itself is small, so the refusal cannot come from its size on disk.
  ASSERT_LT(fs::file_size(jar), 100u << 10);
  try {
    readJvmIndexJar(jar, "linux", "amd64");
    FAIL() << "expected a failure";
  } catch (const ArchiveException& e) {
    EXPECT_EQ(*e.message(), "index.json in " + jar.string() + " inflates to more than 8388608 bytes");
  }
  // The same entry reads in full when the bound equals its size, so the jar is intact and the
  // bound is inclusive.
  EXPECT_EQ(readZipEntry(jar, "index.json", 10 << 20)->size(), size_t{10} << 20);
}

}  // namespace
}  // namespace resolver::jvm
