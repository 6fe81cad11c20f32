/*
 * Runs the file cache against a local HTTP server and checks the result, the files left on disk
 * and the number of requests the server saw. A test sets up URLs with publish() or route(), builds
 * a cache with cache() and calls file(), which gives either a path or an ArtifactError. A route()
 * on a published path takes the place of the published file, which is how bad bodies, headers and
 * statuses are served. Tests that change settings do so before they build the cache that is to use
 * them, while withPolicies() varies the policy of an existing one.
 */
#include "resolver/FileCache.hpp"

#include <gmock/gmock.h>

#include <cstdio>

#include "resolver/CachePath.hpp"
#include "resolver/Checksum.hpp"
#include "resolver/FileCacheFixture.hpp"

namespace resolver {
namespace {

using ::testing::ElementsAre;
using testing::FileCacheTest;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// What `command` writes to its standard output.
std::string outputOf(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  // A null pipe from a failed popen skips both the loop and pclose, so the result is then empty.
  // Appending by count keeps zero bytes, which binary output such as gzip's contains.
  for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pipe) pclose(pipe);
  return out;
}

TEST_F(FileCacheTest, DownloadsOnceIntoTheSharedLayoutAndVerifiesTheChecksum) {
  std::string url = publish("org/x/a/1.0/a-1.0.jar", "jar bytes");
  auto c = cache();
  FileResult first = c.file(remote(url));
  // The text after << is evaluated only when the check fails, which is when the result holds an
  // error, so error() is not called on a path.
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(first)) << error(first).message;
  EXPECT_EQ(path(first), localFile(settings.location, url));
  EXPECT_EQ(read(path(first)), "jar bytes");
  // The checksum file is cached too, and the file's digest memoised; no
  // lock, part or length file stays.
  EXPECT_THAT(leftovers(path(first)), ElementsAre(".a-1.0.jar.checked", ".a-1.0.jar.sha1.checked",
                                                  ".a-1.0.jar__sha1.computed", "a-1.0.jar", "a-1.0.jar.sha1"));
  // The memo stores the digest as raw bytes, not as hex text like the .sha1 file, so it goes
  // through hexOf before the comparison.
  EXPECT_EQ(hexOf(read(auxiliaryFile(path(first), "sha1.computed"))), zelk::test::sha1Hex("jar bytes"));
  EXPECT_EQ(server.hits("/org/x/a/1.0/a-1.0.jar"), 1);
  EXPECT_EQ(server.hits("/org/x/a/1.0/a-1.0.jar.sha1"), 1);

  // The second lookup must be answered from disk alone: the total stays at 2, one request for the
  // jar and one for its .sha1.
  FileResult again = c.file(remote(url));
  EXPECT_EQ(path(again), path(first));
  EXPECT_EQ(server.totalHits(), 2);
}

TEST_F(FileCacheTest, AChecksumMismatchIsRetriedAndNeverLeavesABadFile) {
  std::string url = publish("g/a/1/a-1.jar", "good");
  int served = 0;
  // The first request gets bytes that do not match the published checksum of "good" and the second
  // gets the right ones, so served ends at 2 when exactly one retry was made.
  server.route("/g/a/1/a-1.jar", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(++served == 1 ? "corrupted" : "good", "application/octet-stream");
  });
  auto c = cache();
  FileResult recovered = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(recovered)) << error(recovered).message;
  EXPECT_EQ(read(path(recovered)), "good");
  EXPECT_EQ(served, 2);

  std::string bad = publish("g/b/1/b-1.jar", "bytes");
  // Forty zeros have the length of a SHA-1 in hex but do not match the file, so every attempt
  // fails. The hit count then equals settings.attempts, and the empty leftovers show that neither
  // the jar nor its checksum file was kept.
  server.route("/g/b/1/b-1.jar.sha1", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(40, '0'), "text/plain");
  });
  FileResult failed = c.file(remote(bad));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(failed));
  EXPECT_EQ(error(failed).kind, ArtifactError::Kind::WrongChecksum);
  EXPECT_THAT(error(failed).message, HasSubstr("wrong checksum: " + localFile(settings.location, bad).string()));
  EXPECT_THAT(error(failed).message, HasSubstr("got " + zelk::test::sha1Hex("bytes")));
  EXPECT_EQ(server.hits("/g/b/1/b-1.jar"), settings.attempts);
  EXPECT_THAT(leftovers(localFile(settings.location, bad)), ElementsAre());
}

