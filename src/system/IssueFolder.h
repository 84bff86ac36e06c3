// The folder the reader reads in. An issue folder is read where it is; an
// installed reader started anywhere else reads the installed issue from a
// private working folder, because a reading writes LANTERN3.EXE and the
// extracted text into the current directory and the installed tree is not the
// user's to write.
#pragma once

#include <string_view>

namespace sys {

// The issue's three data files, in the upper case the issue names them in.
constexpr std::string_view IssueFileNames[] = {"LANTERN3.DAT", "ZEPHYRUS.006", "ZEPHYRUS.007"};

// Returns with the current directory the one to read in: unchanged when it
// holds any of the issue's files or no installed issue is found beside the
// program (../share/lantern); otherwise a fresh working folder of this reader
// alone, mode 0700, holding links to the installed issue's files. A watcher
// process removes that folder when the reader ends, however it ends. Ends the
// program with a one-line message when the folder cannot be made.
void EnterIssueFolder();

}  // namespace sys
