// Registers the environment as the opener of ".q", ".qprj" and ".qxe" files
// for the current user.
#pragma once
#include <functional>
#include <string>

namespace zide {

extern const char* const kProgId; // "VyrIDE"

// For each ticked type a class key is created with "VyrIDE" as its default
// value, only when the type has no key yet (a type that belongs to another
// program is left to it); then the open verb and its command line
// "\"<programPath>\" \"%1\"" are written and the shell is told. A key that
// cannot be opened is skipped; a value that cannot be written gives its
// message to onError.
void RegisterFileAssociations(const std::string& programPath, bool sources, bool projects,
                              bool containers,
                              const std::function<void(const std::string&)>& onError = {});

} // namespace zide
