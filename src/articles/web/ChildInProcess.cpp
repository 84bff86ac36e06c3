// The child program where no process can be started (the browser edition):
// the archive's copy is run by calling the extractor's own code in this
// process, with the same checks and the same messages as the program at the
// archive's head. The copy is read as the program file it would have run from.
#include <sys/stat.h>

#include "articles/ChildProgram.h"
#include "articles/extractor/Extract.h"

namespace articles {
namespace {

void (*Listener)(std::string_view Piece) = nullptr;

// A line as the child would have written it to its standard error.
void SayLine(std::string_view Line) {
  Listener(Line);
  Listener("\n");
}

}  // namespace

void RunChildProgram(char* const* Arguments, void (*Said)(std::string_view Piece)) {
  // What would keep the system from starting the program keeps it from running here.
  struct stat Program {};
  if (stat(Arguments[0], &Program) != 0 || !S_ISREG(Program.st_mode)) return;
  int Count = 0;
  while (Arguments[Count] != nullptr) ++Count;
  Listener = Said;
  extractor::Extract(Count, Arguments, Arguments[0], SayLine);
  Listener = nullptr;
}

}  // namespace articles