// A cache hit is checked against the checksum recorded beside the file, by
// way of the file's memoised digest; a file or record changed since the memo
// is compared afresh.
TEST_F(FileCacheTest, ACachedFileDamagedOnDiskIsAMiss) {
  std::string url = publish("d/a/1/a-1.jar", "intact");
  auto c = cache();
  fs::path cached = path(c.file(remote(url)));
  fs::path memo = auxiliaryFile(cached, "sha1.computed");
  // Writes the file and dates it one second ahead, so it counts as newer than the memo even when
  // the test runs faster than the file system's clock ticks.
  auto later = [](const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    fs::last_write_time(file, fs::file_time_type::clock::now() + std::chrono::seconds(1));
  };
  later(cached, "damaged");
  EXPECT_EQ(read(path(c.file(remote(url)))), "intact");
  // Two hits are the first download and the one that replaced the damaged copy.
  EXPECT_EQ(server.hits("/d/a/1/a-1.jar"), 2);

  // Offline, the damaged copy is dropped and reported missing.
  later(cached, "damaged");
  FileResult offline = c.withPolicies({{CachePolicy::LocalOnly}}).file(remote(url));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(offline));
  EXPECT_THAT(error(offline).message, HasSubstr("not in the cache: " + url));
  EXPECT_FALSE(fs::exists(cached));

  // A checksum file changed since: the file no longer matches it, and both are fetched again.
  EXPECT_EQ(read(path(c.file(remote(url)))), "intact");
  // Here the jar is intact and the record is wrong. The cache cannot tell which of the two is at
  // fault, so it fetches both, and the record names "intact" again.
  later(cached.string() + ".sha1", zelk::test::sha1Hex("other"));
  EXPECT_EQ(read(path(c.file(remote(url)))), "intact");
  EXPECT_EQ(read(cached.string() + ".sha1"), zelk::test::sha1Hex("intact"));

  // A file cached without a memo (by another resolver, say) gets one on its first hit.
  fs::remove(memo);
  // The total is taken after the memo is removed, so the equal count below shows that the new memo
  // was computed from the file on disk, without a request even for the checksum.
  int hits = server.totalHits();
  EXPECT_EQ(path(c.file(remote(url))), cached);
  EXPECT_EQ(hexOf(read(memo)), zelk::test::sha1Hex("intact"));
  EXPECT_EQ(server.totalHits(), hits);
}

