// A host application's view of zm121032: the library loaded by name, its
// functions looked up by their exported names, clients on the simulated
// machine's buses, a peer putting frames on a bus through the simulator.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "FindExport.h"
#include "HostProgram.h"
#include "zplat/api.h"
#include "zplat/dynlib.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"
#include "zplat/process.h"
#include "zplat/window.h"
#include "zsim/machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The machine's default hardware: zcany0 (a Corvo Duo, channels 0 and 1),
// zcanf0 (Corvo FD Duo, 2 and 3), zcany1 (Tallix, 4 and 5), virtual0 (6 and
// 7); channel a of every device on bus 0, channel b on bus 1.
const char* kIni = "[VendorInformation]\n"
                   "Name=Zelmar\n"
                   "MessageString=ZelmarRP1210Host\n"
                   "ErrorString=ZelmarRP1210HostError\n"
                   "TimestampWeight=1000\n"
                   "Devices=1,2,3,4\n"
                   "Protocols=1,2\n"
                   "[ProtocolInformation1]\n"
                   "ProtocolString=CAN\n"
                   "Devices=1,2,3,4\n"
                   "[ProtocolInformation2]\n"
                   "ProtocolString=J1939\n"
                   "Devices=1,2,4\n"
                   "[DeviceInformation1]\n"
                   "DeviceName=Zelmar Corvo Duo\n"
                   "DeviceParams=Chan=0,Serial=10234\n"
                   "[DeviceInformation2]\n"
                   "DeviceName=Zelmar Virtual CAN\n"
                   "DeviceParams=Chan=0\n"
                   "[DeviceInformation3]\n"
                   "DeviceName=Zelmar Corvo Duo\n"
                   "DeviceParams=Chan=0,Serial=99\n"
                   "[DeviceInformation4]\n"
                   "DeviceName=Zelmar Corvo FD Duo\n"
                   "DeviceParams=Chan=1,Baud=250\n";

struct Api {
    using Connect = int16_t(ZK_STDCALL*)(void*, int16_t, const char*, int32_t, int32_t, int16_t);
    using Disconnect = int16_t(ZK_STDCALL*)(int16_t);
    using Send = int16_t(ZK_STDCALL*)(int16_t, char*, int16_t, int16_t, int16_t);
    using Read = int16_t(ZK_STDCALL*)(int16_t, char*, int16_t, int16_t);
    using Command = int16_t(ZK_STDCALL*)(int16_t, int16_t, char*, int16_t);
    using Version = void(ZK_STDCALL*)(char*, char*, char*, char*);
    using Detailed = int16_t(ZK_STDCALL*)(int16_t, char*, char*, char*);
    using Status = int16_t(ZK_STDCALL*)(int16_t, char*, int16_t, int16_t);
    using ErrorMsg = int16_t(ZK_STDCALL*)(int16_t, char*);
    using LastError = int16_t(ZK_STDCALL*)(int16_t, int32_t*, char*, int16_t);

    Connect connect = nullptr;
    Disconnect disconnect = nullptr;
    Send send = nullptr;
    Read read = nullptr;
    Command command = nullptr;
    Version version = nullptr;
    Detailed detailed = nullptr;
    Status status = nullptr;
    ErrorMsg errorMsg = nullptr;
    LastError lastError = nullptr;
};

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cwd_ = zplat::currentDirectory();
        dir_ = zplat::makeTempDirectory("rphost_");
        std::string sim = zplat::joinPath(dir_, "sim");
        ASSERT_TRUE(zplat::makeDirectory(sim));
        ASSERT_TRUE(zplat::setEnv("ZELMAR_SIM_DIR", sim));
        // Named objects of this test only (the lock folder is POSIX's namespace).
        ASSERT_TRUE(zplat::setEnv("ZELMAR_LOCK_DIR", zplat::joinPath(dir_, "locks")));
        zsim::Machine::selectDirectory(sim);
        ASSERT_TRUE(zsim::Machine::current().ok()) << zsim::Machine::current().error();
        ASSERT_TRUE(zplat::setCurrentDirectory(dir_));
        ASSERT_TRUE(zplat::writeFile("zelmar_ZM121032.ini", kIni));
