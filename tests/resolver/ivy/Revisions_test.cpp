/*
 * Checks the two halves of finding revisions by listing. revisionListing turns a metadata pattern
 * into a folder to list plus the shape of its entries, and listedRevisions picks the revisions out
 * of the entry names by that shape.
 */
#include "resolver/ivy/Revisions.hpp"

#include <gmock/gmock.h>

#include "resolver/Repository.hpp"

namespace resolver::ivy {
namespace {

using ::testing::ElementsAre;

const std::string kRoot = "http://h/ivy";

// The first pattern stays the same throughout, so differences between cases come from the second
// one.
maven::RepositoryLayout layout(const std::string& metadataPattern) {
  return {kRoot, IvyLayout{kRoot + "/" + kIvyDefaultPattern, kRoot + "/" + metadataPattern}};
}

TEST(IvyRevisions, TheListingIsTheFolderOfTheRevisionSegment) {
  struct Case {
    std::string pattern;
    std::optional<RevisionListing> expected;
  };
  // Paths are relative to kRoot. The last field is true where [revision] lies in a folder segment
  // and false where it lies in the file name; the text around it in that segment becomes prefix
  // and suffix.
  const std::vector<Case> cases = {
      {kIvyDefaultPattern, RevisionListing{"org.x/a/", "", "", true}},
      {"[organisation]/[module]/[type]-[revision](-[classifier]).[ext]",
       RevisionListing{"org.x/a/", "ivy-", ".xml", false}},
      {"[orgPath]/[module]/v[revision]-final/[artifact].[ext]", RevisionListing{"org/x/a/", "v", "-final", true}},
      {"[revision]/[module].[ext]", RevisionListing{"", "", "", true}},
      {"[organisation]/[module]/ivy.xml", std::nullopt},                    // one revision only
      {"[organisation]/[module]/[revision]-[revision].xml", std::nullopt},  // no single place
  };
  for (const Case& c : cases) {
    std::optional<RevisionListing> got = revisionListing(layout(c.pattern), {"org.x", "a"});
    // Fatal, so that got and expected are either both empty or both set when they are dereferenced
    // below.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.pattern;
    if (!got) continue;
    EXPECT_EQ(got->path, c.expected->path) << c.pattern;
    EXPECT_EQ(got->prefix, c.expected->prefix) << c.pattern;
    EXPECT_EQ(got->suffix, c.expected->suffix) << c.pattern;
    EXPECT_EQ(got->folders, c.expected->folders) << c.pattern;
  }
}

// A trailing slash marks a folder. "ivy-.xml" and "/" fit their shapes but leave an empty
// revision, so they are dropped.
TEST(IvyRevisions, OnlyEntriesOfTheRightKindAndShapeAreRevisions) {
  std::vector<std::string> entries{"1.0/",     "2.0-SNAPSHOT/",    "notes.txt", "ivy-3.0.xml",
                                   "ivy-.xml", "ivy-4.0.xml.sha1", "/"};
  EXPECT_THAT(listedRevisions({"", "", "", true}, entries), ElementsAre("1.0", "2.0-SNAPSHOT"));
  EXPECT_THAT(listedRevisions({"", "ivy-", ".xml", false}, entries), ElementsAre("3.0"));
}

}  // namespace
}  // namespace resolver::ivy