// The memo is compared with the record on every hit: a record replaced by
// one with an older time, or a memo that names another digest, has the file
// hashed again, and a file that does not match is fetched anew.
TEST_F(FileCacheTest, EveryHitComparesTheMemoWithTheRecord) {
  std::string url = publish("m/a/1/a-1.jar", "intact");
  auto c = cache();
  fs::path cached = path(c.file(remote(url)));
  fs::path memo = auxiliaryFile(cached, "sha1.computed");
  auto rewrite = [](const fs::path& file, const std::string& content, fs::file_time_type when) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
    fs::last_write_time(file, when);
  };
  // An hour before the cached file's own time, so a check that looked only for newer files would
  // miss the replaced record.
  fs::file_time_type old = fs::last_write_time(cached) - std::chrono::hours(1);

  rewrite(cached.string() + ".sha1", zelk::test::sha1Hex("other"), old);
  EXPECT_EQ(read(path(c.file(remote(url)))), "intact");
  EXPECT_EQ(server.hits("/m/a/1/a-1.jar"), 2);
  EXPECT_EQ(read(cached.string() + ".sha1"), zelk::test::sha1Hex("intact"));

  // Damage that kept the file's time, under a memo that vouches for it: the
  // memo disagrees with the record, so the file is hashed and found out.
  fs::file_time_type kept = fs::last_write_time(cached);
  rewrite(cached, "damage", kept);
  // The memo is dated after the file and holds the digest of "damage", so file and memo agree with
  // each other. Only the record, still the digest of "intact", gives the damage away.
  rewrite(memo, *bytesOfHex(zelk::test::sha1Hex("damage")), kept + std::chrono::seconds(1));
  EXPECT_EQ(read(path(c.file(remote(url)))), "intact");
  EXPECT_EQ(server.hits("/m/a/1/a-1.jar"), 3);
  EXPECT_EQ(hexOf(read(memo)), zelk::test::sha1Hex("intact"));

  // A wrong memo over an intact file is mended without a download.
  rewrite(memo, *bytesOfHex(zelk::test::sha1Hex("other")), fs::last_write_time(cached) + std::chrono::seconds(1));
  // The memo names "other" while file and record both say "intact". Hashing the file settles it in
  // the record's favour, so the hits stay at 3 and only the memo is rewritten.
  EXPECT_EQ(path(c.file(remote(url))), cached);
  EXPECT_EQ(server.hits("/m/a/1/a-1.jar"), 3);
  EXPECT_EQ(hexOf(read(memo)), zelk::test::sha1Hex("intact"));
}

// A checksum file written as a number, without the digest's leading zeros,
// matches: the first download is kept.
TEST_F(FileCacheTest, AChecksumWithoutItsLeadingZerosMatches) {
  std::string content = "lead-147";  // SHA-1 00f21ff9...
  // Guards the choice of content: with a digest that did not start with two zeros, the route below
  // would cut off digits that matter and the test would check something else.
  ASSERT_EQ(zelk::test::sha1Hex(content).substr(0, 2), "00");
  std::string url = publish("z/a/1/a-1.jar", content);
  server.route("/z/a/1/a-1.jar.sha1", [&](const httplib::Request&, httplib::Response& res) {
    // Sends 38 of the 40 digits, beginning f21ff9, and a newline. The comparison must therefore
    // put the zeros back and ignore the trailing white space.
    res.set_content(zelk::test::sha1Hex(content).substr(2) + "\n", "text/plain");
  });
  auto c = cache();
  FileResult r = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<fs::path>(r)) << error(r).message;
  EXPECT_EQ(server.hits("/z/a/1/a-1.jar"), 1);
  // The hit compares the file with the shortened record again, so the padding has to work there
  // too, or the jar would be downloaded a second time.
  EXPECT_EQ(path(c.file(remote(url))), path(r));
  EXPECT_EQ(server.hits("/z/a/1/a-1.jar"), 1);
}

// A server that compresses a file on its own (Content-Encoding: gzip) sends
// the file: it is decoded, matches its checksum and is kept as it is.
TEST_F(FileCacheTest, ABodySentWithGzipEncodingIsDecoded) {
  std::string content(5000, 'z');
  std::string url = publish("gz/a.jar", content);
  // gzip's output for it (written by Python's gzip.compress, mtime 0).
  const std::string encoded(
      "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xed\xc1\x31\x01\x00\x00\x00\xc2\xa0\xde\x4b\x6f\x0a\x3f\xa0\x00"
      "\x00\x00\x00\x80\xb7\x01\x2a\x91\x9d\xe8\x88\x13\x00\x00",
      40);
  // Set on the server's thread and read on the test's, hence atomic.
  std::atomic<bool> askedForEncoding{false};
  server.route("/gz/a.jar", [&](const httplib::Request& req, httplib::Response& res) {
    askedForEncoding = req.has_header("Accept-Encoding");
    res.set_header("Content-Encoding", "gzip");
    res.set_content(encoded, "application/java-archive");
  });
  FileResult r = cache().file(remote(url));
  ASSERT_TRUE(std::holds_alternative<fs::path>(r)) << error(r).message;
  // The 40 bytes sent become 5000, a growth of 125 times, and the file is still accepted. The
  // limit of 100 times in the next test is thus not a bare ratio that holds for small bodies as
  // well.
  EXPECT_EQ(read(path(r)), content);
  EXPECT_EQ(server.hits("/gz/a.jar"), 1);
  EXPECT_FALSE(askedForEncoding);  // the request itself is unchanged
}

