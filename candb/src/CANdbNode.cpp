#include "CANdbNode.h"

namespace {
CANdbNode::DestroyHook gDestroyHook = nullptr;
}

CANdbNode::~CANdbNode() {
    if (gDestroyHook)
        gDestroyHook(this);
}

void CANdbNode::setDestroyHook(DestroyHook hook) {
    gDestroyHook = hook;
}
