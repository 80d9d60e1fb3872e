// qutil: runs its arguments as commands against one channel of the channel
// library; the exit code tells how many calls failed and where a run stopped.
#include <string>
#include <vector>

#include "qutil/Qutil.h"

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv, argv + argc);
        return qutil::runQutil(args, qutil::standardConsole());
    } catch (...) {
        return 1;
    }
}
