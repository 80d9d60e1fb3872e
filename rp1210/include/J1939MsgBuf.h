// Message buffers of the RP1210 library: circular byte buffers of
// variable-length message records. The library keeps one receive and one
// transmit buffer per connection; J1939MsgBuf is also exported, so outside
// programs can keep J1939 messages in the same records.
//
// Record formats (multi-byte values most significant byte first unless said):
//   CAN:   header (bits 0-3 data length 0..8, bit 6 29-bit identifier, bit 7
//          echo), time stamp (4), tag (4), identifier (2 or 4), data.
//   J1939: header 0x40 | data length (0..8), or 0x60 and a 2-byte length in
//          host order; bit 7 echo; time stamp (4), tag (4), parameter group
//          number (3, least significant first), priority, source address,
//          destination address, data.
//
// Cursor selectors: 1 reads at the commit cursor and moves both read cursors;
// 2 reads at the commit cursor and moves it alone (commit..transmit is what
// was transmitted and not yet acknowledged); 3 reads at the transmit cursor
// and moves it alone.
//
// The two GetMessage members carry the name GetMessageA, which is what the
// Windows headers' ANSI mapping makes of GetMessage: code that includes
// <windows.h> may call them as GetMessage.
#pragma once
#include <cstdint>

#if defined(ZM121032_BUILDING)
#if defined(_WIN32)
#define ZM121032_CLASS __declspec(dllexport)
#else
#define ZM121032_CLASS __attribute__((visibility("default")))
#endif
#elif defined(_WIN32)
#define ZM121032_CLASS __declspec(dllimport)
#else
#define ZM121032_CLASS
#endif

enum : int {
    kSelectCommitBoth = 1, // read at the commit cursor, move both read cursors
    kSelectCommit = 2,     // read at the commit cursor, move it alone
    kSelectTransmit = 3,   // read at the transmit cursor, move it alone
};

// The abstract buffer. Its non-virtual operations are the library's own and
// are not exported.
class MsgBuffer {
  public:
    explicit MsgBuffer(long size);
    virtual ~MsgBuffer();
    MsgBuffer(const MsgBuffer&) = delete;
    MsgBuffer& operator=(const MsgBuffer&) = delete;

    // Length the next record has in the client's read format; 0 when empty.
    virtual int NextMessageLength(int selector) = 0;
    // Adds a client message (send format); 1 stored, 0 not.
    virtual int AddMessage(char* message, int length, unsigned long tag) = 0;
    // Adds a received or acknowledged frame; 1 stored, 0 not.
    virtual int AddMessage(long identifier, unsigned int length, void* data, unsigned int flags,
                           unsigned long time) = 0;
    // Takes the next record (selector 1) in the client's read format: its
    // length, 0 when empty, -1 when it does not fit (then it stays).
    virtual int GetMessageA(char* buffer, int size) = 0;
    // Takes the next record for the selector as frame parts; 1 taken, 0 empty.
    virtual int GetMessageA(long* identifier, unsigned int* length, void* data, unsigned int* flags,
                            unsigned long* tag, int selector) = 0;

    void clear();
    void lock();
    void unlock();
    void setEcho(int on);
    int echo() const { return static_cast<int>(echo_); }
    bool overflowed();
    bool allocationFailed() const { return (flags_ & kAllocFailed) != 0; }
    bool hasRoom(int n);
    void put(const void* bytes, int n);
    void take(void* buffer, int n, int selector);
    void peek(void* buffer, int skip, int n, int selector);
    bool isEmpty(int selector);
    bool available(int n, int selector);
    // An add found no room.
    void markOverflow() { flags_ |= kOverflow; }

  protected:
    enum : uint32_t { kAllocFailed = 1, kOverflow = 2 };

    uint32_t flags_ = 0;
    unsigned char* storage_ = nullptr;
    uint32_t size_ = 0;
    unsigned char* commit_ = nullptr;
    unsigned char* transmit_ = nullptr;
    unsigned char* write_ = nullptr;
    uint32_t echo_ = 0;

  private:
    int used(int selector) const;
    unsigned char* cursor(int selector) const;
    void copyOut(const unsigned char* from, void* to, int n) const;
    void advance(unsigned char*& cursor, int n) const;

    // Room for the lock: the size of a critical section on 32-bit Windows,
    // which keeps the object at its published 56 bytes there.
#if defined(_WIN32) && !defined(_WIN64)
    static constexpr int kLockBytes = 24;
#else
    static constexpr int kLockBytes = 64;
#endif
    alignas(void*) unsigned char lock_[kLockBytes];
};

class ZM121032_CLASS J1939MsgBuf : public MsgBuffer {
  public:
    explicit J1939MsgBuf(long size);
    ~J1939MsgBuf() override;

    int NextMessageLength(int selector) override;
    int AddMessage(char* message, int length, unsigned long tag) override;
    int AddMessage(long identifier, unsigned int length, void* data, unsigned int flags,
                   unsigned long time) override;
    int GetMessageA(char* buffer, int size) override;
    int GetMessageA(long* identifier, unsigned int* length, void* data, unsigned int* flags,
                    unsigned long* tag, int selector) override;
    // Adds a received J1939 message with its destination address: up to 8
    // data bytes the destination follows from the group number as for
    // AddMessage, a longer message keeps its group number and the given one.
    int AddJMessage(long identifier, char destination, unsigned int length, void* data,
                    unsigned long time);
};