#if !defined(_WIN32)
        // The channel library keeps its state for the life of the process
        // (and the leak checker would see it go with an unloaded library):
        // the host keeps it loaded, while zm121032 comes and goes per test.
        static void* channelLibrary = zplat::loadLibrary("ostrel32");
        ASSERT_NE(channelLibrary, nullptr);
#endif

        lib_ = zplat::loadLibrary("zm121032");
        ASSERT_NE(lib_, nullptr);
        auto find = [&](auto& fn, const char* name) { findExport(lib_, fn, name); };
        find(api_.connect, "RP1210_ClientConnect");
        find(api_.disconnect, "RP1210_ClientDisconnect");
        find(api_.send, "RP1210_SendMessage");
        find(api_.read, "RP1210_ReadMessage");
        find(api_.command, "RP1210_SendCommand");
        find(api_.version, "RP1210_ReadVersion");
        find(api_.detailed, "RP1210_ReadDetailedVersion");
        find(api_.status, "RP1210_GetHardwareStatus");
        find(api_.errorMsg, "RP1210_GetErrorMsg");
        find(api_.lastError, "RP1210_GetLastErrorMsg");
    }
    void TearDown() override {
        for (int16_t c : clients_)
            api_.disconnect(c);
        if (lib_)
            zplat::freeLibrary(lib_);
        zsim::Machine::selectDirectory("");
        zplat::setCurrentDirectory(cwd_);
        zplat::removeTree(dir_);
    }

    int16_t connect(int16_t device, const char* protocol, void* window = nullptr) {
        int16_t c = api_.connect(window, device, protocol, 0, 0, 0);
        if (c >= 0 && c < 32) {
            clients_.push_back(c);
            Bytes timeout = {100, 200}; // 20 s for blocking calls
            EXPECT_EQ(command(215, c, timeout), 0);
        }
        return c;
    }
    void disconnect(int16_t c) {
        EXPECT_EQ(api_.disconnect(c), 0);
        clients_.erase(std::find(clients_.begin(), clients_.end(), c));
    }
    int16_t send(int16_t c, Bytes m, int16_t notify = 0, int16_t block = 0) {
        return api_.send(c, reinterpret_cast<char*>(m.data()), static_cast<int16_t>(m.size()),
                         notify, block);
    }
    int16_t command(int16_t number, int16_t c, Bytes args) {
        return api_.command(number, c,
                            args.empty() ? nullptr : reinterpret_cast<char*>(args.data()),
                            static_cast<int16_t>(args.size()));
    }
    Bytes read(int16_t c, int16_t* result = nullptr) {
        Bytes out(2048);
        int16_t n = api_.read(c, reinterpret_cast<char*>(out.data()), 2048, 1);
        if (result)
            *result = n;
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return out;
    }
    // Reads until a message that the predicate takes; the others are skipped.
    Bytes readUntil(int16_t c, const std::function<bool(const Bytes&)>& wanted) {
        for (int i = 0; i < 50; ++i) {
            int16_t n = 0;
            Bytes m = read(c, &n);
            if (n <= 0)
                return {};
            if (wanted(m))
                return m;
        }
        return {};
    }
    int16_t claim(int16_t c, uint8_t address, uint8_t nameTop) {
        Bytes args = {address, 1, 2, 3, 4, 5, 6, 7, nameTop, 0};
        return command(19, c, args);
    }
    // A frame put on the bus by a node outside the library.
    void peer(uint32_t bus, uint32_t id, Bytes data, bool extended) {
        zsim::Frame f;
        f.id = id;
        f.flags = extended ? zsim::kFrameExtended : 0;
        f.setData(data.data(), static_cast<uint32_t>(data.size()));
        ASSERT_TRUE(zsim::Machine::current().writeFrame(bus, f));
    }
    // Whether a frame with this identifier went over the bus.
    bool onBus(uint32_t bus, uint32_t id) {
        for (const zsim::Frame& f : zsim::Machine::current().recentFrames(bus, 256))
            if (f.id == id)
                return true;
        return false;
    }

    Api api_;
    void* lib_ = nullptr;
    std::vector<int16_t> clients_;
    std::string cwd_;
    std::string dir_;
};

