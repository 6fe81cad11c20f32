#include "resolver/DirectoryListing.hpp"

#include <gtest/gtest.h>

namespace resolver {
namespace {

using Names = std::vector<std::string>;

TEST(DirectoryListing, ReadsTheLinksOfAPage) {
  EXPECT_EQ(pageLinks(R"(<html><body>
      <!-- <a href="commented/">hidden</a> -->
      <a href="plain/">plain</a> <A HREF='single/'>upper case</A>
      <a class=x href=unquoted/ title="a > b">unquoted</a>
      <a name="anchor">no target</a><abbr href="not-a-link/">abbr</abbr>
      <a href="a&amp;b/">entity</a><a href="&#49;&#x2E;0/">numeric</a><a href="&bogus;/">unknown</a>
      <a data-x="1" href="first" href="second">twice</a>
      <a href="cut-short)"),
            (Names{"plain/", "single/", "unquoted/", "a&b/", "1.0/", "&bogus;/", "first", "cut-short"}));
  EXPECT_EQ(pageLinks("<!-- never closed <a href=\"x/\">"), Names{});
  EXPECT_EQ(pageLinks("<a"), Names{});
}

// The pages of common servers for the same folder: relative links, absolute
// paths, full URLs, with parents, sort orders and files around them.
TEST(DirectoryListing, KeepsTheDirectChildrenOfTheListing) {
  const std::string url = "https://repo.example/maven2/org/x/lib/";
  struct Case {
    const char* what;
    std::string page;
    Names entries;
  } cases[] = {
      {"relative links with parent and sort orders",
       R"(<a href="?C=N;O=D">Name</a><a href="../">Parent Directory</a>
          <a href="1.0/">1.0/</a><a href="1.5/">1.5/</a><a href="lib.txt">lib.txt</a><a href="1.5/">again</a>)",
       {"1.0/", "1.5/", "lib.txt"}},
      {"absolute paths",
       R"(<a href="/maven2/org/x/">..</a><a href="/maven2/org/x/lib/2.0/">2.0</a>
          <a href="/other/org/x/lib/9.9/">elsewhere</a><a href="/maven2/org/x/lib/2.0/lib-2.0.pom">deeper</a>)",
       {"2.0/"}},
      {"full URLs, other hosts and schemes",
       R"(<a href="https://REPO.example/maven2/org/x/lib/3.0/">3.0</a><a href="https://mirror.example/maven2/org/x/lib/3.1/">x</a>
          <a href="//repo.example/maven2/org/x/lib/3.2/">3.2</a><a href="mailto:admin@repo.example">mail</a>
          <a href="http://repo.example/maven2/org/x/lib/3.3/">plain http</a>)",
       {"3.0/", "3.2/"}},
      {"escapes, fragments and unsafe names",
       R"(<a href="./4.0%2Brc/">4.0+rc</a><a href="4.1/#top">4.1</a><a href="%2E%2E/">dots</a>
          <a href="a%2Fb/">slash</a><a href="a%00b/">nul</a><a href="./">self</a><a href="">empty</a>)",
       {"4.0+rc/", "4.1/"}},
  };
  for (const auto& c : cases) EXPECT_EQ(listingEntries(c.page, url), c.entries) << c.what;
}

}  // namespace
}  // namespace resolver
