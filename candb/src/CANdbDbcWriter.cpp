#include "CANdbDBC.h"

// Writing DBC text is not available yet.
int CANdbDBC::write(CANdbDatabase*) {
    return -1;
}
