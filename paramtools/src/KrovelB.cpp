// krovel_b: user data, users and channel names of the flash devices, and the
// listing and verification of their parameter memory.
#include "KrovelOptions.h"
#include "paramtools/FlashProtocol.h"
#include "paramtools/Tools.h"

namespace paramtools {

namespace {

constexpr const char* kDefaultNamePassword = "hQMVe8";
constexpr uint32_t kVerifyDelayMs = 5000;

// Everything after the device was opened, up to the stop of programming.
int program(FlashProtocol& fp, Console& con, DeviceHandle h, const KrovelOptions& o) {
    bool readOnly = o.verify || o.read || o.rdimx;
    if (o.passwordGiven) {
        if (!readOnly && fp.start_firmware_stub(h) != 0)
            return kExitProgramming;
        if (o.eraseData) {
            if (fp.parameter_erase_mode(h) != 0)
                return kExitProgramming;
        } else if (!readOnly && fp.parameter_write_mode(h) != 0) {
            return kExitProgramming;
        }
        con.debug("Sending the password of OEM user %d\n", o.oem);
        fp.send_password(h, o.password.data(), o.oem);
    }
    auto missingPassword = [&] {
        con.print("Wrong or missing password; FAILED\n");
        return kExitPassword;
    };

    int result = 0;
    if (!o.users.empty()) {
        if (!o.passwordGiven)
            return missingPassword();
        for (size_t i = 0; i < o.users.size(); ++i) {
            const NewUser& u = o.users[i];
            con.debug("User %d: OEM user %d\n", static_cast<int>(i + 1), u.id);
            if (fp.set_new_user(h, u.id, u.password.data(), o.oem) != 0) {
                con.print("Creating user(%d) FAILED\n", u.id);
                result = kExitProgramming;
                break;
            }
        }
    }
    if (result == 0 && o.setData) {
        if (!o.passwordGiven)
            return missingPassword();
        if (o.oem < 100 || o.oem > 200 || fp.set_user_data(h, o.data.data(), 8, o.oem) != 0) {
            con.print("Setting user's own data FAILED!\n");
            result = kExitProgramming;
        }
    }
    if (result == 0 && o.eraseData) {
        if (!o.passwordGiven)
            return missingPassword();
        if (o.oem < 100 || o.oem > 200 || fp.erase_user_data(h, o.oem) != 0) {
            con.print("Erasing user's own data FAILED!\n");
            result = kExitProgramming;
        }
    }
    if (result == 0 && (o.setName || o.eraseName)) {
        if (o.passwordGiven)
            return missingPassword();
        if (o.channel < 0 || o.channel > 8) {
            printChannelIndexMessage(con);
            return kExitRange;
        }
        if (o.setName && fp.set_channel_name(h, o.channel, o.name.data()) != 0) {
            con.print("Setting channel name FAILED!\n");
            result = kExitProgramming;
        } else if (o.eraseName && fp.erase_channel_name(h, o.channel) != 0) {
            con.print("Erasing channel name FAILED!\n");
            result = kExitProgramming;
        }
    }

    if (result != 0) {
        con.print("\n-- ERROR %d -- \n", result);
        return result;
    }
    if (o.verify) {
        // The device finishes writing its flash before the areas are read.
        if (o.speed != 2)
            con.sleep(kVerifyDelayMs);
        if (fp.verify(h) != 0)
            return kExitVerify;
    }
    if (o.read)
        fp.list_parameter_memory(h, kParamAreaBase);
    if (o.rdimx)
        fp.list_parameter_memory(h, kSecondLayoutBase);
    con.print("\n-- OK --\n");
    return 0;
}

int run(const std::vector<std::string>& args, Console& con, BuildStamp built) {
    con.print("\nZelmar Brisl Flash Programming Utility\n");
    con.print("-----------------------------------------------------------------------\n");
    KrovelOptions o;
    if (int r = parseKrovelOptions(args, KrovelTool::B, con, built, &o); r != 0)
        return r;

    FlashProtocol fp(con, channelNamePassword(kKrovelBPasswordVariable, kDefaultNamePassword),
                     flashGuardWords());
    DeviceHandle h = fp.open_device(o.driver, o.card, true);
    // Operations that end the program at once leave programming as it is;
    // the handle is closed all the same, as the end of the process would.
    try {
        int result = program(fp, con, h, o);
        fp.close_programming(h);
        return result;
    } catch (const ProgramExit&) {
        zplat::closeDevice(h);
        throw;
    }
}

} // namespace

int runKrovelB(const std::vector<std::string>& args, ToolStreams& streams, BuildStamp built) {
    Console con(streams);
    try {
        return run(args, con, built);
    } catch (const ProgramExit& e) {
        return e.code;
    }
}

} // namespace paramtools
