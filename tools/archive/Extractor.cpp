// The extractor at the head of the article archive. Run as "LANTERN3.EXE NAME",
// it finds the ZIP stored behind its own program image and writes the one
// member NAME into the current directory. It prints nothing when it succeeds;
// any failure is one line on standard error and a non-zero exit code.
#include <cstdio>
#include <string>
#include <string_view>

#include "articles/extractor/Extract.h"

namespace {

// The whole line in one write, so that a reader of the pipe never sees half of it.
void SayOnStandardError(std::string_view Line) {
  std::string Whole(Line);
  Whole += '\n';
  std::fwrite(Whole.data(), 1, Whole.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int Count, char** Arguments) {
  return extractor::Extract(Count, Arguments, "/proc/self/exe", SayOnStandardError);
}
