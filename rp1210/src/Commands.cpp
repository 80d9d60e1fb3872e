// RP1210_SendCommand's commands.
#include <cstring>

#include "Library.h"
#include "Trace.h"
#include "zplat/clock.h"

namespace rp {

int16_t Library::rpSendCommand(int16_t command, int16_t client, const uint8_t* args,
                               int16_t length) {
    Locked hold(*this);
    // The lock was free for a moment since the validation: the client may
    // have disconnected in between.
    if (!validClient(client))
        return 129;
    rpChannel& c = recordOf(client);
    int32_t channel = shared_->clients[client].channel;
    rpChanStatus& status = shared_->channels[channel];
    bool isCan = c.kind == kKindCan;

    auto busOnRetry = [&] {
        if (!c.busOn && isCan && can_.busOn(c.handle) == 0)
            c.busOn = 1;
    };
    auto oneByte = [&](uint8_t* value) {
        if (!args || length != 1 || args[0] > 1)
            return false;
        *value = args[0];
        return true;
    };

    switch (command) {
    case 0: {
        if (status.userCount > 1)
            return 156;
        int16_t result = 0;
        if (isCan && can_.resetBus(c.handle) != 0)
            result = 142;
        hold.release();
        rpCloseChannel(client);
        return result;
    }
    case 3:
        c.filters->passAll();
        busOnRetry();
        return 0;
    case 4:
    case 5: {
        if (length > 0 && !args)
            return 144;
        int16_t result = static_cast<int16_t>(c.filters->add(args, length));
        if (result == 0)
            busOnRetry();
        return result;
    }
    case 14:
        return 143;
    case 16: {
        uint8_t value;
        if (!oneByte(&value))
            return 144;
        if (value != c.echo) {
            rpTrace("Echo mode changed to %d \n", value);
            c.rxBuffer->lock();
            c.txBuffer->lock();
            c.rxBuffer->clear();
            c.txBuffer->clear();
            c.rxBuffer->setEcho(value);
            c.txBuffer->setEcho(value);
            c.echo = value;
            c.txBuffer->unlock();
            c.rxBuffer->unlock();
        }
        return 0;
    }
    case 17:
        c.filters->discardAll();
        busOnRetry();
        return 0;
    case 18: {
        uint8_t value;
        if (!oneByte(&value))
            return 144;
        if (value != c.messageReceive && value == 0)
            c.rxBuffer->clear();
        c.messageReceive = value;
        return 0;
    }
    case 19: {
        if (!args || length != 10)
            return 144;
        uint8_t mode = args[9];
        if (mode != 0 && mode != 2)
            return 143;
        // A CAN connection has no stack of its own; the number in its record
        // could be another connection's.
        if (isCan)
            return 143;
        // Address 255 would read as "claim running" for ever.
        if (args[0] == kJ1939Global)
            return 144;
        std::memcpy(c.name, args + 1, 8);
        stacks_.zmReleaseJ1939Address(c.stack);
        stacks_.zmClaimJ1939Address(c.stack, args[0], c.name);
        if (mode == 0) {
            uint8_t state;
            while ((state = stacks_.zmGetJ1939Address(c.stack)) == kJ1939Global)
                zplat::sleepMilliseconds(1);
            if (state == kJ1939NullAddress)
                return 146;
        }
        return 0;
    }
    case 21:
    case 22:
        return 144;
    case 25:
    case 26: {
        uint8_t value;
        if (!oneByte(&value))
            return 144;
        c.filters->setMatchingPasses(value == 0);
        return 0;
    }
    case 27: {
        if (isCan)
            return 143;
        if (!args || length != 4)
            return 144;
        uint32_t ms =
            args[0] | uint32_t(args[1]) << 8 | uint32_t(args[2]) << 16 | uint32_t(args[3]) << 24;
        if (ms < 10 || ms > 10000)
            return 144;
        stacks_.zmSetJ1939BamInterval(c.stack, ms);
        return 0;
    }
    case 28: {
        if (!args)
            return 144;
        uint16_t value = length >= 2 ? static_cast<uint16_t>(args[0] | args[1] << 8)
                                     : (length == 1 ? args[0] : 0);
        rpTrace("New Max Error Length = %d", value);
        if (length != 2 || value < 80)
            return 144;
        c.maxErrorLength = value;
        rpTrace("Accepted New Max Error Length = %d", value);
        return 0;
    }
    case 29:
        if (length != 0 || args)
            return 144;
        if (status.userCount > 1)
            return 156;
        status.blocked = 1;
        rpTrace("Blocked all other clients from connecting to device %d\n", channel);
        return 0;
    case 31:
        if (isCan)
            return 143;
        stacks_.zmReleaseJ1939Address(c.stack);
        return 0;
    case 215:
        if (!args || length != 2)
            return 144;
        {
            uint32_t ms = uint32_t(args[0]) * args[1];
            c.blockingTimeout = ms == 0 ? zplat::kInfinite : ms;
        }
        return 0;
    default:
        return 144;
    }
}

} // namespace rp
