// A canonical text dump of a CAN database: every modelled field, in list order, with
// numbers in their shortest exact form. Two databases hold the same model exactly
// when their dumps are equal. For tests and the candbdump tool.
#pragma once
#include <string>

class CANdbDatabase;
class CANdbDBC;

std::string CANdbDumpDatabase(const CANdbDatabase& database);

// Reads a DBC file and sums up the outcome on one line: "read" with counts, or
// "refused" with the first recorded error.
std::string CANdbReadOutcome(const char* fileName);
