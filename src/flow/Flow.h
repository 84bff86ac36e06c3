// Program flow: start-up and the intro, the main menu, the full-screen pages
// and the quit sequence.
#pragma once

#include <cstdint>

namespace flow {

// The program entry: runs the start-up sequence and the main menu; never returns.
[[noreturn]] void RunProgram();

// The presence checks; each returns only when its files can be opened.
void CheckArchivePresent();
void CheckCompanionIssues();

[[noreturn]] void QuitProgram();

// The main menu: its state, its key loop, and what its keys do.
std::int16_t MenuChoice();
void SetMenuChoice(std::int16_t Choice);
std::uint8_t LastMenuKey();
[[noreturn]] void RunMainMenu();
void DrawMenuItems();
void DrawMenuHighlight();
void MenuUp();
void MenuDown();
void ActivateMenuChoice();
void ShowEditorial();
void ReturnToMainMenu();

// The help pages and the member list, each shown until its closing key.
std::uint8_t PageKey();
void ShowMainMenuHelp();
void ShowListHelp();
void ShowMemberList();
void ShowReaderHelp();

}  // namespace flow