bool eventually(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST_F(HostTest, VersionsAndErrorTexts) {
    char a[20], b[20], c[20], d[20];
    api_.version(a, b, c, d);
    EXPECT_STREQ(a, "5");
    EXPECT_STREQ(d, "0");
    char text[80];
    EXPECT_EQ(api_.errorMsg(441, text), 0);
    EXPECT_STREQ(text, "A data link conflict has been detected.");
    EXPECT_EQ(api_.errorMsg(203, text), 154);
    int16_t client = connect(1, "CAN");
    ASSERT_EQ(client, 0);
    EXPECT_EQ(api_.detailed(client, a, b, c), 0);
    EXPECT_STREQ(b, "5.41 (BETA)     ");
    EXPECT_STREQ(c, "0.118.2.4       "); // the device's firmware 4.2.118
    int32_t sub = 0;
    EXPECT_EQ(api_.lastError(136, &sub, text, client), 0);
    EXPECT_EQ(sub, -1);
}

TEST_F(HostTest, ErrorCodes) {
    EXPECT_EQ(connect(9, "CAN"), 134);
    EXPECT_EQ(connect(3, "CAN"), 142); // no device with that serial number
    EXPECT_EQ(connect(1, "J1708"), 136);
    int16_t client = connect(1, "CAN");
    ASSERT_EQ(client, 0);
    EXPECT_EQ(connect(1, "CAN"), 130);
    EXPECT_EQ(send(client, {0, 1, 2}, 1, 1), 155);
    EXPECT_EQ(send(client, {0, 1, 2}, 1, 0), 158);
    EXPECT_EQ(send(client, {0, 1}), 141);
    EXPECT_EQ(send(7, {0, 1, 2}), 129);
    EXPECT_EQ(command(14, client, {}), 143);
    EXPECT_EQ(command(200, client, {}), 144);
    char small[4];
    EXPECT_EQ(api_.read(client, small, 4, 0), 0);
    disconnect(client);
    EXPECT_EQ(api_.disconnect(client), 129);
}

TEST_F(HostTest, CanMessagesBetweenTwoClientsOnOneBus) {
    int16_t a = connect(1, "CAN:Baud=500");
    int16_t b = connect(2, "CAN:Baud=500");
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    ASSERT_EQ(command(3, b, {}), 0);
    ASSERT_EQ(send(a, {0, 0x01, 0x23, 0xDE, 0xAD}), 0);
    ASSERT_EQ(send(a, {1, 0x18, 0xFE, 0xCA, 0x01, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 1), 0);
    Bytes m = read(b);
    ASSERT_EQ(m.size(), 9u);
    EXPECT_EQ(Bytes(m.begin() + 4, m.end()), (Bytes{0, 0x01, 0x23, 0xDE, 0xAD}));
    m = read(b);
    ASSERT_EQ(m.size(), 17u);
    EXPECT_EQ(Bytes(m.begin() + 4, m.begin() + 9), (Bytes{1, 0x18, 0xFE, 0xCA, 0x01}));

    // Echo: the sender reads its own message, marked.
    ASSERT_EQ(command(16, a, {1}), 0);
    ASSERT_EQ(send(a, {0, 0x05, 0x55}), 0);
    m = read(a);
    ASSERT_EQ(m.size(), 8u);
    EXPECT_EQ(m[4], 1);
}

TEST_F(HostTest, FiltersPassOnlyWhatTheyMatch) {
    int16_t client = connect(2, "CAN");
    ASSERT_EQ(command(4, client, {0, 0, 0, 0x07, 0xFF, 0, 0, 0x01, 0x23}), 0);
    peer(0, 0x124, {1}, false);
    peer(0, 0x123, {2}, true);
    peer(0, 0x123, {3}, false);
    Bytes m = read(client);
    EXPECT_EQ(Bytes(m.begin() + 4, m.end()), (Bytes{0, 0x01, 0x23, 3}));
}

TEST_F(HostTest, NotificationsReachTheWindow) {
    zplat::MessageWindow window;
    ASSERT_TRUE(window.create());
    int16_t sender = connect(1, "CAN", window.handle());
    ASSERT_EQ(sender, 0);
    zplat::MessageWindow other;
    ASSERT_TRUE(other.create());
    int16_t receiver = connect(2, "CAN", other.handle());
    ASSERT_EQ(command(3, receiver, {}), 0);

    int16_t id = send(sender, {0, 0x01, 0x11}, 1, 0);
    EXPECT_EQ(id, 1);
    zplat::WindowMessage msg;
    ASSERT_TRUE(window.next(&msg, 20000));
    EXPECT_EQ(msg.message, zplat::registerWindowMessage("ZelmarRP1210HostError"));
    EXPECT_EQ(msg.wParam, 145u);
    EXPECT_EQ(msg.lParam, id);
    ASSERT_TRUE(other.next(&msg, 20000));
    EXPECT_EQ(msg.message, zplat::registerWindowMessage("ZelmarRP1210Host"));
    EXPECT_EQ(msg.wParam, 0u);
}

TEST_F(HostTest, J1939ClaimAndMessagesBetweenTwoClients) {
    int16_t a = connect(1, "J1939:Baud=250");
    int16_t b = connect(2, "J1939:Baud=250");
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    ASSERT_EQ(send(a, {0x00, 0xEF, 0x00, 6, 0x80, 0x90, 1, 2, 3, 4, 5, 6, 7, 8, 9}), 157);
    ASSERT_EQ(claim(a, 0x80, 0x10), 0);
    ASSERT_EQ(claim(b, 0x90, 0x20), 0);
    EXPECT_TRUE(onBus(0, 0x18EEFF80));
    EXPECT_TRUE(onBus(0, 0x18EEFF90));
    ASSERT_EQ(command(3, b, {}), 0);

    // A single frame to b's address.
    ASSERT_EQ(send(a, {0x00, 0xEF, 0x00, 6, 0x80, 0x90, 0xAA}), 0);
    Bytes m = readUntil(b, [](const Bytes& x) { return x.size() == 11 && x[10] == 0xAA; });
    EXPECT_EQ(Bytes(m.begin() + 4, m.end()), (Bytes{0x00, 0xEF, 0x00, 6, 0x80, 0x90, 0xAA}));

    // 20 bytes connection mode to b, 30 bytes broadcast.
    Bytes rts = {0x00, 0xEF, 0x00, 6, 0x80, 0x90};
    for (int i = 0; i < 20; ++i)
        rts.push_back(static_cast<uint8_t>(i));
    ASSERT_EQ(send(a, rts), 0);
    m = readUntil(b, [](const Bytes& x) { return x.size() == 30; });
    ASSERT_EQ(m.size(), 30u);
    EXPECT_EQ(Bytes(m.begin() + 4, m.end()), rts);

    Bytes bam = {0xCA, 0xFE, 0x00, 6, 0x80, 0xFF};
    for (int i = 0; i < 30; ++i)
        bam.push_back(static_cast<uint8_t>(100 + i));
    ASSERT_EQ(send(a, bam), 0);
    m = readUntil(b, [](const Bytes& x) { return x.size() == 40; });
    ASSERT_EQ(m.size(), 40u);
    EXPECT_EQ(Bytes(m.begin() + 4, m.end()), bam);
}

TEST_F(HostTest, APeerTakesTheAddressAway) {
    int16_t client = connect(1, "J1939:Baud=250");
    ASSERT_EQ(claim(client, 0x80, 0x50), 0);
    Bytes longer = {0xCA, 0xFE, 0x00, 6, 0x80, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(send(client, longer), 0);
    // A request for address claimed is answered with the claim once more.
    size_t claims = 0;
    for (const zsim::Frame& f : zsim::Machine::current().recentFrames(0, 256))
        claims += f.id == 0x18EEFF80;
    peer(0, 0x18EAFF33, {0x00, 0xEE, 0x00}, true);
    EXPECT_TRUE(eventually([&] {
        size_t n = 0;
        for (const zsim::Frame& f : zsim::Machine::current().recentFrames(0, 256))
            n += f.id == 0x18EEFF80;
        return n > claims;
    }));
    // A node with a smaller NAME claims the same address.
    peer(0, 0x18EEFF80, {1, 2, 3, 4, 5, 6, 7, 0x10}, true);
    EXPECT_TRUE(eventually([&] { return send(client, longer) == 157; }));
}

// The test host program in a process of its own.
class OtherProcess : public HostProgram {
  public:
    explicit OtherProcess(const std::string& stopFile)
        : HostProgram(RP1210HOST_PATH, stopFile, "disconnect=") {}
};

TEST_F(HostTest, TwoProcessesShareTheChannelTables) {
    OtherProcess other(zplat::joinPath(dir_, "stop"));
    ASSERT_TRUE(other.start("1 CAN:Baud=500"));
    ASSERT_EQ(other.line("connect="), "connect=0");
    ASSERT_EQ(other.line("ready"), "ready");
    EXPECT_EQ(connect(1, "CAN:Baud=250"), 454);
    int16_t mine = connect(1, "CAN:Baud=500");
    ASSERT_EQ(mine, 1);
    EXPECT_EQ(command(29, mine, {}), 156);
    EXPECT_EQ(command(0, mine, {}), 156);
    other.stop();
    EXPECT_EQ(command(29, mine, {}), 0);
    OtherProcess third(zplat::joinPath(dir_, "stop"));
    ASSERT_TRUE(third.start("1 CAN:Baud=500"));
    EXPECT_EQ(third.line("connect="), "connect=455");
}

TEST_F(HostTest, J1939BetweenTwoProcessesOnOneChannel) {
    OtherProcess other(zplat::joinPath(dir_, "stop"));
    ASSERT_TRUE(other.start("1 J1939:Baud=250 claim 0x90 read"));
    ASSERT_EQ(other.line("connect="), "connect=0");
    ASSERT_EQ(other.line("claim="), "claim=0");
    ASSERT_EQ(other.line("ready"), "ready");
    int16_t mine = connect(1, "J1939:Baud=250");
    ASSERT_EQ(mine, 1);
    ASSERT_EQ(claim(mine, 0x80, 0x10), 0);
    Bytes m = {0x00, 0xEF, 0x00, 6, 0x80, 0x90};
    for (int i = 0; i < 20; ++i)
        m.push_back(static_cast<uint8_t>(0xA0 + i));
    ASSERT_EQ(send(mine, m), 0);
    // Time stamp, then the message as it was sent.
    std::string line;
    do {
        line = other.line("read=");
        ASSERT_FALSE(line.empty());
    } while (line.size() != 5 + 2 * 30);
    EXPECT_EQ(line.substr(5 + 8), "00ef0006809"
                                  "0a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3");
    other.stop();
}

TEST_F(HostTest, AnOpenConnectionKeepsTheLibraryLoaded) {
    int16_t client = connect(1, "CAN");
    ASSERT_EQ(client, 0);
    // The host lets go of the library with the connection open and loads it
    // again: the same library, the connection still there.
    ASSERT_TRUE(zplat::freeLibrary(lib_));
    lib_ = zplat::loadLibrary("zm121032");
    ASSERT_NE(lib_, nullptr);
    auto status =
        reinterpret_cast<Api::Status>(zplat::findSymbol(lib_, "RP1210_GetHardwareStatus"));
    char bytes[18];
    EXPECT_EQ(status(client, bytes, 18, 0), 0);
    disconnect(client);
}

TEST_F(HostTest, HardwareStatusOfTheChannel) {
    int16_t client = connect(1, "CAN");
    char status[18];
    EXPECT_EQ(api_.status(client, status, 18, 0), 0);
    EXPECT_EQ(status[0], 3); // hardware class of type 40
    EXPECT_EQ(status[1], 1);
    EXPECT_EQ(status[6] & 1, 1);
    EXPECT_EQ(status[7], 1);
}

} // namespace