// A gzip-encoded body that decodes to far more than a file compresses from
// (64 MiB of zeros in 64 KB) is stopped early and nothing is kept: it would
// have cost the disk and the memory a thousand times what was sent.
TEST_F(FileCacheTest, AGzipEncodedBodyThatInflatesWithoutMeasureIsStopped) {
  // The braces send both outputs through one gzip. The doubled backslashes reach the shell's
  // printf as octal escapes, so the decoded body starts with the ZIP signature, as a jar does,
  // followed by 67108864 zero bytes.
  std::string encoded = outputOf("{ printf 'PK\\003\\004'; head -c 67108864 /dev/zero; } | gzip -c");
  // Below 100000 bytes, the 64 MiB body grows more than 671 times, far past the limit of 100 that
  // the error message names.
  ASSERT_LT(encoded.size(), 100000u);
  server.route("/gz/bomb.jar", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(encoded, "application/java-archive");
  });
  Artifact artifact = remote(server.url() + "/gz/bomb.jar");
  FileResult r = cache().file(artifact);
  ASSERT_FALSE(std::holds_alternative<fs::path>(r));
  EXPECT_THAT(error(r).message, HasSubstr("the body, sent with Content-Encoding: gzip, decodes to more than 100 "
                                          "times its size"));
  EXPECT_FALSE(fs::exists(cache().localPath(artifact)));
  EXPECT_EQ(server.hits("/gz/bomb.jar"), 1);  // not tried again
}

// The digest comes with the jar's own response, so no request for /h/a.jar.sha1 is made. It is
// written to an auxiliary file as hex text, which leaves a record on disk although no checksum
// file was fetched.
TEST_F(FileCacheTest, AHeaderChecksumIsUsedAndKept) {
  std::string url = server.url() + "/h/a.jar";
  server.route("/h/a.jar", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("X-Checksum-SHA1", zelk::test::sha1Hex("payload"));
    res.set_content("payload", "application/octet-stream");
  });
  auto c = cache();
  FileResult r = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r)) << error(r).message;
  EXPECT_EQ(server.hits("/h/a.jar.sha1"), 0);
  EXPECT_EQ(read(auxiliaryFile(path(r), "sha1")), zelk::test::sha1Hex("payload"));
}

TEST_F(FileCacheTest, WithoutAChecksumTheFileIsAccepted) {
  server.serveDirectory(tmp / "repo", false);
  std::string url = publish("n/a.jar", "unsigned");
  auto c = cache();
  // A checksum that cannot be found does not block the download here, unlike one that is found and
  // does not match.
  FileResult r = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r));
  EXPECT_EQ(read(path(r)), "unsigned");
}

