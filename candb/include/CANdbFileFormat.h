// The process-wide registry of database file formats. The DBC format is always
// registered, and comes first.
#pragma once
#include <cstdint>
#include <memory>

#include "CANdbFileIo.h"
#include "CANdbTypes.h"

class CANdbFileFormat {
  public:
    using Factory = std::unique_ptr<CANdbFileIo> (*)();

    // Copies the texts (all but the name may be null) and appends the entry to the
    // registry. Entries are meant to be static objects: the registry keeps the pointer.
    CANdbFileFormat(const char* name, const char* description, const char* longDescription,
                    const char* extension, int32_t flags, Factory factory);
    CANdbFileFormat(const CANdbFileFormat&) = delete;
    CANdbFileFormat& operator=(const CANdbFileFormat&) = delete;

    // A new object of the named format (exact name), its format reference set; null
    // for an unknown name or an entry without factory.
    static std::unique_ptr<CANdbFileIo> create(const char* name);
    // The first entry whose extension (without dot) equals the text ignoring case.
    static const CANdbFileFormat* findByExtension(const char* extension);
    static const CANdbFileFormat* findByName(const char* name);
    static const CANdbFileFormat* first();
    // Appends an entry built elsewhere; -1 for null or an entry already registered.
    static int add(CANdbFileFormat* entry);

    const char* name() const { return name_.get(); }
    const char* description() const { return description_.get(); }
    const char* longDescription() const { return longDescription_.get(); }
    const char* extension() const { return extension_.get(); }
    int32_t flags() const { return flags_; }
    Factory factory() const { return factory_; }
    const CANdbFileFormat* next() const { return next_; }

  private:
    struct Builtin {};
    CANdbFileFormat(Builtin, const char* name, const char* description, const char* longDescription,
                    const char* extension, int32_t flags, Factory factory);
    friend void registerDbcFormat();
    static void append(CANdbFileFormat* entry);

    CANdbText name_;
    CANdbText description_;
    CANdbText longDescription_;
    CANdbText extension_;
    int32_t flags_;
    Factory factory_;
    CANdbFileFormat* next_ = nullptr;
};

// Registers the DBC entry once ("DBC", extension "dbc", flags 3). Every registry
// operation calls it first, so the entry is there however the library is linked.
void registerDbcFormat();
