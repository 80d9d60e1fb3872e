// qsc: the compiler as a console program; its messages go to standard output.
#include "ScCommandLine.h"
#include "ScMessages.h"

int main(int argc, char** argv) {
    try {
        ScSetMessageTarget(ScMessageTarget::Stdout);
        return ScRunCommandLine(argc, argv);
    } catch (...) {
        return kExitFailed;
    }
}