TEST_F(FileCacheTest, TransientFailuresAreRetriedAndPermanentOnesReported) {
  std::string url = publish("t/a.jar", "finally");
  int calls = 0;
  server.route("/t/a.jar", [&](const httplib::Request&, httplib::Response& res) {
    // Calls 1 and 2 fail with status 500 and call 3 succeeds, so settings.attempts has to be at
    // least 3 for this to pass.
    if (++calls < 3) {
      res.status = 500;
      return;
    }
    res.set_content("finally", "application/octet-stream");
  });
  auto c = cache();
  FileResult r = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r)) << error(r).message;
  EXPECT_EQ(calls, 3);

  // One row for each status: the expected kind, the start of the message, to which the URL is
  // appended, and the number of requests. The 4xx answers are final after one request, while 503
  // uses up all the attempts.
  struct Case {
    int status;
    ArtifactError::Kind kind;
    std::string message;
    int attempts;
  } cases[] = {
      {404, ArtifactError::Kind::NotFound, "not found: ", 1},
      {403, ArtifactError::Kind::Forbidden, "forbidden: ", 1},
      {401, ArtifactError::Kind::Unauthorized, "unauthorized: ", 1},
      {503, ArtifactError::Kind::Download, "download error: HTTP status 503 while downloading ", settings.attempts},
  };
  for (const auto& k : cases) {
    std::string route = "/status/" + std::to_string(k.status) + ".jar";
    server.route(route, [&](const httplib::Request&, httplib::Response& res) { res.status = k.status; });
    FileResult failed = c.file(remote(server.url() + route));
    ASSERT_TRUE(std::holds_alternative<ArtifactError>(failed)) << k.status;
    EXPECT_EQ(error(failed).kind, k.kind);
    EXPECT_EQ(error(failed).message, k.message + server.url() + route);
    EXPECT_EQ(server.hits(route), k.attempts) << k.status;
    // Not even the 404 leaves a file behind: an absence is remembered for a changing file or when
    // rememberAbsence is set, and neither is the case here.
    EXPECT_THAT(leftovers(localFile(settings.location, server.url() + route)), ElementsAre());
  }
}

TEST_F(FileCacheTest, ATruncatedBodyIsRetriedAndNeverKept) {
  std::string whole(100000, 'x');
  std::string url = publish("cut/a.jar", whole);
  std::atomic<int> calls{0};
  std::atomic<bool> alwaysCut{false};
  server.route("/cut/a.jar", [&](const httplib::Request&, httplib::Response& res) {
    // Decided once for each request and copied into the provider, which runs after this handler
    // has returned. The first request is cut, later ones are whole until alwaysCut is set.
    bool cut = ++calls == 1 || alwaysCut;
    res.set_content_provider(whole.size(), "application/octet-stream",
                             [&whole, cut](size_t offset, size_t, httplib::DataSink& sink) {
                               // The provider is called again with a higher offset until the body
                               // is complete. A cut response sends bytes up to 50000, then returns
                               // false at that offset, so the client gets half of the 100000 bytes
                               // announced.
                               if (cut && offset >= whole.size() / 2) return false;  // drop the connection
                               size_t n = cut ? whole.size() / 2 - offset : whole.size() - offset;
                               sink.write(whole.data() + offset, n);
                               return true;
                             });
  });
  auto c = cache();
  FileResult r = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r)) << error(r).message;
  EXPECT_EQ(read(path(r)), whole);
  EXPECT_EQ(calls, 2);

  alwaysCut = true;
  std::string other = server.url() + "/cut/a.jar";
  settings.policies = {{CachePolicy::ForceDownload}};
  auto forcing = cache();
  // Removes the good copy, so that the check for the file below speaks only of the failed
  // download.
  std::filesystem::remove(path(r));
  FileResult failed = forcing.file(remote(other));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(failed));
  EXPECT_THAT(error(failed).message, HasSubstr("download error: "));
  EXPECT_THAT(error(failed).message, HasSubstr(other));
  EXPECT_FALSE(std::filesystem::exists(localFile(settings.location, other)));
  // What came is kept out of place, for a later download to go on from.
  EXPECT_EQ(std::filesystem::file_size(hiddenSibling(localFile(settings.location, other), ".part")), whole.size() / 2);
}

// The server accepts connections and closes them, so accepted() counts the attempts. No body ever
// arrives, so unlike the truncated download this one leaves no part file either.
TEST_F(FileCacheTest, AResetConnectionIsAClearError) {
  zelk::test::ClosingServer closing;
  std::string url = closing.url() + "/r/a.jar";
  auto c = cache();
  FileResult r = c.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(r));
  EXPECT_THAT(error(r).message, HasSubstr("download error: "));
  EXPECT_THAT(error(r).message, HasSubstr("while downloading " + url));
  EXPECT_EQ(closing.accepted(), settings.attempts);
  EXPECT_THAT(leftovers(localFile(settings.location, url)), ElementsAre());
}

