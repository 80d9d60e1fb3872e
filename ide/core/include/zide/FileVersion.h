// The "FileVersion" text of a program file's version resource, read from the
// file itself (Windows PE images), so that the environment can tell a
// compiler's version on any system.
#pragma once
#include <string>
#include <string_view>

namespace zide {

// The text at "\StringFileInfo\040904B0\FileVersion"; "N/A" when the file
// cannot be read, is no PE image or has no such text.
std::string ReadFileVersion(const std::string& path);
// The same for an image held in memory.
std::string ReadFileVersionFromImage(std::string_view image);

} // namespace zide
