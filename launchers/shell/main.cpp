// zcanconf_shell: stands in for the older configuration program zcanconf and
// starts the current one, devconf, with the same command line. Windowless; a
// message box tells of a failed start; the exit code is always 0.
#include "ConfigLauncher.h"
#include "zplat/process.h"

int main() {
    try {
        return launchers::launchCompatibility(zplat::commandLineTail(), launchers::is_wow64());
    } catch (...) {
        return 0;
    }
}
