// Helpers shared by the environment's units: file-name rules (both separators
// accepted, the native one written), text and number conversions with the
// messages the environment shows for bad numbers, and the debug trace.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zide {

// Path parts in the usual style: the folder keeps its trailing separator, the
// extension its dot ("" when the name has none).
std::string ExtractFilePath(std::string_view path);
// The folder without its trailing separator (a root keeps it).
std::string ExtractFileDir(std::string_view path);
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);
// "C:" for a path with a drive letter, else "".
std::string ExtractFileDrive(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);

// A path that begins with a separator or a drive letter.
bool IsPathRooted(std::string_view path);
// folder + part: an empty folder gives part alone, a rooted part is taken
// unchanged, and one separator goes between the two unless the folder ends
// with one.
std::string JoinPath(std::string_view folder, std::string_view part);
// The full path: a relative path is taken from the current folder, "." and
// ".." steps are resolved and the native separator is used throughout.
std::string ExpandFileName(std::string_view path);
// dest relative to the folder of base (base names a folder when it ends with a
// separator). dest stays as it is when base is empty or the two lie on
// different drives.
std::string ExtractRelativePath(std::string_view base, std::string_view dest);
// File names compare without regard to case where the system does (Windows).
bool SameFileName(std::string_view a, std::string_view b);

bool SameText(std::string_view a, std::string_view b);
bool StartsText(std::string_view prefix, std::string_view text);
int CompareText(std::string_view a, std::string_view b);
std::string Trim(std::string_view text);
std::string IntToStr(int64_t value);
std::string UIntToStr(uint64_t value);
// Decimal (optionally signed) or hexadecimal ("$" or "0x") integers, with
// leading blanks allowed, as the environment's number edits take them.
bool TryStrToInt(std::string_view text, int32_t& value);
// The conversion messages the environment shows for a text that is no number.
std::string InvalidIntegerMessage(std::string_view text);
std::string InvalidFloatMessage(std::string_view text);
// Floating-point numbers written and read with the user's decimal separator;
// the conversion itself never follows the process locale.
std::string FloatToStr(double value, char decimalSeparator);
bool TryStrToFloat(std::string_view text, char decimalSeparator, double& value);

// The texts one after another (built by appending, which the 32-bit cross
// compiler does not mistake for overlapping copies).
std::string Concat(std::initializer_list<std::string_view> parts);

// A zero-terminated text in a fixed buffer: the bytes up to the first zero.
std::string BufferText(const char* buffer, size_t size);

// One line of the debug trace (OutputDebugString); nothing else sees it.
void DebugLine(std::string_view text);

// Splits text into lines at LF, CR LF or a lone CR (no empty last line for a
// trailing break).
std::vector<std::string> SplitLines(std::string_view text);

} // namespace zide
