// Stands in for the configuration program in the end-to-end tests: writes its
// working folder and arguments, one a line, to the file that ZLAUNCH_PROBE_OUT
// names. The file appears whole (written aside and renamed), so a test that
// sees it can read it. The tests copy the probe into an install folder of
// their own, so it uses the standard library only (no shared libraries of the
// kit to find beside it).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

int main(int argc, char** argv) {
    const char* out = std::getenv("ZLAUNCH_PROBE_OUT");
    if (!out || !*out)
        return 1;
    std::string text = "cwd " + std::filesystem::current_path().string() + "\n";
    for (int i = 1; i < argc; ++i)
        text.append("arg ").append(argv[i]).append("\n");
    const std::string aside = std::string(out) + ".part";
    {
        std::ofstream file(aside, std::ios::binary);
        file << text;
        if (!file.flush())
            return 1;
    }
    std::error_code error;
    std::filesystem::rename(aside, out, error);
    return error ? 1 : 0;
}
