// The zcanf_param program.
#include <exception>

#include "paramtools/Tools.h"

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        paramtools::ProcessStreams streams;
        return paramtools::runZcanfParam(args, streams, {__DATE__, __TIME__});
    } catch (const std::exception&) {
        return paramtools::kExitDriver;
    }
}
