#include "CANdbVariable.h"

void CANdbVariable::addAccessNode(CANdbNode* node) {
    if (node)
        accessNodes_.append(new CANdbNodeRef(node));
}

int CANdbVariable::addValueDescription(int32_t value, const char* text) {
    return CANdbAddValueDescription(valueDescriptions_, value, text);
}

int CANdbVariable::addValueDescription(int32_t value, std::string_view text) {
    return CANdbAddValueDescription(valueDescriptions_, value, text);
}

const char* CANdbVariable::valueText(int32_t value) const {
    return CANdbValueTextOf(valueDescriptions_, value);
}
