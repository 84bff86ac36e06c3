// Arbitrary bytes as an issue.toml: the loader reports faults or gives an
// issue, never crashes, and every fault names the file and a line.
#include <cstdint>
#include <string_view>

#include "tests/fuzz/FuzzSupport.h"
#include "tools/issue/IssueFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const issuefile::Loaded Issue = issuefile::ParseIssue({reinterpret_cast<const char*>(Data), Size}, "issue.toml");
  for (const std::string& Fault : Issue.Faults)
    fuzzing::Require(Fault.starts_with("issue.toml:") && Fault.size() > 11 && Fault[11] >= '0' && Fault[11] <= '9',
                     "every fault starts with the file and a line");
  if (Issue.Faults.empty())
    fuzzing::Require(Issue.Data.Articles.size() == issuefile::ArticleCount, "a clean issue has fifteen articles");
  return 0;
}
