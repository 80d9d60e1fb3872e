// Conversions of the logger services: volume-format versions that follow
// from a firmware version, and the temperature reading of the status reply.
#pragma once
#include <cstdint>

namespace tlx {

// ZTF major 3 for a firmware major above 3, else 5.
uint32_t ztfMajorFromFirmware(uint32_t firmwareMajor);
// LIF major 6 for a ZTF major of 5 or more, else 5.
uint32_t lifMajorFromZtf(uint32_t ztfMajor);
// Whole degrees Celsius: a thermistor reading (sensor kind 2), kelvin (kind 3),
// else -273 (no sensor).
int32_t temperatureFromStatus(uint8_t sensorKind, uint16_t raw);

} // namespace tlx
