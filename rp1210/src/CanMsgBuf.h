// The CAN message buffer of a CAN connection (records in J1939MsgBuf.h).
#pragma once
#include "J1939MsgBuf.h"

class CanMsgBuf : public MsgBuffer {
  public:
    explicit CanMsgBuf(long size) : MsgBuffer(size) {}

    int NextMessageLength(int selector) override;
    // Client send format: type byte (0 11-bit, 1 29-bit), identifier (2 or 4
    // bytes, most significant first), 0 to 8 data bytes.
    int AddMessage(char* message, int length, unsigned long tag) override;
    // flags: 4 a 29-bit identifier; 0x40 an acknowledged transmission, kept
    // only in echo mode (as an echo).
    int AddMessage(long identifier, unsigned int length, void* data, unsigned int flags,
                   unsigned long time) override;
    // Client read format: time stamp (4), echo byte (echo mode only), type
    // byte, identifier (2 or 4), data.
    int GetMessageA(char* buffer, int size) override;
    // flags out: 4 for a 29-bit identifier, 2 for an 11-bit one.
    int GetMessageA(long* identifier, unsigned int* length, void* data, unsigned int* flags,
                    unsigned long* tag, int selector) override;
};
