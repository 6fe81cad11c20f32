// HTML directory listings: the page of a module's folder read for its
// entries, then standing in for the missing maven-metadata.xml of ranges and
// latest.* constraints, and read as an Ivy repository's folder of revisions.
#include "FuzzInput.hpp"
#include "ResolverInput.hpp"
#include "resolver/DirectoryListing.hpp"
#include "resolver/ivy/Revisions.hpp"

namespace {

const std::string listingUrl = "https://repo.test/maven2/org/fuzz/a/";

// Serves empty POMs and no metadata, so that versions come from the page.
class ListedSource final : public resolver::maven::Source {
 public:
  explicit ListedSource(std::string_view html) : html_(html) {}
  std::optional<std::string> fetchText(const std::string& root, const std::string& path, bool) override {
    zelk::fuzz::refuseLongNames(root, path);
    if (path.ends_with(".pom")) return std::string("<project><modelVersion>4.0.0</modelVersion></project>");
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> listing(const std::string& root, const std::string& path) override {
    zelk::fuzz::refuseLongNames(root, path);
    return resolver::listingEntries(html_, root + "/" + path);
  }

 private:
  std::string_view html_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view html = zelk::fuzz::textOf(data, size);
  std::vector<std::string> entries;
  zelk::fuzz::tolerateOwnFailures([&] {
    resolver::pageLinks(html);
    entries = resolver::listingEntries(html, listingUrl);
    resolver::listingEntries(html, "file:///repo/org/fuzz/a/");
  });
  zelk::fuzz::tolerateOwnFailures([&] {
    resolver::ivy::listedRevisions({"org/fuzz/a/", "", "", true}, entries);
    resolver::ivy::listedRevisions({"org/fuzz/a/", "ivy-", ".xml", false}, entries);
  });
  ListedSource source(html);
  for (const char* version : {"[1.0,)", "latest.release", "2.+"})
    zelk::fuzz::tolerateOwnFailures([&] { zelk::fuzz::resolveModule(version, source); });
  return 0;
}
