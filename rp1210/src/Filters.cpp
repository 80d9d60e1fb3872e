#include "Filters.h"

#include <cstring>
#include <new>

namespace rp {

namespace {
uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
} // namespace

bool rpJ1939Filter::set(const uint8_t* r) {
    if (r[0] >= 16)
        return false;
    flags = r[0];
    group = r[1] | uint32_t(r[2]) << 8 | uint32_t(r[3]) << 16;
    priority = r[4];
    source = r[5];
    destination = r[6];
    return true;
}

bool rpJ1939Filter::match(const void* frame, int) const {
    const uint8_t* r = static_cast<const uint8_t*>(frame);
    uint32_t recordGroup =
        (r[0] | uint32_t(r[1]) << 8 | uint32_t(r[2]) << 16 | uint32_t(r[3]) << 24) & 0x1FFFF;
    if ((flags & kGroup) && recordGroup != group)
        return false;
    if ((flags & kSource) && r[4] != source)
        return false;
    if ((flags & kDestination) && r[5] != destination)
        return false;
    if ((flags & kPriority) && r[3] != priority)
        return false;
    return true;
}

bool rpCanFilter::set(const uint8_t* r) {
    uint32_t m = be32(r + 1);
    uint32_t h = be32(r + 5);
    uint32_t limit;
    if (r[0] == 0)
        limit = 2048;
    else if (r[0] == 1)
        limit = 0x20000000;
    else
        return false;
    if (m >= limit || h >= limit)
        return false;
    type = r[0];
    mask = m;
    header = h & m;
    return true;
}

bool rpCanFilter::match(const void* frame, int frameType) const {
    if ((type == 1) != (frameType == kFrameExtended))
        return false;
    uint32_t id;
    std::memcpy(&id, frame, 4);
    return (mask & id) == header;
}

rpChanFilter::~rpChanFilter() {
    clearList();
}

void rpChanFilter::clearList() {
    while (filters) {
        rpFilter* f = filters;
        filters = f->next;
        delete f;
    }
}

void rpChanFilter::passAll() {
    std::lock_guard<std::mutex> hold(lock_);
    state = kPassAll;
    clearList();
}

void rpChanFilter::discardAll() {
    std::lock_guard<std::mutex> hold(lock_);
    state = kDiscardAll;
    clearList();
}

void rpChanFilter::setMatchingPasses(bool passes) {
    std::lock_guard<std::mutex> hold(lock_);
    mode = passes ? 1 : 0;
    clearList();
}

bool rpChanFilter::pass(const void* frame, int frameType) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (state == kPassAll)
        return true;
    if (state != kFiltering)
        return false;
    for (const rpFilter* f = filters; f; f = f->next)
        if (f->match(frame, frameType))
            return mode == 1;
    return mode != 1;
}

template <class Filter> int rpChanFilter::addRecords(const uint8_t* records, int length) {
    if (length < 0 || length % Filter::kRecordSize != 0 || (length > 0 && !records))
        return 144;
    rpFilter* head = nullptr;
    rpFilter** tail = &head;
    for (int at = 0; at < length; at += Filter::kRecordSize) {
        Filter* f = new (std::nothrow) Filter();
        if (!f || !f->set(records + at)) {
            delete f;
            while (head) {
                rpFilter* n = head->next;
                delete head;
                head = n;
            }
            return 144;
        }
        *tail = f;
        tail = &f->next;
    }
    std::lock_guard<std::mutex> hold(lock_);
    rpFilter** end = &filters;
    while (*end)
        end = &(*end)->next;
    *end = head;
    state = kFiltering;
    return 0;
}

int rpJ1939ChanFilter::add(const uint8_t* records, int length) {
    return addRecords<rpJ1939Filter>(records, length);
}

int rpCanChanFilter::add(const uint8_t* records, int length) {
    return addRecords<rpCanFilter>(records, length);
}

} // namespace rp
