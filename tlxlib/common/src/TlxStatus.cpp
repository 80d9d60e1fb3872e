#include "TlxStatus.h"

#include "TlxDriver.h"

namespace tlx {

int32_t statusFromLio(int32_t lioStatus) {
    switch (lioStatus) {
    case 0:
        return 0;
    case 1:
        return -20;
    case 2:
        return -21;
    case 3:
        return -22;
    case 4:
        return -23;
    case 5:
        return -24;
    case 6:
        return -25;
    case 7:
        return -26;
    case 8:
        return -12;
    case 9:
        return -27;
    case 11:
        return -28;
    case 12:
        return -29;
    case 13:
        return -30;
    case 14:
        return -31;
    default:
        return -1;
    }
}

int32_t statusFromDio(int32_t dioStatus) {
    switch (dioStatus) {
    case 0:
        return 0;
    case 1:
        return -21;
    case 2:
        return -22;
    case 4:
        return -32;
    case 5:
        return -20;
    case 6:
        return -33;
    case 7:
        return -23;
    case 8:
        return -30;
    case 10:
        return -34;
    case 11:
        return -36;
    case 12:
        return -35;
    case 13:
        return -24;
    case 14:
        return -37;
    case 15:
        return -13;
    case 16:
        return -31;
    case 17:
        return -39;
    case 18:
        return -40;
    case 19:
        return -41;
    default:
        return -1;
    }
}

int32_t checkCommandReply(const TlxCommand& command) {
    if (command.reply != kCommandFailedReply)
        return 0;
    if (command.dioStatus != 0)
        return statusFromDio(static_cast<int32_t>(command.dioStatus));
    if (command.lioStatus != 0)
        return statusFromLio(static_cast<int32_t>(command.lioStatus));
    return -1;
}

} // namespace tlx
