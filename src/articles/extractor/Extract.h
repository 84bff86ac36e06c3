// The extractor's whole run as one procedure: the program at the head of the
// article archive calls it from its main, and a platform that cannot start a
// child program (a browser) calls it in its own process on the same copy.
#pragma once

#include <string_view>

namespace extractor {

// Receives each line the run has to say, without its line end.
using MessageSink = void (*)(std::string_view Line);

// Runs "PROGRAM NAME": Arguments[0] is how the program was called and
// Arguments[1] the one member to write into the current directory; the
// archive is read from OwnFile, the file the program runs from. Returns the
// exit code: 0 when the text is written and nothing was said, otherwise 1
// after one line to Say, with nothing written.
int Extract(int Count, const char* const* Arguments, const char* OwnFile, MessageSink Say);

}  // namespace extractor
