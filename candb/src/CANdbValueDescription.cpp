#include "CANdbValueDescription.h"

namespace {
CANdbValueDescription::DestroyHook gDestroyHook = nullptr;
}

CANdbValueDescription::~CANdbValueDescription() {
    if (gDestroyHook)
        gDestroyHook(this);
}

void CANdbValueDescription::setDestroyHook(DestroyHook hook) {
    gDestroyHook = hook;
}

int CANdbAddValueDescription(CANdbValueDescriptionList& list, int32_t value,
                             std::string_view text) {
    for (CANdbValueDescription* d = list.first(); d; d = d->next()) {
        if (d->value() != value)
            continue;
        if (d->text())
            return -1;
        break;
    }
    list.append(new CANdbValueDescription(value, text));
    return 0;
}

int CANdbAddValueDescription(CANdbValueDescriptionList& list, int32_t value, const char* text) {
    if (!text)
        return -1;
    return CANdbAddValueDescription(list, value, std::string_view(text));
}

const char* CANdbValueTextOf(const CANdbValueDescriptionList& list, int32_t value) {
    for (CANdbValueDescription* d = list.first(); d; d = d->next())
        if (d->value() == value)
            return d->text();
    return nullptr;
}
