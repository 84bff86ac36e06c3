// Starting the archive's copy as a program: a child process where the system
// has them (ChildProcess.cpp), the same extraction code in this process where
// it has none (web/ChildInProcess.cpp, the browser edition). Which one answers
// is decided when the reader is linked.
#pragma once

#include <string_view>

namespace articles {

// Runs the program file Arguments[0] with Arguments (ended by a null pointer)
// in the current directory and returns when it has ended. Every piece of text
// it writes goes to Said. Nothing about the run is reported: a child that
// could not start shows only by the file it did not write.
void RunChildProgram(char* const* Arguments, void (*Said)(std::string_view Piece));

}  // namespace articles
