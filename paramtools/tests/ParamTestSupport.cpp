#include "ParamTestSupport.h"

#include "zplat/cformat.h"
#include "zplat/device.h"
#include "zplat/files.h"
#include "zsim/devicestate.h"
#include "zsim/driver.h"
#include "zsim/paramstore.h"

namespace paramtest {

namespace {

constexpr size_t kFlashAreaBytes = 0x2000;

bool isFlash(const zsim::DeviceDesc& d) {
    return d.driver == "zcanl" || d.driver == "zcanlr";
}

} // namespace

ToolRun runTool(Tool tool, const std::vector<std::string>& args) {
    CapturedStreams streams;
    paramtools::BuildStamp built{"Jan  1 2024", "12:00:00"};
    ToolRun r;
    switch (tool) {
    case Tool::KrovelA:
        r.code = paramtools::runKrovelA(args, streams, built);
        break;
    case Tool::KrovelB:
        r.code = paramtools::runKrovelB(args, streams, built);
        break;
    case Tool::ZcanfParam:
        r.code = paramtools::runZcanfParam(args, streams, built);
        break;
    }
    r.out = streams.out();
    r.err = streams.err();
    r.all = streams.all();
    r.sleeps = streams.sleeps();
    return r;
}

ProcessRun spawnTool(const std::string& program, const std::vector<std::string>& args) {
    uint32_t code = 0;
    ProcessRun r;
    r.output = simtest::runProgram(program, args, &code);
    // Linux keeps the low byte of a negative exit code, Windows all 32 bits.
    r.code = static_cast<int8_t>(code & 0xFF);
    return r;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

void ParamToolTest::SetUp() {
    zplat::setDeviceProvider(zsim::deviceProvider());
    SimTest::SetUp();
}

std::string ParamToolTest::paramMemory(const std::string& device) {
    zsim::Machine& m = machine();
    zsim::Machine::Lock lock(m);
    zsim::DeviceStore store(m, deviceIndex(device));
    if (zplat::fileExists(store.path("param.bin")))
        return store.readParamMemory();
    const zsim::DeviceDesc& d = store.desc();
    std::string bytes(d.paramBytes, '\xFF');
    size_t area = isFlash(d) ? kFlashAreaBytes : bytes.size();
    bytes.replace(0, area, zsim::factoryParamArea(d, area));
    return bytes;
}

void ParamToolTest::setParamMemory(const std::string& device, const std::string& bytes) {
    zsim::Machine& m = machine();
    zsim::Machine::Lock lock(m);
    ASSERT_TRUE(zsim::DeviceStore(m, deviceIndex(device)).writeParamMemory(bytes));
}

void ParamToolTest::addUser(const std::string& device, uint16_t user, const std::string& password) {
    std::string bytes = paramMemory(device);
    bool flash = isFlash(machine().hardware().devices[deviceIndex(device)]);
    size_t area = flash ? kFlashAreaBytes : bytes.size();
    zsim::ParamArea a(bytes.substr(0, area));
    ASSERT_TRUE(
        a.append(zsim::kParamTypeUser, user, zsim::paramUserData(zsim::kProductionUser, password)));
    bytes.replace(0, area, a.bytes());
    setParamMemory(device, bytes);
}

std::vector<zsim::RequestRecord> ParamToolTest::requests(const std::string& device, uint32_t code) {
    std::string key = zplat::cformat("0x%08X", code);
    std::vector<zsim::RequestRecord> out;
    for (const zsim::RequestRecord& r : machine().requestLog()) {
        if (r.device == device && r.kind == "ioctl" && r.key == key)
            out.push_back(r);
    }
    return out;
}

} // namespace paramtest
