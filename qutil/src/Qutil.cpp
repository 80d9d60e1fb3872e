#include "qutil/Qutil.h"

#include "qutil/CommandInterpreter.h"
#include "qutil/ValueParsers.h"
#include "zplat/console.h"

namespace qutil {

namespace {

const char* const kUsage[] = {
    "Usage:\n",
    "  -? -h -H        usage (*)\n",
    "  -v              be verbose (*)\n",
    "  -s              be silent (*)\n",
    "  -channel=C      open OSTREL channel C (default CAN channel) (**)\n",
    "  -slot=N         use script slot N\n",
    "  -verify         verify current settings\n",
    "  -flush          flush TX and RX queues\n",
    "  -drvmode N M    set drivermode N, resnet M\n",
    "  -start          start script in slot N\n",
    "  -stop           stop script in slot N\n",
    "  -forcestop      force stop script in slot N\n",
    "  -loadlocal F    load slot N, with default channel C, from local file F\n",
    "  -load F         load slot N, with default channel C, from file F on PC\n",
    "  -unload         unload script in slot N, with default channel C\n",
    "  -status         query script status in slot N\n",
    "  -copyto F G     copy host file F to device file G\n",
    "  -copyfrom G F   copy device file G to host file F\n",
    "  -delete F       delete file F from device\n",
    "  -list           list all files on device\n",
    "  -sendkey K      send event key K\n",
    "  -listen S       listen for S seconds. -1 = \"forever\"\n",
    "  -evopen V       open envvar named V\n",
    "  -evclose        close envvar V\n",
    "  -evsetint I     write integer I to envvar V\n",
    "  -evgetint       read envvar V's integer value\n",
    "  -evsetfloat F   write float F to envvar V\n",
    "  -evgetfloat     read envvar V's float value\n",
    "  -evsetarray A   write array A (\"[m1,m2,...,mn]\", m is 0-255), to envvar V\n",
    "  -evgetarray L   read envvar V's array, bytes 0..L-1\n",
    "  -ioport=P       use io-port P\n",
    "  -ioset V        set io-port P to value V\n",
    "  -ioget          get io-port P's value\n",
    "  -devices        list connected devices\n",
    "  -setmode        set device mode\n",
    "  -getmode        get device mode\n",
    "  -tstart         start time measurement\n",
    "  -tstop          stop time measurement\n",
    "  -sleep S        do nothing for S seconds\n",
    "  -logfile fname  save output to fname; used with -listen\n",
    "\n",
    "  Commands are executed from left to right\n",
    "  (*)  = Counted before execution begin, then ignored.\n",
    "  (**) = First found (leftmost) will be used if more than one.\n",
    "\n",
};

} // namespace

void printUsage(ProgramState& state) {
    // Line by line: the whole text is longer than one message may be.
    for (const char* line : kUsage)
        state.print(kNormal, "%s", line);
}

int32_t channelNumber(const std::vector<std::string>& args) {
    constexpr std::string_view prefix = "-channel=";
    for (size_t i = 1; i < args.size(); ++i) {
        std::string_view a = args[i];
        int32_t n = 0;
        if (a.size() > prefix.size() && a.substr(0, prefix.size()) == prefix &&
            readWholeInt(a.substr(prefix.size()), &n))
            return n;
    }
    return 0;
}

int runQutil(const std::vector<std::string>& args, ConsoleIo console) {
    int silent = 0;
    int verbose = 0;
    int help = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-s")
            ++silent;
        else if (a == "-v")
            ++verbose;
        else if (a == "-?" || a == "-h" || a == "-H")
            ++help;
    }

    ProgramState& state = ProgramState::instance();
    state.setConsole(std::move(console));
    state.reset(silent, verbose);

    state.print(kNormal, "\nZelmar q Utility\n");
    state.print(kNormal, "(c) Zelmar\n");
    state.print(kNormal, "Built %s %s\n", __DATE__, __TIME__);
    state.print(kNormal, "\n");

    if (args.size() < 2) {
        printUsage(state);
        return 1;
    }
    if (!zplat::setConsoleControlHandler(consoleControlHandler))
        state.print(kNormal, "Warning: Unable to install signal handler.\n");

    CommandInterpreter interpreter(state, args, channelNumber(args));
    int r = interpreter.run();

    if (help != 0)
        printUsage(state);
    if (r != 0) {
        state.print(kNormal, "========================================================\n");
        int failures = r % 256;
        if (failures != 0)
            state.print(kNormal, "Error in Ostrel calls (%d time%s)\n", failures,
                        failures > 1 ? "s" : "");
        if (r / 256 != 0)
            state.print(kNormal, "Failed at line %d in %s\n", r / 256, ".\\qutil");
    }
    return r;
}

} // namespace qutil
