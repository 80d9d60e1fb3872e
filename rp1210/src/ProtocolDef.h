// A client's protocol string ("J1939:Baud=500", "CAN:Baud=500000,TSEG1=12,...")
// parsed into a protocol kind and the two bus-timing register bytes of a CAN
// controller clocked at 16 MHz.
#pragma once
#include <cstdint>
#include <string_view>

namespace rp {

// Protocol kind bits.
enum : int32_t {
    kProtoCan = 1,
    kProtoJ1939 = 2,
    kProtoIso15765 = 4,
    kProtoMultiCan = 8,
    kProtoMultiJ1939 = 16,
    kProtoMultiIso15765 = 32,
    kProtoJ1708 = 64,
    kProtoPlc = 128,
    kProtoJ1850_3H = 256,
    kProtoJ1850_1H = 512,
    kProtoJ1850_104k = 1024,
    kProtoJ1850_416k = 2048,
};

class ProtocolDef {
  public:
    // defaultBaud: the device's configured bit rate in kbit/s, 0 when none.
    ProtocolDef(std::string_view protocol, int32_t defaultBaud);
    virtual ~ProtocolDef() = default;

    int32_t kind = 0;
    int32_t baud = 0;
    int32_t propSeg = 0;
    int32_t phaseSeg1 = 0;
    int32_t phaseSeg2 = 0;
    int32_t sjw = 0;
    int32_t sampleTimes = 1;
    float samplePoint = 0.0f;
    int32_t idSize = 29;
    int32_t channel = 0;
    int32_t valid = 1;
    uint8_t btr0 = 0;
    uint8_t btr1 = 0;

  private:
    void parse(std::string_view protocol);
    void computeTiming();
};

} // namespace rp
