#include "CANdbSignal.h"

namespace {
CANdbSignal::DestroyHook gDestroyHook = nullptr;
} // namespace

CANdbSignal::~CANdbSignal() {
    if (gDestroyHook)
        gDestroyHook(this);
}

void CANdbSignal::setDestroyHook(DestroyHook hook) {
    gDestroyHook = hook;
}

int CANdbSignal::addValueDescription(int32_t value, const char* text) {
    return CANdbAddValueDescription(valueDescriptions_, value, text);
}

int CANdbSignal::addValueDescription(int32_t value, std::string_view text) {
    return CANdbAddValueDescription(valueDescriptions_, value, text);
}

CANdbValueDescription* CANdbSignal::firstValueDescription() {
    valueCursor_ = valueDescriptions_.first();
    return valueCursor_;
}

CANdbValueDescription* CANdbSignal::nextValueDescription() {
    if (valueCursor_)
        valueCursor_ = valueCursor_->next();
    return valueCursor_;
}

const char* CANdbSignal::valueText(int32_t value) const {
    return CANdbValueTextOf(valueDescriptions_, value);
}

void CANdbSignal::addReceiver(CANdbNode* node) {
    if (!node)
        return;
    for (CANdbNodeRef* r = receivers_.first(); r; r = r->next())
        if (r->node == node)
            return;
    receivers_.append(new CANdbNodeRef(node));
}

int CANdbSignal::addCallback(CANdbValueListener function, void* user) {
    callbacks_.append(new CANdbCallback(function, user));
    return 0;
}
