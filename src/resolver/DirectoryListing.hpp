#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace resolver {

// The targets of the links of an HTML page: the href values of its <a>
// elements, character references decoded, in page order. Comments are
// skipped; the rest of the markup is not checked.
std::vector<std::string> pageLinks(std::string_view html);

// The entries a directory listing page at `listingUrl` (which ends in "/")
// links to: each link to a direct child of the listing, by its name with
// percent escapes decoded, a sub-directory's with "/" at the end; once each,
// in page order. Links elsewhere (parents, other hosts, sort orders, deeper
// paths) are left out.
std::vector<std::string> listingEntries(std::string_view html, const std::string& listingUrl);

}  // namespace resolver