// Both the jar and its checksum are redirected, yet the local path is derived from the URL that
// was asked for. A later lookup of the old URL thus finds the file without following the redirect
// again.
TEST_F(FileCacheTest, FollowsRedirectsAndStoresUnderTheOriginalUrl) {
  std::string target = publish("real/a.jar", "moved");
  server.route("/old/a.jar", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target); });
  server.route("/old/a.jar.sha1",
               [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(target + ".sha1"); });
  // Redirects to itself, so only the limit of 20 redirections ends the request. The error names
  // the URL first asked for.
  server.route("/loop", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  auto c = cache();
  FileResult r = c.file(remote(server.url() + "/old/a.jar"));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r)) << error(r).message;
  EXPECT_EQ(path(r), localFile(settings.location, server.url() + "/old/a.jar"));
  EXPECT_EQ(read(path(r)), "moved");

  FileResult looping = c.file(Artifact{server.url() + "/loop", false, std::nullopt, false});
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(looping));
  EXPECT_EQ(error(looping).message, "Too many redirections for " + server.url() + "/loop (more than 20 redirections)");
}

TEST_F(FileCacheTest, OfflineModeServesOnlyTheCache) {
  std::string url = publish("off/a.jar", "cached");
  auto online = cache();
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(online.file(remote(url))));
  std::string missing = publish("off/b.jar", "never fetched");
  settings.policies = {{CachePolicy::LocalOnly}};
  auto offline = cache();
  // Taken after the online download, so the equal total at the end shows that the offline cache
  // sent nothing, neither for the file it had nor for the one it lacked.
  int before = server.totalHits();
  EXPECT_EQ(read(path(offline.file(remote(url)))), "cached");
  FileResult r = offline.file(remote(missing));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(r));
  EXPECT_TRUE(error(r).notFound());
  // notFound() also holds when a server answers 404; cacheOnly tells the caller that only the
  // cache was consulted.
  EXPECT_TRUE(error(r).cacheOnly);
  EXPECT_EQ(error(r).message, "not in the cache: " + missing + " (" + localFile(settings.location, missing).string() +
                                  "); the cache mode is offline (COURSIER_MODE), so it is not downloaded");
  EXPECT_EQ(server.totalHits(), before);
}

// The second argument of remote() marks the file as changing. Within the hour the cache answers
// "v1" without a request, although the server already holds "v2".
TEST_F(FileCacheTest, ChangingFilesAreCheckedOnceTheirTimeToLiveEnds) {
  std::string url = publish("snap/maven-metadata.xml", "v1");
  settings.ttl = std::chrono::hours(1);
  auto c = cache();
  ASSERT_EQ(read(path(c.file(remote(url, true)))), "v1");
  tmp.file("repo/snap/maven-metadata.xml", "v2");
  EXPECT_EQ(read(path(c.file(remote(url, true)))), "v1");  // still fresh
  EXPECT_EQ(server.hits("/snap/maven-metadata.xml"), 1);

  // A time to live of zero makes each cached copy due for a check at once, so the test need not
  // wait.
  settings.ttl = std::chrono::seconds(0);
  auto expired = cache();
  // The server gives no Last-Modified, so the check must download again.
  EXPECT_EQ(read(path(expired.file(remote(url, true)))), "v2");
  // With a Last-Modified no newer than the cached copy, the check only touches its marker.
  server.route("/snap/maven-metadata.xml", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Last-Modified", "Tue, 01 Jan 2019 00:00:00 GMT");
    res.set_content("v3", "application/xml");
  });
  EXPECT_EQ(read(path(expired.file(remote(url, true)))), "v2");
  auto log = server.requestLog();
  // The last request is a HEAD: the 2019 date is older than the cached copy, so no GET followed
  // and "v3" was never fetched.
  EXPECT_EQ(log.back(), "HEAD /snap/maven-metadata.xml");
  // A file that does not change is never checked.
  std::string fixed = publish("rel/a.jar", "r1");
  // The time to live is still zero here, but it does not apply to a file that is not marked as
  // changing, so "r1" stays.
  ASSERT_EQ(read(path(expired.file(remote(fixed)))), "r1");
  tmp.file("repo/rel/a.jar", "r2");
  EXPECT_EQ(read(path(expired.file(remote(fixed)))), "r1");
}

