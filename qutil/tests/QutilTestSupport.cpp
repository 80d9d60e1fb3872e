#include "QutilTestSupport.h"

#include "qutil/Qutil.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/paths.h"

namespace qutiltest {

namespace {

std::string gRoot;
std::string gWork;

class QutilEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        gRoot = zplat::makeTempDirectory("qutil_test_");
        ASSERT_FALSE(gRoot.empty());
        std::string sim = zplat::joinPath(gRoot, "sim");
        std::string locks = zplat::joinPath(gRoot, "locks");
        gWork = zplat::joinPath(gRoot, "work");
        ASSERT_TRUE(zplat::makeDirectories(sim));
        ASSERT_TRUE(zplat::makeDirectories(locks));
        ASSERT_TRUE(zplat::makeDirectories(gWork));
        ASSERT_TRUE(zplat::setEnv("ZELMAR_SIM_DIR", sim));
        ASSERT_TRUE(zplat::setEnv("ZELMAR_LOCK_DIR", locks));
        zsim::Machine::selectDirectory(sim);
        ASSERT_TRUE(zsim::Machine::current().ok()) << zsim::Machine::current().error();
    }
    void TearDown() override { zplat::removeTree(gRoot); }
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new QutilEnvironment);

void putWord(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i));
}

} // namespace

const std::string& workDirectory() {
    return gWork;
}

std::string workFile(const std::string& name) {
    return zplat::joinPath(gWork, name);
}

qutil::ConsoleIo CapturedConsole::io() {
    qutil::ConsoleIo io;
    io.write = [this](std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.append(text);
        changed_.notify_all();
    };
    io.keyAvailable = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        return !keys_.empty();
    };
    io.readKey = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        if (keys_.empty())
            return -1;
        int k = keys_.front();
        keys_.pop_front();
        return k;
    };
    return io;
}

std::string CapturedConsole::text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
}

bool CapturedConsole::waitFor(const std::string& text, uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return text_.find(text) != std::string::npos; });
}

void CapturedConsole::pressKey(int key) {
    std::lock_guard<std::mutex> lock(mutex_);
    keys_.push_back(key);
}

void QutilTest::SetUp() {
    std::string error;
    ASSERT_TRUE(machine().setup("", true, &error)) << error;
    for (const char* name : {"log.txt", "host.bin", "back.bin"})
        zplat::removeFile(workFile(name));
}

int QutilTest::run(const std::vector<std::string>& args, CapturedConsole& console) {
    std::vector<std::string> all{"qutil"};
    all.insert(all.end(), args.begin(), args.end());
    int code = qutil::runQutil(all, console.io());
    // Later output of this process (gtest's own) must not reach the capture.
    qutil::ProgramState::instance().setConsole({});
    return code;
}

int QutilTest::run(const std::vector<std::string>& args, std::string* output) {
    CapturedConsole console;
    int code = run(args, console);
    *output = console.text();
    return code;
}

zsim::DeviceState QutilTest::deviceState(size_t device) {
    zsim::Machine::Lock lock(machine());
    return zsim::DeviceStore(machine(), device).load();
}

void QutilTest::saveDeviceState(const zsim::DeviceState& state, size_t device) {
    zsim::Machine::Lock lock(machine());
    ASSERT_TRUE(zsim::DeviceStore(machine(), device).save(state));
}

void QutilTest::defineEnvvar(const std::string& name, uint32_t type, uint32_t size,
                             std::vector<uint8_t> value) {
    zsim::DeviceState st = deviceState();
    zsim::Envvar e;
    e.name = name;
    e.type = type;
    e.size = size;
    value.resize(size);
    e.value = std::move(value);
    st.envvars.push_back(e);
    saveDeviceState(st);
}

void QutilTest::injectFault(const std::string& key, int64_t status, int32_t count) {
    zsim::Faults f = machine().faults();
    zsim::RequestFault r;
    r.device = machine().hardware().devices[kCorvo].name;
    r.key = key;
    r.status = status;
    r.count = count;
    f.requests.push_back(r);
    ASSERT_TRUE(machine().setFaults(f));
}

std::vector<zsim::RequestRecord> QutilTest::calls(const std::string& function) {
    std::vector<zsim::RequestRecord> out;
    for (auto& r : machine().requestLog()) {
        if (r.kind == "call" && r.key == function)
            out.push_back(r);
    }
    return out;
}

std::string minimalContainer() {
    std::string c;
    putWord(c, 36); // version block: size, type 1, magic, version words
    putWord(c, 1);
    putWord(c, 0xEBA7ACA4u);
    for (uint32_t v : {1u, 0u, 0u, 3u, 13u, 305u})
        putWord(c, v);
    putWord(c, 24); // code block
    putWord(c, 5);
    putWord(c, 1);
    putWord(c, 0);
    putWord(c, 0x5A5A5A5Au);
    putWord(c, 0x5A5A5A5Au);
    putWord(c, 16); // end block
    putWord(c, 255);
    putWord(c, 0);
    putWord(c, 0);
    return c;
}

} // namespace qutiltest
