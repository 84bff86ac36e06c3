// Finding, checking and inflating one member of the article archive: the part
// of the extractor that reads what the archive says, kept apart from the
// program so that it can be driven on any bytes.
#pragma once

#include <unzip.h>

#include <string>
#include <string_view>
#include <vector>

namespace extractor {

// What came of asking the archive for one member: its bytes, or why not.
struct MemberResult {
  bool Ok = false;
  std::vector<unsigned char> Data;
  std::string Error;  // one short reason when not Ok
};

// True for a name that can only mean a file in the current directory.
bool PlainName(std::string_view Name);

// Finds the member Name in the open archive, with the ASCII letters' case
// ignored as the packing system did, refuses anything that is not a plain file
// stored in a way this extractor reads, and inflates it whole, proven against
// its size and CRC.
MemberResult ReadNamedMember(unzFile Zip, std::string_view Name);

}  // namespace extractor
