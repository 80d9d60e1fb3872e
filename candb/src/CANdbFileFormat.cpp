#include "CANdbFileFormat.h"

namespace {

struct Registry {
    CANdbFileFormat* first = nullptr;
    CANdbFileFormat* last = nullptr;
};

Registry& registry() {
    static Registry r;
    return r;
}

// ASCII case folding, independent of the process locale.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (lower(*a) != lower(*b))
            return false;
    return *a == *b;
}

// Registers the built-in formats before main runs, as long as this file is linked;
// every registry operation also makes sure of it.
[[maybe_unused]] const bool gBuiltinsRegistered = (registerDbcFormat(), true);

} // namespace

CANdbFileFormat::CANdbFileFormat(const char* name, const char* description,
                                 const char* longDescription, const char* extension, int32_t flags,
                                 Factory factory)
    : name_(name), description_(description), longDescription_(longDescription),
      extension_(extension), flags_(flags), factory_(factory) {
    registerDbcFormat();
    append(this);
}

CANdbFileFormat::CANdbFileFormat(Builtin, const char* name, const char* description,
                                 const char* longDescription, const char* extension, int32_t flags,
                                 Factory factory)
    : name_(name), description_(description), longDescription_(longDescription),
      extension_(extension), flags_(flags), factory_(factory) {
    append(this);
}

void CANdbFileFormat::append(CANdbFileFormat* entry) {
    Registry& r = registry();
    entry->next_ = nullptr;
    if (r.last)
        r.last->next_ = entry;
    else
        r.first = entry;
    r.last = entry;
}

int CANdbFileFormat::add(CANdbFileFormat* entry) {
    registerDbcFormat();
    if (!entry)
        return -1;
    for (const CANdbFileFormat* f = registry().first; f; f = f->next_)
        if (f == entry)
            return -1;
    append(entry);
    return 0;
}

const CANdbFileFormat* CANdbFileFormat::first() {
    registerDbcFormat();
    return registry().first;
}

const CANdbFileFormat* CANdbFileFormat::findByName(const char* name) {
    if (!name)
        return nullptr;
    for (const CANdbFileFormat* f = first(); f; f = f->next())
        if (f->name_.equals(name))
            return f;
    return nullptr;
}

const CANdbFileFormat* CANdbFileFormat::findByExtension(const char* extension) {
    if (!extension)
        return nullptr;
    for (const CANdbFileFormat* f = first(); f; f = f->next())
        if (f->extension() && equalsIgnoringCase(f->extension(), extension))
            return f;
    return nullptr;
}

std::unique_ptr<CANdbFileIo> CANdbFileFormat::create(const char* name) {
    const CANdbFileFormat* f = findByName(name);
    if (!f || !f->factory_)
        return nullptr;
    std::unique_ptr<CANdbFileIo> io = f->factory_();
    if (io)
        io->format_ = f;
    return io;
}
