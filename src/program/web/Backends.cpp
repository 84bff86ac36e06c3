// The page's program has one backend, the browser's, and no options.
#include "program/Backends.h"

#include "display/Platform.h"
#include "display/web/Browser.h"

namespace program {

bool TakeBackendOption(std::string_view) { return false; }
std::string_view BackendOptionHelp() { return {}; }
void ChooseBackend() { platform::UseBackend(web::Backend); }

}  // namespace program
