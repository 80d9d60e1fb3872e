// The ten RP1210 functions: their checks, results and the library lock.
#include <algorithm>
#include <cstring>

#include "Library.h"
#include "Trace.h"

namespace rp {

namespace {

struct ErrorText {
    int16_t code;
    const char* text;
};

// The texts host applications receive from RP1210_GetErrorMsg, byte for byte
// as they expect them; 204 to 206 send the reader to the published RP1210
// document that defines the INI file's layout.
const ErrorText kErrorTexts[] = {
    {128, "RP1210 32 bit DLL was not initialized."},
    {129, "The client identifier is not recognized as a valid connection handle."},
    {130, "Process already has a connection to the specified device."},
    {131, "RP1210 DLL has already reached maximum number of allowed connections."},
    {132, "Memory could not be de-allocated during the requested operation."},
    {133, "Memory could not be allocated for the requested operation."},
    {134, "The specified device ID is invalid."},
    {135, "Specified device is already in use and does not support multiple connections."},
    {136, "Specified protocol is invalid or unsupported."},
    {137, "The message transmit queue is already full."},
    {138, "The message transmit queue has become corrupt."},
    {139, "The message receive queue is full."},
    {140, "The message receive queue has become corrupt."},
    {141, "The message is to large to fit in the requested location."},
    {142, "The device hardware interface is no longer responding."},
    {143, "Command not supported by this version of the RP1210 DLL."},
    {144, "Command or associated parameters were invalid."},
    {145, "Message transmit notification code.  Check lParam for status."},
    {146, "The requested address could not be claimed."},
    {147, "Unknown how this was intended to be used - ERR_CANNOT_SET_PRIORITY"},
    {148, "Client connection was terminated while waiting on message processing."},
    {149, "Only one connection allowed to this device in the requested Mode."},
    {150, "Mode change is prohibited when multiple clients are connected to the device."},
    {151, "CAN packets can neither be sent or received due to hardware being BUS OFF."},
    {152, "Unable to request an address."},
    {153, "Address was lost to another node on the network."},
    {154, "No description found for specified error code."},
    {155, "Block not supported with current connection configuration."},
    {156, "Operation is not supported when multiple clients are connected to the device."},
    {157, "Client never issued a protect address."},
    {158, "Windows handle must be provided during connection to support notification."},
    {159, "The message was not transmitted."},
    {160, "No more handles are available to perform notification."},
    {161, "Maximum number of filters have been applied to the connection."},
    {162, "Hardware status change notification. RP1210_GetHardwareStatus for details."},
    {202, "zm121032.INI was not found in the Windows OS installation directory."},
    {204, "Required section header not found in zm121032.INI.  See RP1210B specification."},
    {205, "Required key identifier not found in zm121032.INI.  See RP1210B specification."},
    {206, "Invalid key value in zm121032.INI.  See RP1210B specification."},
    {207, "Device defined in zm121032.INI is not supported by the zm121032.DLL."},
    {208, "The Port parameter provided was not valid."},
    {220, "Detected Operating System version is not supported by installed zm121032.DLL."},
    {222, "Command queue is full.  Last command issued was dropped."},
    {224, "Specified CAN baudrate is not supported on this device."},
    {225, "The Broadcast address (0xFF) can not be claimed as a source address."},
    {226, "The maximum number of protected address has been exceeded."},
    {227, "The protected address release failed to free resources."},
    {230, "The COMM device is already in use."},
    {441, "A data link conflict has been detected."},
    {453, "The adapter is failing to respond."},
    {454, "A client is already using the CAN device with a different baudrate."},
    {455, "Multiple connections to the device are being blocked by another client."},
    {456, "A client is already using the J1708 device with a different baudrate."},
    {457, "A client is already using the J1939 device with a different baudrate."},
    {458, "A client is already using the ISO15765 device with a different baudrate."},
};
static_assert(sizeof kErrorTexts / sizeof kErrorTexts[0] == 55);

// Copies text padded with blanks to 16 characters and cut there.
void field16(char* out, const char* text, size_t copyAtMost) {
    size_t n = std::min(std::strlen(text), copyAtMost);
    n = std::min<size_t>(n, 16);
    std::memcpy(out, text, n);
    std::memset(out + n, ' ', 16 - n);
    out[16] = '\0';
}

int16_t errorMessage(int16_t code, char* text) {
    for (const ErrorText& e : kErrorTexts) {
        if (e.code != code)
            continue;
        char out[80] = {};
        std::memcpy(out, e.text, std::strlen(e.text));
        std::memcpy(text, out, sizeof out);
        return 0;
    }
    return 154;
}

} // namespace

int16_t Library::RP1210_ClientConnect(zplat::WindowHandle window, int16_t device,
                                      const char* protocol, int32_t txSize, int32_t rxSize,
                                      int16_t packetizing) {
    const char* text = protocol ? protocol : "";
    rpTrace("RP1210_ClientConnect( -, %d, %s, %ld, %ld, %d)\n", device, text,
            static_cast<long>(txSize), static_cast<long>(rxSize), packetizing);
    if (txSize == 0)
        txSize = 8192;
    if (rxSize == 0)
        rxSize = 8192;
    Locked hold(*this);
    if (!shared_ || !shared_->libraryInitialized)
        return 128;
    int index = rpFindDevice(*shared_, device);
    if (index < 0)
        return 134;
    const rpDevice& d = shared_->deviceIds[index];
    if (d.channel < 0 || d.channel >= kMaxChannels)
        return 142;
    if (rpChannelTaken(window, d.channel))
        return 130;
    if (shared_->channels[d.channel].blocked)
        return 455;
    ProtocolDef def(text, d.baudGiven ? static_cast<int32_t>(d.baud) : 0);
    rpTrace("Protocol requested: %d   Protocol supported %d\n", def.kind,
            static_cast<int>(d.protocolMask));
    if (!def.valid || (static_cast<uint32_t>(def.kind) & d.protocolMask) == 0)
        return 136;
    int client = rpFindFreeClient(*shared_);
    if (client < 0)
        return 131;
    if (def.kind == kKindJ1939)
        stacks_.zmInitJ1939Stacks();
    else if (def.kind != kKindCan)
        return 136;
    int16_t rc = rpOpenChannel(client, def, d.channel, device, window, txSize, rxSize, packetizing);
    return rc != 0 ? rc : static_cast<int16_t>(client);
}

int16_t Library::RP1210_ClientDisconnect(int16_t client) {
    rpTrace("RP1210_ClientDisconnect\n");
    Locked hold(*this);
    if (int16_t error = clientError(client))
        return error;
    rpChannel& c = recordOf(client);
    c.closing = 1;
    int32_t kind = shared_->clients[client].kind;
    hold.release();
    if (kind != kKindCan && kind != kKindJ1939)
        return 0;
    return rpCloseChannel(client) ? 0 : 132;
}

WaitOutcome Library::waitBlocking(rpChannel& c, zplat::Event& event) {
    zplat::Event* events[2] = {&c.shutdownEvent, &event};
    uint32_t timeout = c.blockingTimeout;
    zplat::WaitResult r = zplat::Event::waitAny(events, 2, timeout, nullptr);
    if (c.closing)
        return WaitOutcome::Closing;
    if (r == zplat::WaitResult::Timeout)
        return WaitOutcome::TimedOut;
    return WaitOutcome::Signaled;
}

int16_t Library::RP1210_SendMessage(int16_t client, char* message, int16_t length, int16_t notify,
                                    int16_t block) {
    rpTrace("RP1210_SendMessage(%d, msg, %d, %d, %d)\n", client, length, notify, block);
    if (notify && block) {
        rpTrace("ERR_BLOCK_NOT_ALLOWED\n");
        return 155;
    }
    Locked hold(*this);
    if (!shared_ || !shared_->libraryInitialized) {
        hold.release();
        rpTrace("ERR_DLL_NOT_INITIALIZED\n");
        return 128;
    }
    if (!validClient(client)) {
        hold.release();
        rpTrace("ERR_INVALID_CLIENT_ID\n");
        return 129;
    }
    rpChannel& c = recordOf(client);
    if (notify && !c.window) {
        hold.release();
        rpTrace("ERR_WINDOW_HANDLE_REQUIRED\n");
        return 158;
    }
    ++c.busyCount;
    hold.release();

    int16_t result = 0;
    const uint8_t* m = reinterpret_cast<const uint8_t*>(message);
    bool checked = false;
    if (c.kind == kKindCan) {
        checked = message && length >= 3 &&
                  ((m[0] == 0 && length <= 11) || (m[0] == 1 && length >= 5 && length <= 13));
        if (!checked)
            result = 141;
    } else if (c.kind == kKindJ1939) {
        if (!message || length < 6 || length > 1791) {
            result = 141;
        } else if (length > 14) {
            uint8_t state = stacks_.zmGetJ1939Address(c.handle);
            if (state == kJ1939NullAddress || state != m[4]) {
                result = 157;
            } else {
                if (m[1] < 240)
                    message[0] = 0;
                if (m[3] & 0x80)
                    message[5] = static_cast<char>(0xFF);
                checked = true;
            }
        } else {
            checked = true;
        }
    } else {
        result = 136;
    }

    if (checked) {
        std::unique_lock<std::mutex> sending(c.sendLock);
        uint32_t id = c.lastTxId + 1;
        if ((id & 0x7F) == 0)
            ++id;
        bool tagged = notify || block;
        if (notify &&
            ((id & 0x7F) == (c.lastAckTag & 0x7F) || (c.lastAckTag == 0 && c.lastTxId == 127))) {
            result = 160;
        } else {
            uint32_t tag = id & 0x7FFFFFFFu;
            if (notify)
                tag |= 0x80000000u;
            if (block)
                c.awaitedTag = tag;
            c.txDoneEvent.reset();
            if (!c.txBuffer->AddMessage(message, length, tagged ? tag : 0)) {
                result = 137;
            } else {
                c.txEvent.set();
                rpTrace("RP1210_SendMessage: Set Transmit Event\n");
                if (notify)
                    result = static_cast<int16_t>(id & 0x7F);
                if (tagged)
                    c.lastTxId = id;
                sending.unlock();
                if (block) {
                    rpTrace("RP1210_SendMessage: Entering Wait Multiple Objects in Block "
                            "state\n");
                    switch (waitBlocking(c, c.txDoneEvent)) {
                    case WaitOutcome::Closing:
                        rpTrace("RP1210_SendMessage: Exit due to connection shutdown.\n");
                        result = 148;
                        break;
                    case WaitOutcome::TimedOut:
                        rpTrace("RP1210_SendMessage: Block Timed Out\n");
                        result = kBlockingTimedOut;
                        break;
                    case WaitOutcome::Signaled:
                        result = 0;
                        break;
                    }
                }
            }
        }
    }
    --c.busyCount;
    rpTrace("SendMessage retval = %d\n", result);
    return result;
}

int16_t Library::RP1210_ReadMessage(int16_t client, char* buffer, int16_t size, int16_t block) {
    Locked hold(*this);
    if (!shared_ || !shared_->libraryInitialized) {
        hold.release();
        rpTrace("-ERR_DLL_NOT_INITIALIZED\n");
        return -128;
    }
    if (!validClient(client)) {
        hold.release();
        rpTrace("-ERR_INVALID_CLIENT_ID\n");
        return -129;
    }
    rpChannel& c = recordOf(client);
    if (c.rxBuffer->overflowed()) {
        hold.release();
        rpTrace("-ERR_RX_QUEUE_FULL\n");
        return -139;
    }
    c.rxDataEvent.reset();
    int n = c.rxBuffer->GetMessageA(buffer, size);
    ++c.busyCount;
    hold.release();

    if (n == 0 && block) {
        rpTrace("RP1210_ReadMessage: Entering Block\n");
        switch (waitBlocking(c, c.rxDataEvent)) {
        case WaitOutcome::Closing:
            --c.busyCount;
            return -148;
        case WaitOutcome::TimedOut:
            --c.busyCount;
            return -kBlockingTimedOut;
        case WaitOutcome::Signaled:
            n = c.rxBuffer->GetMessageA(buffer, size);
            break;
        }
    }
    --c.busyCount;
    if (n == -1) {
        rpTrace("-ERR_MESSAGE_TOO_LONG\n");
        return -141;
    }
    return static_cast<int16_t>(n);
}

int16_t Library::RP1210_SendCommand(int16_t command, int16_t client, char* arguments,
                                    int16_t length) {
    rpTrace("RP1210_SendCommand(%d)\n", command);
    {
        Locked hold(*this);
        if (int16_t error = clientError(client))
            return error;
        int32_t kind = shared_->clients[client].kind;
        if (kind != kKindCan && kind != kKindJ1939)
            return 129;
    }
    return rpSendCommand(command, client, reinterpret_cast<const uint8_t*>(arguments), length);
}

void Library::RP1210_ReadVersion(char* dllMajor, char* dllMinor, char* apiMajor, char* apiMinor) {
    rpTrace("RP1210_ReadVersion()\n");
    std::strcpy(dllMajor, "5");
    std::strcpy(dllMinor, "4");
    std::strcpy(apiMajor, "3");
    std::strcpy(apiMinor, "0");
}

int16_t Library::RP1210_ReadDetailedVersion(int16_t client, char* api, char* dll, char* firmware) {
    rpTrace("RP1210_ReadDetailedVersion\n");
    Locked hold(*this);
    if (int16_t error = clientError(client))
        return error;
    field16(api, "3.0", 16);
    const char* behind = std::strchr(kVersionText, ' ');
    field16(dll, behind ? behind + 1 : kVersionText, 17);
    uint16_t words[4] = {};
    int32_t stat =
        can_.getChannelData(shared_->clients[client].channel, kDataFirmware, words, sizeof words);
    hold.release();
    if (stat != 0)
        return 142;
    std::string text = zplat::cformat("%d.%d.%d.%d", words[3], words[2], words[1], words[0]);
    field16(firmware, text.c_str(), 16);
    return 0;
}

int16_t Library::RP1210_GetHardwareStatus(int16_t client, char* buffer, int16_t size,
                                          int16_t block) {
    rpTrace("RP1210_GetHardwareStatus()\n");
    Locked hold(*this);
    if (int16_t error = clientError(client))
        return error;
    rpChannel& c = recordOf(client);
    const rpChanStatus& status = shared_->channels[shared_->clients[client].channel];
    auto setHigh = [&] {
        uint16_t old = c.hwStatusNow.load();
        while (!c.hwStatusNow.compare_exchange_weak(
            old, static_cast<uint16_t>((old & 0xFF) | status.status[0] << 8))) {
        }
    };
    c.hwStatusEvent.reset();
    setHigh();
    ++c.busyCount;
    hold.release();

    int16_t result = 0;
    if (block && c.hwStatusNow.load() == c.hwStatusSeen.load()) {
        rpTrace("RP1210_GetHardwareStatus: Entering Block\n");
        switch (waitBlocking(c, c.hwStatusEvent)) {
        case WaitOutcome::Closing:
            result = 148;
            break;
        case WaitOutcome::TimedOut:
            result = kBlockingTimedOut;
            break;
        case WaitOutcome::Signaled:
            break;
        }
    }
    // The connection stays counted busy until the copy is made, so a close
    // in between cannot take the record away.
    Locked again(*this);
    setHigh();
    uint16_t reported = c.hwStatusNow.load();
    c.hwStatusSeen = reported;
    int n = std::clamp<int>(size, 0, kStatusBytes);
    std::memcpy(buffer, status.status, static_cast<size_t>(n));
    if (size >= 7)
        buffer[6] = static_cast<char>(reported & 0xFF);
    --c.busyCount;
    return result;
}

int16_t Library::RP1210_GetErrorMsg(int16_t code, char* text) {
    rpTrace("RP1210_GetErrorMsg()\n");
    return errorMessage(code, text);
}

int16_t Library::RP1210_GetLastErrorMsg(int16_t code, int32_t* subError, char* text,
                                        int16_t client) {
    rpTrace("RP1210_GetLastErrorMsg\n");
    {
        Locked hold(*this);
        if (int16_t error = clientError(client))
            return error;
        if (subError)
            *subError = -1;
    }
    return errorMessage(code, text);
}

} // namespace rp
