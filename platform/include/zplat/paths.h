// Path names with Windows rules: both separators are accepted when splitting.
#pragma once
#include <string>
#include <string_view>

#include "zplat/api.h"

namespace zplat {

// The parts of a path as _splitpath gives them: drive ("C:" or empty), directory
// (with its trailing separator), base name and extension (with its dot).
struct PathParts {
    std::string drive;
    std::string dir;
    std::string fname;
    std::string ext;
};

ZPLAT_API PathParts splitPath(std::string_view path);
// The inverse of splitPath (_makepath): a dot is put before an extension without one,
// a separator after a directory without one.
ZPLAT_API std::string makePath(std::string_view drive, std::string_view dir,
                               std::string_view fname, std::string_view ext);

ZPLAT_API char nativeSeparator();
ZPLAT_API bool isSeparator(char c);
// a + separator + b, with the native separator unless a already ends in one.
ZPLAT_API std::string joinPath(std::string_view a, std::string_view b);
// The directory part of a path (drive + dir of splitPath), without a trailing separator.
ZPLAT_API std::string dirName(std::string_view path);
// The file part of a path (base name + extension).
ZPLAT_API std::string baseName(std::string_view path);
// Turns Windows separators into native ones (a no-op on Windows).
ZPLAT_API std::string toNativeSeparators(std::string_view path);

}  // namespace zplat
