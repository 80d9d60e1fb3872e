// The requests every simulated card answers on each of its paths: card
// information and transceiver information, made from the hardware description.
#include <algorithm>
#include <cstring>

#include "zsim/driver.h"
#include "zsim/machine.h"

namespace zsim {

namespace {

void putWord(std::string& record, uint32_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        record[offset + i] = static_cast<char>(value >> (8 * i));
}

void putText(std::string& record, uint32_t offset, std::string_view text, size_t field) {
    size_t n = std::min(text.size(), field - 1);
    std::memcpy(&record[offset], text.data(), n);
}

bool answer(RequestContext& ctx, const std::string& record) {
    std::memcpy(ctx.out, record.data(), record.size());
    ctx.bytesReturned = static_cast<uint32_t>(record.size());
    return true;
}

} // namespace

std::string cardInfoRecord(const Hardware& hw, const DeviceDesc& d) {
    std::string r(kCardInfoSize, '\0');
    putText(r, 0, d.product, 32);
    putText(r, 32, d.cardText, 32);
    putWord(r, 64, d.hwType);
    putWord(r, 68, static_cast<uint32_t>(d.channels.size()));
    for (uint32_t i = 0; i < 3; ++i) {
        putWord(r, 72 + 4 * i, hw.driverVersion[i]);
        putWord(r, 84 + 4 * i, d.firmware[i]);
    }
    putWord(r, 96, d.hwVersion[0]);
    putWord(r, 100, d.hwVersion[1]);
    putWord(r, 112, d.card);
    putWord(r, 116, d.serial);
    for (const auto& [offset, word] : d.cardInfoWords)
        putWord(r, offset, word);
    return r;
}

std::string transceiverInfoRecord(const DeviceDesc& d) {
    std::string r(kTransceiverInfoSize, '\0');
    putWord(r, 0, d.eanLow);
    putWord(r, 4, d.eanHigh);
    putWord(r, 16, d.transferClass);
    putText(r, 44, d.identityText, 32);
    putWord(r, 76, d.manufactured);
    for (const auto& [offset, word] : d.transceiverWords)
        putWord(r, offset, word);
    return r;
}

void registerCommonFamily(DriverRegistry& registry) {
    DriverFamily f;
    f.name = "common";
    RequestSpec card;
    card.code = kIoctlCardInfo;
    card.name = "GetCardInfo";
    card.inSize = card.outSize = kCardInfoSize;
    card.paths = kPathCard;
    card.handler = [](RequestContext& ctx) {
        return answer(ctx, cardInfoRecord(ctx.machine.hardware(), *ctx.device));
    };
    f.requests.push_back(card);
    RequestSpec transceiver;
    transceiver.code = kIoctlTransceiverInfo;
    transceiver.name = "GetTransceiverInfo";
    transceiver.inSize = transceiver.outSize = kTransceiverInfoSize;
    transceiver.paths = kPathCard;
    transceiver.handler = [](RequestContext& ctx) {
        return answer(ctx, transceiverInfoRecord(*ctx.device));
    };
    f.requests.push_back(transceiver);
    registry.add(std::move(f));
}

} // namespace zsim
