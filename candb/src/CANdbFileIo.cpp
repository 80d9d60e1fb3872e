#include "CANdbFileIo.h"

#include <cstdio>

#include "CANdbDatabase.h"

namespace {

// printf-style formatting into at most kMaxText characters. Only integer and text
// conversions are used with it, which do not depend on the locale.
std::string formatText(const char* format, va_list args) {
    char buffer[CANdbFileIo::kMaxText + 1];
    int n = std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    if (n < 0)
        buffer[0] = 0;
    return buffer;
}

} // namespace

CANdbFileIo::CANdbFileIo(const char* fileName) {
    fileName_.set(fileName);
}

CANdbFileIo::~CANdbFileIo() = default;

void CANdbFileIo::message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vmessage(format, args);
    va_end(args);
}

void CANdbFileIo::error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    verror(format, args);
    va_end(args);
}

void CANdbFileIo::warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vwarning(format, args);
    va_end(args);
}

void CANdbFileIo::vmessage(const char* format, va_list args) {
    std::string text = formatText(format, args);
    if (reporter_) {
        reporter_->message(line_, fileName(), text.c_str());
    } else {
        text += '\n';
        std::fputs(text.c_str(), stdout);
    }
}

void CANdbFileIo::verror(const char* format, va_list args) {
    std::string text = formatText(format, args);
    char head[32];
    std::snprintf(head, sizeof head, "Error (line %d): ", static_cast<int>(line_));
    errorText_ += head;
    errorText_ += text;
    errorText_ += '\n';
}

void CANdbFileIo::vwarning(const char* format, va_list args) {
    std::string text = formatText(format, args);
    if (reporter_) {
        reporter_->warning(line_, fileName(), text.c_str());
    } else {
        std::printf("Warning (line %d): %s\n", static_cast<int>(line_), text.c_str());
    }
}

void CANdbFileIo::nameDatabase(CANdbDatabase* database) const {
    if (!database)
        return;
    database->setLogicName(CANdbDatabase::logicNameFromFile(fileName()).c_str());
}
