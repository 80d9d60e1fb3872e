#include "ncd/NcdTexts.h"

#include <cstdarg>
#include <cstring>

#include "zplat/lasterror.h"
#include "zplat/trace.h"

namespace ncd {

namespace {

constexpr size_t kTraceBytes = 1000;
constexpr size_t kEventTextBytes = 360;

char gEventText[kEventTextBytes];
char gFlagText[128];
char gBusStatusText[64];

// Appends to a fixed buffer, cutting what does not fit.
void append(char* buffer, size_t size, const char* format, ...) ZPLAT_PRINTF_FORMAT(3, 4);
void append(char* buffer, size_t size, const char* format, ...) {
    size_t used = std::strlen(buffer);
    if (used + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    zplat::cvsnprintf(buffer + used, size - used, format, args);
    va_end(args);
}

const char* flagWords(uint8_t flags) {
    gFlagText[0] = 0;
    static const struct {
        uint8_t bit;
        const char* word;
    } words[] = {{MSGFLAG_ERROR_FRAME, " ERROR_FRAME"},
                 {MSGFLAG_OVERRUN, " OVERRUN"},
                 {MSGFLAG_REMOTE_FRAME, " REMOTE_FRAME"},
                 {MSGFLAG_TX, " TX"},
                 {MSGFLAG_TXRQ, " TXRQ"},
                 {MSGFLAG_NERR, " NERR"},
                 {MSGFLAG_WAKEUP, " WAKEUP"}};
    for (const auto& w : words) {
        if (flags & w.bit)
            append(gFlagText, sizeof gFlagText, "%s", w.word);
    }
    return gFlagText;
}

const char* busStatusWords(uint8_t status) {
    gBusStatusText[0] = 0;
    static const struct {
        uint8_t bit;
        const char* word;
    } words[] = {{CHIPSTAT_ERROR_ACTIVE, " ACTIVE"},
                 {CHIPSTAT_ERROR_WARNING, " WARNING"},
                 {CHIPSTAT_ERROR_PASSIVE, " PASSIVE"},
                 {CHIPSTAT_BUSOFF, " BUSOFF"}};
    for (const auto& w : words) {
        if (status & w.bit)
            append(gBusStatusText, sizeof gBusStatusText, "%s", w.word);
    }
    return gBusStatusText;
}

unsigned long ul(uint32_t v) {
    return static_cast<unsigned long>(v);
}

void messageText(const NcdEvent& e, const char* kind) {
    const NcdMsgData& m = e.tagData.msg;
    append(gEventText, sizeof gEventText, "%s c=%u, t=%lu, id=%04lX l=%u, ", kind, e.chanIndex,
           ul(e.timeStamp), ul(m.id), m.dlc);
    unsigned shown = m.dlc < 8 ? m.dlc : 8;
    for (unsigned i = 0; i < shown; ++i)
        append(gEventText, sizeof gEventText, "%02X", m.data[i]);
}

} // namespace

const char* ncdGetErrorStringText(uint32_t status) {
    switch (static_cast<uint16_t>(status)) {
    case VSUCCESS:
        return "VSUCCESS";
    case VPENDING:
        return "VPENDING";
    case VERR_QUEUE_IS_EMPTY:
        return "VERR_QUEUE_IS_EMPTY";
    case VERR_QUEUE_IS_FULL:
        return "VERR_QUEUE_IS_FULL";
    case VERR_TX_NOT_POSSIBLE:
        return "VERR_TX_NOT_POSSIBLE";
    case VERR_WRONG_PARAMETER:
        return "VERR_WRONG_PARAMETER";
    case VERR_TWICE_REGISTER:
        return "VERR_TWICE_REGISTER";
    case VERR_INVALID_CHAN_INDEX:
        return "VERR_INVALID_CHAN_INDEX";
    case VERR_INVALID_ACCESS:
        return "VERR_INVALID_ACCESS";
    case VERR_PORT_IS_OFFLINE:
        return "VERR_PORT_IS_OFFLINE";
    case VERR_CHAN_IS_ONLINE:
        return "VERR_CHAN_IS_ONLINE";
    case VERR_NOT_IMPLEMENTED:
        return "VERR_NOT_IMPLEMENTED";
    case VERR_INVALID_PORT:
        return "VERR_INVALID_PORT";
    case VERR_HW_NOT_READY:
        return "VERR_HW_NOT_READY";
    case VERR_CMD_TIMEOUT:
        return "VERR_CMD_TIMEOUT";
    case VERR_HW_NOT_PRESENT:
        return "VERR_HW_NOT_PRESENT";
    case VERR_NOTIFY_ALREADY_ACTIVE:
        return "VERR_NOTIFY_ALREADY_ACTIVE";
    case VERR_CANNOT_OPEN_DRIVER:
        return "VERR_CANNOT_OPEN_DRIVER";
    case VERROR:
        return "VERROR";
    default:
        return "???";
    }
}

const char* ncdGetEventStringText(const NcdEvent* event) {
    if (!event)
        return "NULL";
    const NcdEvent& e = *event;
    gEventText[0] = 0;
    switch (e.tag) {
    case V_RECEIVE_MSG:
        if (e.tagData.msg.flags & MSGFLAG_ERROR_FRAME)
            append(gEventText, sizeof gEventText, "RX_MSG c=%u, t=%lu, type=%04lX, ", e.chanIndex,
                   ul(e.timeStamp), ul(e.tagData.msg.id));
        else
            messageText(e, "RX_MSG");
        append(gEventText, sizeof gEventText, "%s tid=%02X", flagWords(e.tagData.msg.flags),
               e.transId);
        break;
    case V_TRANSMIT_MSG:
        messageText(e, "TX_MSG");
        append(gEventText, sizeof gEventText, "%s tid=%02X", flagWords(e.tagData.msg.flags),
               e.transId);
        break;
    case V_STATISTIC_STD:
        append(gEventText, sizeof gEventText,
               "STATISTIC c=%u, t=%lu, stdData=%lu stdRem=%lu err=%lu load=%u", e.chanIndex,
               ul(e.timeStamp), ul(e.tagData.statistic.stdData), ul(e.tagData.statistic.stdRem),
               ul(e.tagData.statistic.err), e.tagData.statistic.load);
        break;
    case V_STATISTIC_EXT:
        append(gEventText, sizeof gEventText,
               "STATISTIC c=%u, t=%lu, extData=%lu extRem=%lu ovr=%lu", e.chanIndex,
               ul(e.timeStamp), ul(e.tagData.statisticExt.extData),
               ul(e.tagData.statisticExt.extRem), ul(e.tagData.statisticExt.ovr));
        break;
    case V_CHIP_STATE:
        append(gEventText, sizeof gEventText,
               "CHIP_STATE c=%u, t=%lu, busStatus=%s, txErrCnt=%u, rxErrCnt=%u", e.chanIndex,
               ul(e.timeStamp), busStatusWords(e.tagData.chipState.busStatus),
               e.tagData.chipState.txErrCnt, e.tagData.chipState.rxErrCnt);
        break;
    case V_TIMER:
        append(gEventText, sizeof gEventText, "TIMER t=%lu", ul(e.timeStamp));
        break;
    default:
        return "UNKNOWN";
    }
    return gEventText;
}

void ncdTrace(const char* format, ...) {
    if (!format)
        return;
    char line[kTraceBytes];
    va_list args;
    va_start(args, format);
    zplat::cvsnprintf(line, sizeof line, format, args);
    va_end(args);
    // Callers map the system error of a failed request after tracing it.
    uint32_t error = zplat::getLastError();
    zplat::debugOutput(line);
    zplat::setLastError(error);
}

} // namespace ncd
