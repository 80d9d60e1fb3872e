#include "SimTestSupport.h"

#include "zplat/clock.h"
#include "zplat/dynlib.h"
#include "zplat/env.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"
#include "zsim/devicestate.h"

namespace simtest {

namespace {

std::string gRoot;
std::string gMachine;

class SimEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        gRoot = zplat::makeTempDirectory("zsim_test_");
        ASSERT_FALSE(gRoot.empty());
        gMachine = zplat::joinPath(gRoot, "machine");
        std::string locks = zplat::joinPath(gRoot, "locks");
        ASSERT_TRUE(zplat::makeDirectories(locks));
        ASSERT_TRUE(zplat::setEnv("ZELMAR_LOCK_DIR", locks));
        ASSERT_TRUE(zplat::setEnv("ZELMAR_SIM_DIR", gMachine));
    }
    void TearDown() override { zplat::removeTree(gRoot); }
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new SimEnvironment);

void putWord(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>(v >> (8 * i));
}

} // namespace

const std::string& machineDirectory() {
    return gMachine;
}

void SimTest::SetUp() {
    std::string error;
    ASSERT_TRUE(machine().setup("", true, &error)) << error;
}

size_t SimTest::deviceIndex(const std::string& name) {
    int i = machine().hardware().deviceIndex(name);
    EXPECT_GE(i, 0) << name;
    return static_cast<size_t>(i < 0 ? 0 : i);
}

void SimTest::defineEnvvar(const std::string& device, const std::string& name, uint32_t type,
                           uint32_t size) {
    zsim::Machine& m = machine();
    size_t dev = deviceIndex(device);
    zsim::Machine::Lock lock(m);
    zsim::DeviceStore store(m, dev);
    zsim::DeviceState st = store.load();
    zsim::Envvar e;
    e.name = name;
    e.type = type;
    e.size = size;
    e.value.assign(size, 0);
    st.envvars.push_back(e);
    ASSERT_TRUE(store.save(st));
}

std::string programCommand(const std::string& name, const std::vector<std::string>& args) {
    return commandLineOf(programBesideTests(name), args);
}

std::string runProgram(const std::string& name, const std::vector<std::string>& args,
                       uint32_t* exitCode) {
    return runToEnd(programCommand(name, args), exitCode);
}

std::string container(size_t codeBytes) {
    std::string c;
    putWord(c, 36);
    putWord(c, 1);
    putWord(c, 0xEBA7ACA4u);
    for (uint32_t v : {1u, 0u, 0u, 3u, 13u, 305u})
        putWord(c, v);
    uint32_t codeBlock = static_cast<uint32_t>((codeBytes + 19) / 4 * 4);
    putWord(c, codeBlock);
    putWord(c, 5);
    putWord(c, 1);
    putWord(c, 0);
    c.append(codeBlock - 16, '\x5A');
    putWord(c, 16);
    putWord(c, 255);
    putWord(c, 0);
    putWord(c, 0);
    return c;
}

} // namespace simtest