TEST_F(FileCacheTest, AMissingChangingFileIsRememberedForItsTimeToLive) {
  std::string url = server.url() + "/gone/maven-metadata.xml";
  auto c = cache();
  EXPECT_TRUE(error(c.file(remote(url, true))).notFound());
  EXPECT_TRUE(error(c.file(remote(url, true))).notFound());
  // Two lookups make one request: the second is answered from the .error marker that the first
  // left beside the file's place.
  EXPECT_EQ(server.hits("/gone/maven-metadata.xml"), 1);
  EXPECT_TRUE(std::filesystem::exists(hiddenSibling(localFile(settings.location, url), ".error")));
}

// A file found missing stays missing (for good, or a changing one for its
// time to live) until "update" or "force" asks the server again.
TEST_F(FileCacheTest, ARememberedAbsenceSaysSoAndUpdateOrForceChecksAgain) {
  struct Case {
    std::string name;
    bool changing;
    CachePolicy policy;
  } cases[] = {{"update", false, CachePolicy::Update},
               {"force", false, CachePolicy::ForceDownload},
               {"update-changing", true, CachePolicy::UpdateChanging},
               {"update-of-changing", true, CachePolicy::Update}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Each case has its own path, so hit counts and markers of one case cannot affect another.
    std::string file = "/gone/" + k.name + "/a.jar", url = server.url() + file;
    Artifact artifact = remote(url, k.changing);
    // Without this the cases that are not changing would leave no marker to be remembered.
    artifact.rememberAbsence = true;
    auto c = cache();
    ASSERT_TRUE(error(c.file(artifact)).notFound());
    // The file appears on the server only after the miss, so the next lookup's "not found" can
    // come only from the marker, as the single hit confirms. substr(1) drops the leading slash
    // because publish() takes a relative path.
    publish(file.substr(1), "back");
    fs::path marker = hiddenSibling(localFile(settings.location, url), ".error");
    FileResult remembered = c.file(artifact);
    ASSERT_TRUE(std::holds_alternative<ArtifactError>(remembered));
    EXPECT_TRUE(error(remembered).notFound());
    EXPECT_EQ(error(remembered).message, "not found: " + url + " (found missing earlier, as " + marker.string() +
                                             " records; COURSIER_MODE=update checks again)");
    EXPECT_EQ(server.hits(file), 1);

    FileResult found = c.withPolicies({{k.policy}}).file(artifact);
    ASSERT_TRUE(std::holds_alternative<fs::path>(found)) << error(found).message;
    EXPECT_EQ(read(path(found)), "back");
    // The download must clear the marker, so that no stale record of absence stays beside a file
    // that is now there.
    EXPECT_FALSE(fs::exists(marker));
  }
}

// The path returned is the local file itself, not a copy. The cache directory is never created,
// neither for the file that exists nor for the missing one.
TEST_F(FileCacheTest, FileUrlsAreReadInPlace) {
  auto local = tmp.file("local-repo/a.jar", "here");
  auto c = cache();
  EXPECT_EQ(path(c.file(remote("file:" + local.string()))), local);
  EXPECT_TRUE(error(c.file(remote("file:" + (tmp / "local-repo/none.jar").string()))).notFound());
  EXPECT_FALSE(std::filesystem::exists(settings.location));
}

