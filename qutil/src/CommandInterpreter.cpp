#include "qutil/CommandInterpreter.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "qutil/ValueParsers.h"
#include "zplat/clock.h"

namespace qutil {

namespace {

// canOpenChannel flags the utility opens its channel with.
constexpr int32_t kOpenFlags = 0x20;
constexpr size_t kNameBytes = 80;
constexpr size_t kErrorTextBytes = 64;
constexpr size_t kDeviceFileBytes = 64;
constexpr size_t kTextBytes = 1024;
constexpr uint32_t kListenPollMs = 50;

// An argument that reads completely as prefix followed by "%d".
bool numberArgument(const std::string& arg, std::string_view prefix, int32_t* value) {
    return arg.size() > prefix.size() && arg.compare(0, prefix.size(), prefix) == 0 &&
           readWholeInt(std::string_view(arg).substr(prefix.size()), value);
}

// The echoes show a float where their format has an integer conversion: its
// whole part, held to the range of an int.
int echoInt(float value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

int pos(size_t position) {
    return static_cast<int>(position);
}

} // namespace

CommandInterpreter::CommandInterpreter(ProgramState& state, std::vector<std::string> args,
                                       int32_t channel)
    : out_(state), args_(std::move(args)), channel_(channel) {}

void CommandInterpreter::check(canStatus status, const char* name) {
    if (status != canOK)
        report(status, name);
}

void CommandInterpreter::report(canStatus status, const char* name) {
    char text[kErrorTextBytes] = {};
    canGetErrorText(status, text, sizeof text);
    text[sizeof text - 1] = 0;
    out_.print(kNormal, "%s failed %d (%s)\n", name, status, text);
    ++failures_;
}

int CommandInterpreter::run() {
    // -tstop before any -tstart measures from the start of the run.
    timeOrigin_ = zplat::tickCount();
    canInitializeLibrary();
    handle_ = canOpenChannel(channel_, kOpenFlags);
    out_.print(kVeryVerbose, "canOpenChannel(%d, %d)\n", channel_, kOpenFlags);
    if (handle_ < 0) {
        report(handle_, "canOpenChannel");
        check(canUnloadLibrary(), "canUnloadLibrary");
        return stopWith(kStopOpenChannel);
    }

    char name[kNameBytes] = {};
    check(canGetChannelData(channel_, canITEM_NAME, name, sizeof name), "canGetChannelData (name)");
    name[sizeof name - 1] = 0;
    out_.print(kNormal, "%s opened\n\n", name);
    out_.print(kNormal, "Parsing arguments...\n");

    for (position_ = 1; position_ < args_.size(); ++position_) {
        out_.print(kVerbose, "%02d: %s\n", pos(position_), args_[position_].c_str());
        if (Stop stop = execute(args_[position_]))
            return stopWith(*stop);
    }

    out_.print(kNormal, "\n");
    canStatus st = canClose(handle_);
    out_.print(kVeryVerbose, "canClose(%d)\n", handle_);
    check(st, "canClose");
    st = canUnloadLibrary();
    out_.print(kVeryVerbose, "canUnloadLibrary()\n");
    check(st, "canUnloadLibrary");
    return failures_ % 256;
}

CommandInterpreter::Stop CommandInterpreter::readString(int stopNumber, std::string* value) {
    if (position_ + 1 >= args_.size()) {
        out_.print(kNormal, "String not found. Too few args!\n");
        return stopNumber;
    }
    *value = args_[++position_];
    out_.print(kVerbose, "%02d: (String) %s\n", pos(position_), value->c_str());
    return {};
}

CommandInterpreter::Stop CommandInterpreter::readInt(int stopNumber, int32_t* value) {
    if (position_ + 1 >= args_.size()) {
        out_.print(kNormal, "Int not found. Too few args!\n");
        return stopNumber;
    }
    if (!readWholeInt(args_[++position_], value)) {
        out_.print(kNormal, "Bad format\n");
        return stopNumber;
    }
    out_.print(kVerbose, "%02d: (int) %d\n", pos(position_), *value);
    return {};
}

CommandInterpreter::Stop CommandInterpreter::readFloat(int stopNumber, float* value) {
    if (position_ + 1 >= args_.size()) {
        out_.print(kNormal, "Float not found. Too few args!\n");
        return stopNumber;
    }
    if (!readWholeFloat(args_[++position_], value)) {
        out_.print(kNormal, "Bad format\n");
        return stopNumber;
    }
    out_.print(kVerbose, "%02d: (float) %f\n", pos(position_), static_cast<double>(*value));
    return {};
}

CommandInterpreter::Stop CommandInterpreter::readArray(int stopNumber,
                                                       std::vector<uint8_t>* bytes) {
    if (position_ + 1 >= args_.size()) {
        out_.print(kNormal, "Array not found. Too few args.\n");
        return stopNumber;
    }
    const std::string& arg = args_[++position_];
    ArrayForm form = ArrayForm::Text;
    switch (readByteArray(arg, kArrayBytes, bytes, &form)) {
    case ArrayResult::Ok:
        break;
    case ArrayResult::Malformed:
        out_.print(kNormal, "Oops. No ending '\"' found.\n");
        return stopNumber;
    case ArrayResult::TooLong:
        out_.print(kNormal, "Array too long: at most %d bytes.\n", static_cast<int>(kArrayBytes));
        return stopNumber;
    }
    if (form == ArrayForm::Text) {
        out_.print(kVerbose, "%02d: (String) %s\n", pos(position_), arg.c_str());
        return {};
    }
    out_.print(kVerbose, "%02d: (array, %d) [", pos(position_), static_cast<int>(bytes->size()));
    for (size_t i = 0; i < bytes->size(); ++i)
        out_.print(kVerbose, i == 0 ? "%d" : ",%d", (*bytes)[i]);
    out_.print(kVerbose, "]\n");
    return {};
}

CommandInterpreter::Stop CommandInterpreter::execute(const std::string& arg) {
    int32_t number = 0;

    if (arg == "-?" || arg == "-h" || arg == "-H" || arg == "-v" || arg == "-s" ||
        numberArgument(arg, "-channel=", &number)) {
        out_.print(kVerbose, "Ignored\n");
        return {};
    }
    if (arg == "-verify") {
        out_.print(kNormal, "Current settings:\n");
        out_.print(kNormal, "  verbose: %d\n", out_.verbose());
        out_.print(kNormal, "  channel: %d\n", channel_);
        out_.print(kNormal, "  slot: %d\n", slot_);
        return {};
    }
    if (arg == "-flush") {
        out_.print(kNormal, "Flush queues:\n");
        out_.print(kNormal, "  TX:");
        canStatus st = canFlushTransmitQueue(handle_);
        check(st, "canFlushTransmitQueue");
        out_.print(kNormal, "%d\n  RX:", st);
        st = canFlushReceiveQueue(handle_);
        check(st, "canFlushReceiveQueue");
        out_.print(kNormal, "%d\n", st);
        return {};
    }
    if (arg == "-drvmode") {
        int32_t lineMode = 0;
        int32_t resNet = 0;
        if (Stop s = readInt(kStopDrvmodeLine, &lineMode))
            return s;
        if (Stop s = readInt(kStopDrvmodeResnet, &resNet))
            return s;
        out_.print(kNormal, "Setting linemode:%d, resnet:%d\n", lineMode, resNet);
        check(canSetDriverMode(handle_, lineMode, resNet), "canSetDriverMode");
        return {};
    }
    if (numberArgument(arg, "-slot=", &number)) {
        slot_ = number;
        return {};
    }
    if (arg == "-start") {
        canStatus st = zmScriptStart(handle_, slot_);
        out_.print(kVeryVerbose, "zmScriptStart(%d, %d)\n", handle_, slot_);
        check(st, "zmScriptStart");
        return {};
    }
    if (arg == "-stop" || arg == "-forcestop") {
        bool forced = arg == "-forcestop";
        canStatus st =
            zmScriptStop(handle_, slot_, forced ? zmSCRIPT_STOP_FORCED : zmSCRIPT_STOP_NORMAL);
        out_.print(kVeryVerbose,
                   forced ? "zmScriptStop(%d, %d, forced)\n" : "zmScriptStop(%d, %d, normal)\n",
                   handle_, slot_);
        check(st, "zmScriptStop");
        return {};
    }
    if (arg == "-unload") {
        canStatus st = zmScriptUnload(handle_, slot_);
        out_.print(kVeryVerbose, "zmScriptUnload(%d, %d)\n", handle_, slot_);
        check(st, "zmScriptUnload");
        return {};
    }
    if (arg == "-loadlocal") {
        std::string file;
        if (Stop s = readString(kStopLoadLocal, &file))
            return s;
        canStatus st = zmScriptLoadFileOnDevice(handle_, slot_, file.c_str());
        out_.print(kVeryVerbose, "zmScriptLoadFileOnDevice(%d, %d, %s, %d)\n", handle_, slot_,
                   file.c_str(), static_cast<int>(file.size()));
        check(st, "zmScriptLoadFileOnDevice");
        return {};
    }
    if (arg == "-load") {
        std::string file;
        if (Stop s = readString(kStopLoad, &file))
            return s;
        canStatus st = zmScriptLoadFile(handle_, slot_, file.c_str());
        out_.print(kVeryVerbose, "zmScriptLoadFile(%d, %d, %s)\n", handle_, slot_, file.c_str());
        check(st, "zmScriptLoadFile");
        return {};
    }
    if (arg == "-status") {
        uint32_t status = 0;
        canStatus st = zmScriptStatus(handle_, slot_, &status);
        out_.print(kVeryVerbose, "zmScriptStatus(%d, %d, ...)\n", handle_, slot_);
        check(st, "zmScriptStatus");
        if (st == canOK)
            out_.printDirect("status = %x\n", status);
        return {};
    }
    if (arg == "-copyto") {
        std::string host, device;
        if (Stop s = readString(kStopCopyTo, &host))
            return s;
        if (Stop s = readString(kStopCopyTo, &device))
            return s;
        canStatus st = zmFileCopyToDevice(handle_, host.c_str(), device.c_str());
        out_.print(kVeryVerbose, "zmFileCopyToDevice(%d, %s, %s)\n", handle_, host.c_str(),
                   device.c_str());
        check(st, "zmFileCopyToDevice");
        return {};
    }
    if (arg == "-copyfrom") {
        std::string device, host;
        if (Stop s = readString(kStopCopyFrom, &device))
            return s;
        if (Stop s = readString(kStopCopyFrom, &host))
            return s;
        canStatus st = zmFileCopyFromDevice(handle_, device.c_str(), host.c_str());
        out_.print(kVeryVerbose, "zmFileCopyFromDevice(%d, %s, %s)\n", handle_, device.c_str(),
                   host.c_str());
        check(st, "zmFileCopyFromDevice");
        return {};
    }
    if (arg == "-delete") {
        std::string device;
        if (Stop s = readString(kStopDelete, &device))
            return s;
        canStatus st = zmFileDelete(handle_, device.c_str());
        out_.print(kVeryVerbose, "zmFileDelete(%d, %s)\n", handle_, device.c_str());
        check(st, "zmFileDelete");
        return {};
    }
    if (arg == "-list") {
        int32_t count = 0;
        if (zmFileGetCount(handle_, &count) != canOK) {
            ++failures_;
            return {};
        }
        out_.print(kNormal, "\nFound %d files on SD Card.\n", count);
        for (int32_t i = 0; i < count; ++i) {
            char name[kDeviceFileBytes] = {};
            check(zmFileGetName(handle_, i, name, sizeof name), "zmFileGetName");
            name[sizeof name - 1] = 0;
            out_.print(kNormal, "%02d  %s\n", i, name);
        }
        return {};
    }
    if (arg == "-sendkey") {
        int32_t key = 0;
        if (Stop s = readInt(kStopSendKey, &key))
            return s;
        canStatus st = zmScriptSendEvent(handle_, slot_, zmEVENT_TYPE_KEY, key, 0);
        out_.print(kVeryVerbose, "zmScriptSendEvent(%d, %d, %d, %d, %d)\n", handle_, slot_,
                   zmEVENT_TYPE_KEY, key, 0);
        check(st, "zmScriptSendEvent");
        return {};
    }
    if (arg == "-listen") {
        int32_t seconds = 0;
        if (Stop s = readInt(kStopListen, &seconds))
            return s;
        listen(seconds);
        return {};
    }
    if (arg == "-evopen") {
        std::string name;
        if (Stop s = readString(kStopEvOpen, &name))
            return s;
        int32_t type = 0;
        int32_t size = 0;
        envvar_ = zmScriptEnvvarOpen(handle_, name.c_str(), &type, &size);
        out_.print(kVeryVerbose, "zmScriptEnvvarOpen(%d, %d, %d, %d) -> %lld\n", handle_,
                   static_cast<int>(name.size()), type, size, static_cast<long long>(envvar_));
        out_.print(kVerbose, "envvar name: %s, type: %d, size: %d, handle: %lld\n", name.c_str(),
                   type, size, static_cast<long long>(envvar_));
        // Any negative handle is a failure, reported with its low word.
        if (envvar_ < 0)
            report(static_cast<canStatus>(static_cast<uint32_t>(envvar_)), "zmScriptEnvvarOpen");
        return {};
    }
    if (arg == "-evclose") {
        canStatus st = zmScriptEnvvarClose(envvar_);
        out_.print(kVeryVerbose, "zmScriptEnvvarClose(%d)\n", static_cast<int>(envvar_));
        check(st, "zmScriptEnvvarClose");
        return {};
    }
    if (arg == "-evsetint") {
        int32_t value = 0;
        if (Stop s = readInt(kStopEvSetInt, &value))
            return s;
        canStatus st = zmScriptEnvvarSetInt(envvar_, value);
        out_.print(kVeryVerbose, "zmScriptEnvvarSetInt(%lld, %d)\n",
                   static_cast<long long>(envvar_), value);
        check(st, "zmScriptEnvvarSetInt");
        return {};
    }
    if (arg == "-evgetint") {
        int32_t value = 0;
        canStatus st = zmScriptEnvvarGetInt(envvar_, &value);
        out_.print(kVeryVerbose, "zmScriptEnvvarGetInt(%lld, %d)\n",
                   static_cast<long long>(envvar_), value);
        check(st, "zmScriptEnvvarGetInt");
        out_.print(kNormal, "envvar value: %d\n", value);
        return {};
    }
    if (arg == "-evsetfloat") {
        float value = 0;
        if (Stop s = readFloat(kStopEvSetFloat, &value))
            return s;
        canStatus st = zmScriptEnvvarSetFloat(envvar_, value);
        out_.print(kVeryVerbose, "zmScriptEnvvarSetFloat(%lld, %d)\n",
                   static_cast<long long>(envvar_), echoInt(value));
        check(st, "zmScriptEnvvarSetFloat");
        return {};
    }
    if (arg == "-evgetfloat") {
        float value = 0;
        canStatus st = zmScriptEnvvarGetFloat(envvar_, &value);
        out_.print(kVeryVerbose, "zmScriptEnvvarGetFloat(%lld, %d)\n",
                   static_cast<long long>(envvar_), echoInt(value));
        check(st, "zmScriptEnvvarGetFloat");
        out_.print(kNormal, "envvar value: %f\n", static_cast<double>(value));
        return {};
    }
    if (arg == "-evsetarray") {
        std::vector<uint8_t> bytes;
        if (Stop s = readArray(kStopEvSetArray, &bytes))
            return s;
        uint8_t buffer[kArrayBytes] = {};
        std::memcpy(buffer, bytes.data(), bytes.size());
        auto length = static_cast<int32_t>(bytes.size());
        canStatus st = zmScriptEnvvarSetData(envvar_, buffer, 0, length);
        out_.print(kVeryVerbose, "zmScriptEnvvarSetData(%lld, %d, %d, %d)\n",
                   static_cast<long long>(envvar_), buffer[0], 0, length);
        check(st, "zmScriptEnvvarSetData");
        return {};
    }
    if (arg == "-evgetarray") {
        uint8_t buffer[kArrayBytes] = {};
        int32_t length = 0;
        if (Stop s = readInt(kStopEvGetArray, &length))
            return s;
        if (length < 0 || static_cast<size_t>(length) > kArrayBytes) {
            out_.print(kNormal, "Array length out of range: 0 to %d bytes.\n",
                       static_cast<int>(kArrayBytes));
            return kStopEvGetArray;
        }
        canStatus st = zmScriptEnvvarGetData(envvar_, buffer, 0, length);
        out_.print(kVeryVerbose, "zmScriptEnvvarGetData(%lld, %d, %d, %d)\n",
                   static_cast<long long>(envvar_), buffer[0], 0, length);
        check(st, "zmScriptEnvvarGetData");
        out_.print(kNormal, "Array: [");
        for (int32_t i = 0; i < length; ++i)
            out_.print(kNormal, "%d%s", buffer[i], i + 1 < length ? "," : "]\n");
        if (length == 0)
            out_.print(kNormal, "]\n");
        return {};
    }
    if (numberArgument(arg, "-ioport=", &number)) {
        ioPort_ = number;
        return {};
    }
    if (arg == "-ioset") {
        int32_t value = 0;
        if (Stop s = readInt(kStopIoSet, &value))
            return s;
        out_.print(kNormal, "Setting port %d to %d... ", ioPort_, value);
        int32_t words[2] = {ioPort_, value};
        check(canIoCtl(handle_, canIOCTL_SET_USER_IOPORT, words, sizeof words),
              "canIoCtl(canIOCTL_SET_USER_IOPORT)");
        return {};
    }
    if (arg == "-ioget") {
        out_.print(kNormal, "Getting port %d... ", ioPort_);
        int32_t words[2] = {ioPort_, 0};
        check(canIoCtl(handle_, canIOCTL_GET_USER_IOPORT, words, sizeof words),
              "canIoCtl(canIOCTL_GET_USER_IOPORT)");
        out_.print(kNormal, "val= %d\n", words[1]);
        return {};
    }
    if (arg == "-devices") {
        int32_t count = 0;
        canStatus st = canGetNumberOfChannels(&count);
        check(st, "canGetNumberOfChannels");
        out_.print(kNormal, "Channel\t Name\n");
        out_.print(kNormal, "--------------------------------------------------------\n");
        if (st != canOK)
            return {};
        for (int32_t i = 0; i < count; ++i) {
            char name[kNameBytes] = {};
            canStatus nameStatus = canGetChannelData(i, canITEM_NAME, name, sizeof name);
            name[sizeof name - 1] = 0;
            check(nameStatus, "canGetChannelData(name)");
            out_.print(kNormal, "%d\t %s\n", i, name);
            if (nameStatus != canOK)
                break;
        }
        return {};
    }
    if (arg == "-setmode") {
        int32_t mode = 0;
        if (Stop s = readInt(kStopSetMode, &mode))
            return s;
        canStatus st = zmDeviceSetMode(handle_, mode);
        out_.print(kVeryVerbose, "zmDeviceSetMode(%d)\n", mode);
        check(st, "zmDeviceSetMode");
        return {};
    }
    if (arg == "-getmode") {
        int32_t mode = 0;
        canStatus st = zmDeviceGetMode(handle_, &mode);
        out_.print(kVeryVerbose, "zmDeviceGetMode(%d)\n", mode);
        check(st, "zmDeviceGetMode");
        out_.print(kNormal, "mode value: %d\n", mode);
        return {};
    }
    if (arg == "-tstart") {
        timeOrigin_ = zplat::tickCount();
        return {};
    }
    if (arg == "-tstop") {
        out_.print(kNormal, "Total time: %d ms\n",
                   static_cast<int>(zplat::tickCount() - timeOrigin_));
        return {};
    }
    if (arg == "-sleep") {
        int32_t seconds = 0;
        if (Stop s = readInt(kStopSleep, &seconds))
            return s;
        out_.print(kNormal, "Sleep for %d s\n", seconds);
        zplat::sleepMilliseconds(static_cast<uint32_t>(seconds) * 1000u);
        return {};
    }
    if (arg == "-logfile") {
        if (position_ + 1 >= args_.size()) {
            out_.print(kNormal, "Error: No logfile specified after '-logfile'\n");
            return kStopLogfileMissing;
        }
        const std::string& file = args_[++position_];
        out_.print(kVerbose, "%02d: (String) %s\n", pos(position_), file.c_str());
        if (!out_.openLog(file)) {
            out_.print(kNormal, "Error: Could not create file '%s'\n", file.c_str());
            return kStopLogfileOpen;
        }
        out_.print(kNormal, "--- Logging to file '%s'\n", file.c_str());
        return {};
    }

    out_.print(kNormal, "Unknown! '%s'\n", arg.c_str());
    ++failures_;
    return {};
}

void CommandInterpreter::listen(int32_t seconds) {
    canStatus errors;
    if (slot_ < 0) {
        out_.print(kNormal, "Will listen to all script slots.\n");
        check(zmScriptRequestText(handle_, zmTEXT_ALL_SLOTS, zmTEXT_SUBSCRIBE),
              "zmScriptRequestText ALL");
        errors = zmScriptRequestText(handle_, zmTEXT_ERRORS, zmTEXT_SUBSCRIBE);
        check(errors, "zmScriptRequestText on Errors.");
    } else {
        out_.print(kNormal, "Will listen to script slot %d.\n", slot_);
        check(zmScriptRequestText(handle_, static_cast<uint32_t>(slot_), zmTEXT_SUBSCRIBE),
              "zmScriptRequestText on specific slot.");
        errors = zmScriptRequestText(handle_, zmTEXT_ERRORS, zmTEXT_SUBSCRIBE);
        check(errors, "zmScriptRequestText on errors.");
    }
    if (errors != canOK)
        return;

    // Listening from the moment the line shows, for whoever waits for it.
    out_.listening = true;
    out_.print(kNormal, "\n--- Start listening for %d s\n", seconds);
    uint32_t start = zplat::tickCount();
    // -1 s is "forever": about 49.7 days of the 32-bit tick count.
    uint32_t limit = static_cast<uint32_t>(seconds) * 1000u;
    if (!out_.stop) {
        while (zplat::tickCount() - start < limit) {
            if (out_.keyAvailable()) {
                int key = out_.readKey();
                if (key >= 0) {
                    auto code = static_cast<int8_t>(key);
                    out_.print(kVerbose, "\n--- Sending key %d '%c'\n", code, code);
                    check(zmScriptSendEvent(handle_, slot_, zmEVENT_TYPE_KEY, code, 0),
                          "zmScriptSendEvent");
                }
            }
            char text[kTextBytes] = {};
            int32_t textSlot = 0;
            uint32_t time = 0;
            uint32_t flags = 0;
            canStatus st = zmScriptGetText(handle_, &textSlot, &time, &flags, text, sizeof text);
            text[sizeof text - 1] = 0;
            if (st == canERR_NOMSG) {
                out_.print(kVeryVerbose, ".");
                zplat::sleepMilliseconds(kListenPollMs);
            } else if (st == canOK) {
                out_.print(kVeryVerbose, "#%09d-%02x-<%02x>", static_cast<int>(time),
                           static_cast<unsigned>(textSlot), flags);
                out_.print(kNormal, "%s", text);
            } else {
                out_.print(kVeryVerbose, "\nstatus=%d, buf=\"%s\"", st, text);
                // A failing device answers at once: wait as for no text
                // rather than spin.
                zplat::sleepMilliseconds(kListenPollMs);
            }
            if (out_.stop)
                break;
        }
    }
    out_.print(kNormal, "\n--- Will stop listening to all script slots.");
    zmScriptRequestText(handle_, zmTEXT_ALL_SLOTS, zmTEXT_UNSUBSCRIBE);
    out_.print(kNormal, "\n--- Stopped listening\n");
    out_.listening = false;
    out_.closeLog();
}

} // namespace qutil
