// krovel_a: user data, users and channel names of the record devices.
#include "KrovelOptions.h"
#include "paramtools/ParamRecordProtocol.h"
#include "paramtools/Tools.h"

namespace paramtools {

namespace {

constexpr const char* kDefaultNamePassword = "hQMVe8";

// Closes the device when the run ends.
class HandleOwner {
  public:
    explicit HandleOwner(DeviceHandle h) : h_(h) {}
    ~HandleOwner() {
        if (h_ != kInvalidDevice)
            zplat::closeDevice(h_);
    }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;

  private:
    DeviceHandle h_;
};

// The end of a run: the session is committed and ended when everything
// succeeded, and only ended otherwise.
int finish(ParamRecordProtocol& rec, Console& con, DeviceHandle h, int result) {
    if (result != 0) {
        con.print("\n-- ERROR %d -- \n", result);
        rec.end_parameter_session(h);
        return result;
    }
    if (int r = commitAndEndSession(rec, con, h))
        return r;
    con.debug("\n-- OK --\n");
    return 0;
}

int run(const std::vector<std::string>& args, Console& con, BuildStamp built) {
    con.print("\nZelmar Vexa Flash Programming Utility\n");
    con.print("-----------------------------------------------------------------------\n");
    KrovelOptions o;
    if (int r = parseKrovelOptions(args, KrovelTool::A, con, built, &o); r != 0)
        return r;

    ParamRecordProtocol rec(con,
                            channelNamePassword(kKrovelAPasswordVariable, kDefaultNamePassword));
    DeviceHandle h = rec.open_device(o.driver, o.card, true, 5);
    if (h == kInvalidDevice) {
        con.error("\nFailed to open %s device number %d exclusive\n", o.driver.c_str(), o.card);
        return kExitDriver;
    }
    HandleOwner owner(h);

    if (o.passwordGiven && !o.read && !o.verify && rec.begin_parameter_session(h) != 0)
        return kExitProgramming;
    if (o.passwordGiven) {
        con.debug("Sending the password of OEM user %d\n", o.oem);
        rec.send_password(h, o.password.data(), o.oem);
    }

    int result = 0;
    if (!o.users.empty()) {
        if (!o.passwordGiven)
            return kExitPassword;
        for (size_t i = 0; i < o.users.size(); ++i) {
            const NewUser& u = o.users[i];
            con.debug("User %d: OEM user %d\n", static_cast<int>(i + 1), u.id);
            if (rec.set_new_user(h, u.id, u.password.data(), o.oem) != 0) {
                con.print("Creating user(%d) FAILED\n", u.id);
                result = kExitProgramming;
                break;
            }
        }
    }
    if (result == 0 && o.setData) {
        if (!o.passwordGiven)
            return kExitPassword;
        if (o.oem < 100 || o.oem > 200 || rec.set_user_data(h, o.data.data(), 8, o.oem) != 0) {
            con.print("Setting user's own data FAILED!\n");
            result = kExitProgramming;
        }
    }
    if (result == 0 && o.eraseData) {
        if (!o.passwordGiven)
            return kExitPassword;
        if (o.oem < 100 || o.oem > 200 || rec.erase_user_data(h, o.oem) != 0) {
            con.print("Erasing user's own data FAILED!\n");
            result = kExitProgramming;
        }
    }
    if (result == 0 && (o.setName || o.eraseName)) {
        // The channel-name user's own password is sent; another one is refused.
        if (o.passwordGiven)
            return kExitPassword;
        if (o.channel < 0 || o.channel > kMaxChannelIndex) {
            printChannelIndexMessage(con);
            return kExitRange;
        }
        int r = o.setName ? rec.set_channel_name(h, o.channel, o.name.data())
                          : rec.erase_channel_name(h, o.channel);
        if (r != 0) {
            con.print("Setting channel name FAILED!\n");
            result = kExitProgramming;
        }
    }
    return finish(rec, con, h, result);
}

void printResult(Console& con, int code) {
    switch (code) {
    case 0:
        con.debug("OK\n");
        break;
    case -1:
        con.print("Parse error (%d)\n", code);
        break;
    case -2:
        con.print("Flash erase error (%d)\n", code);
        break;
    case -3:
        con.print("Programming error (%d)\n", code);
        break;
    case -4:
        con.print("Validate error (%d)\n", code);
        break;
    case -5:
        con.print("Command line error (%d)\n", code);
        break;
    case -6:
        con.print("Driver communication error (%d)\n", code);
        break;
    case -7:
        con.print("Invalid password error (%d)\n", code);
        break;
    default:
        con.print("Unknown error (%d)\n", code);
    }
}

} // namespace

int runKrovelA(const std::vector<std::string>& args, ToolStreams& streams, BuildStamp built) {
    Console con(streams);
    int code = run(args, con, built);
    printResult(con, code);
    return code;
}

} // namespace paramtools