TEST_F(FileCacheTest, AUrlWithAnotherProtocolNeverServesAFileOutsideTheCache) {
  auto outside = tmp.file("home/u/.bashrc", "secrets");
  auto c = cache();
  // The first URL has nothing before its colon and the second has a directory path there. Both
  // point at a file that exists, so the error is about the protocol and not about a missing file.
  for (const std::string& url : {":" + outside.string(), outside.parent_path().string() + ":/.bashrc"}) {
    FileResult r = c.file(remote(url));
    ASSERT_TRUE(std::holds_alternative<ArtifactError>(r)) << url << " served " << path(r);
    EXPECT_EQ(error(r).message, "URL " + url + " has no protocol the cache knows (http, https, file)");
  }
}

// Each file holds its own index as its content, so a result in the wrong place shows as a wrong
// number. The missing file is last, at index 12, and its error must not disturb the twelve results
// before it.
TEST_F(FileCacheTest, ParallelFetchesKeepTheirOrder) {
  std::vector<Artifact> artifacts;
  for (int i = 0; i < 12; ++i)
    artifacts.push_back(remote(publish("p/f" + std::to_string(i) + ".jar", std::to_string(i))));
  artifacts.push_back(remote(server.url() + "/p/missing.jar"));
  auto c = cache();
  auto results = c.files(artifacts);
  ASSERT_EQ(results.size(), artifacts.size());
  for (int i = 0; i < 12; ++i) EXPECT_EQ(read(path(results[i])), std::to_string(i));
  EXPECT_TRUE(error(results[12]).notFound());
}

TEST_F(FileCacheTest, CredentialsAreSentWhenTheServerAsks) {
  std::string url = publish("secure/a.jar", "secret jar");
  // Returns true when the request may go on; otherwise it has already filled in the 401. The realm
  // it sends is what appears in brackets in the error message below.
  auto guard = [](const httplib::Request& req, httplib::Response& res) {
    // "alice:pw" in Basic form.
    if (req.get_header_value("Authorization") != "Basic YWxpY2U6cHc=") {
      res.status = 401;
      res.set_header("WWW-Authenticate", "Basic realm=\"Test Realm\"");
      return false;
    }
    return true;
  };
  std::string root = tmp.root().string();
  server.route("/secure/a.jar", [&](const httplib::Request& req, httplib::Response& res) {
    if (guard(req, res)) res.set_content("secret jar", "application/octet-stream");
  });
  // The checksum is guarded as well, so the credentials have to go with that request too.
  server.route("/secure/a.jar.sha1", [&](const httplib::Request& req, httplib::Response& res) {
    if (guard(req, res)) res.set_content(zelk::test::sha1Hex("secret jar"), "text/plain");
  });
  auto anonymous = cache();
  FileResult refused = anonymous.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<ArtifactError>(refused));
  EXPECT_EQ(error(refused).message, "unauthorized: " + url + " (Test Realm)");

  DirectCredentials alice;
  // The credentials are tied to a host, and this one matches the host in the server's URL.
  alice.host = "127.0.0.1";
  alice.authentication = {"alice", std::string("pw"), std::nullopt, true, false};
  settings.credentials = {alice};
  auto authenticated = cache();
  FileResult r = authenticated.file(remote(url));
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(r)) << error(r).message;
  EXPECT_EQ(read(path(r)), "secret jar");
  // Authenticated downloads are kept apart from anonymous ones.
  EXPECT_THAT(path(r).string(), HasSubstr("/http/alice%40127.0.0.1%3A"));

  // A repository that names only its user gets the password from the matching credentials.
  std::filesystem::remove_all(settings.location);
  Authentication userOnly{"alice", std::nullopt, std::nullopt, false, false};
  // The artifact brings the user "alice" without a password. The guard accepts only the full pair,
  // so success means that "pw" was filled in from the credentials in the settings.
  FileResult completed = authenticated.file(Artifact{url, false, userOnly, true});
  ASSERT_TRUE(std::holds_alternative<std::filesystem::path>(completed)) << error(completed).message;
  EXPECT_EQ(read(path(completed)), "secret jar");
}

}  // namespace
}  // namespace resolver
