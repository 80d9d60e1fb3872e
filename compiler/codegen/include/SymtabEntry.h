// Entries of the symbol table: variables (also struct members and hidden
// variables), constants, functions and struct types. Entries belong to the
// table once inserted; members belong to their struct type.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ScTypeCode.h"

class ScExternalStorageHandler;
class SymtabEntryStruct;

// What kind() reports.
enum SymtabKind : int {
    kSymUndefined = 0, // the base class, and a struct type without storage
    kSymVariable = 1,
    kSymConst = 2,
    kSymFunction = 3,
    kSymStruct = 4,
};

class SymtabEntry {
  public:
    SymtabEntry() = default;
    explicit SymtabEntry(std::string name, int block = 0) : name_(std::move(name)), block_(block) {}
    virtual ~SymtabEntry() = default;

    SymtabEntry(const SymtabEntry&) = delete;
    SymtabEntry& operator=(const SymtabEntry&) = delete;

    // Not virtual: the lookups ask for it all the time.
    int kind() const { return kind_; }
    // The print form used by the dump and the -g traces.
    virtual std::string print() const;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    int block() const { return block_; }
    // Only before insertion: the table files its entries by block.
    void setBlock(int block) { block_ = block; }
    // Given by the table at insertion.
    int serial() const { return serial_; }
    uint32_t hash() const { return hash_; }

  protected:
    SymtabEntry(std::string name, int block, int kind)
        : name_(std::move(name)), block_(block), kind_(kind) {}
    void setKind(int kind) { kind_ = kind; }

  private:
    friend class Symtab;
    std::string name_;
    int block_ = 0;
    int kind_ = kSymUndefined;
    int serial_ = 0;
    uint32_t hash_ = 0;
    uint32_t lookupHash_ = 0;          // places the entry in the lookup index
    SymtabEntry* next_ = nullptr;      // next entry of the bucket
    SymtabEntry* indexNext_ = nullptr; // next entry of the lookup chain
    // The entries of one block, newest first, so that a block is dropped
    // without walking the whole table.
    SymtabEntry* blockNext_ = nullptr;
    SymtabEntry* blockPrev_ = nullptr;
};

class SymtabEntryVariable : public SymtabEntry {
  public:
    SymtabEntryVariable() : SymtabEntry(std::string(), 0, kSymVariable) {}
    explicit SymtabEntryVariable(std::string name, int block = 0)
        : SymtabEntry(std::move(name), block, kSymVariable) {}

    std::string print() const override;

    bool isArray() const { return arrayCount >= 0; }
    // Bytes of one element: 4 for float, int and string, 1 for char and byte,
    // the struct's storage size rounded up to 4 for a struct, 0 otherwise.
    int elementSize() const;
    // 4 for a reference, the element size for a scalar, count x element size
    // + 12 for an array (the array header: data address, count, element size).
    int storageSize() const;
    // The bytes that hold data: as storageSize without the array header, with
    // struct elements counting their struct's data size.
    int dataSize() const;

    int address = 0;      // byte offset (data offset, frame offset or member offset)
    int arrayCount = -1;  // -1 for a scalar
    int secondCount = -1; // kept for the parser
    int type = kTypeUndefined;
    SymtabEntryStruct* structType = nullptr; // for type struct
    // First flag byte: the parser's const mark (const parameters and their
    // members, the exception hook's this).
    uint8_t flag = 0;
    // Second flag byte: the variable holds the 4-byte address of its target.
    bool reference = false;
    // External storage: a signal member's handler. The members "Raw" and
    // "Phys" of the signal-value types carry their member number (0 or 1) in
    // memberNumber instead.
    ScExternalStorageHandler* handler = nullptr;
    int memberNumber = 0;
    int initialInt = 0;
    double initialFloat = 0.0;
    bool hasInitial = false;
};

class SymtabEntryConst : public SymtabEntry {
  public:
    SymtabEntryConst() : SymtabEntry(std::string(), 0, kSymConst) {}
    explicit SymtabEntryConst(std::string name, int block = 0)
        : SymtabEntry(std::move(name), block, kSymConst) {}

    std::string print() const override;

    void setIntValue(int value) {
        valueType = kTypeInt;
        intValue = value;
    }
    void setDoubleValue(double value) {
        valueType = kTypeDouble;
        doubleValue = value;
    }
    void setStringValue(std::string_view text) {
        valueType = kTypeString;
        stringValue.assign(text);
    }
    // 4 for an int constant, length + 1 for a string constant, 0 otherwise.
    int constSize() const;

    int valueType = kTypeUndefined; // kTypeInt, kTypeDouble or kTypeString
    int intValue = 0;
    double doubleValue = 0.0;
    std::string stringValue;
};

class SymtabEntryFunction : public SymtabEntry {
  public:
    struct Parameter {
        int type = kTypeUndefined;
        bool isConst = false;
        bool reference = false;
        bool array = false;
        SymtabEntryStruct* structType = nullptr;
        std::string name;
    };

    SymtabEntryFunction() : SymtabEntry(std::string(), 0, kSymFunction) {}
    explicit SymtabEntryFunction(std::string name, int block = 0)
        : SymtabEntry(std::move(name), block, kSymFunction) {}

    std::string print() const override;

    // Room for n parameters with every type and name cleared.
    void allocateParameters(int n);
    int parameterCount() const { return static_cast<int>(parameters_.size()); }
    // The setters ignore an index outside 0 to n-1.
    void putParameterType(int index, int type);
    void putParameterConst(int index, bool isConst);
    void putParameterReference(int index, bool reference);
    void putParameterArray(int index, bool array);
    void putParameterStruct(int index, SymtabEntryStruct* structType);
    void putParameterName(int index, std::string_view name);
    // Index of the parameter of that name, or -1.
    int findParameter(std::string_view name) const;
    // The parameter at an index, or none.
    const Parameter* parameter(int index) const;

    int number = 0; // function number, or code address
    int returnType = kTypeUndefined;
    bool varargs = false;
    bool hasBody = false;
    // Overloads of one name are chained from the entry in the table, in order
    // of decreasing parameter count; each entry owns the rest of its chain.
    std::unique_ptr<SymtabEntryFunction> nextOverload;

  private:
    std::vector<Parameter> parameters_;
};

// A struct type without storage is no usable type: it reports kind 0.
class SymtabEntryStruct : public SymtabEntry {
  public:
    SymtabEntryStruct() = default;
    explicit SymtabEntryStruct(std::string name, int block = 0)
        : SymtabEntry(std::move(name), block) {}

    std::string print() const override;

    // Append a member and lay it out. Each returns 0, or -1 (adding nothing)
    // when the struct already has a member of that name.
    int addMember(std::string_view name, int type, int arrayCount);
    int addStructMember(std::string_view name, SymtabEntryStruct* structType, int arrayCount);
    int addInitializedMember(std::string_view name, int type, int initialValue, uint8_t flag);
    // A struct member bound to external storage: placed at the current storage
    // size, it takes no storage itself.
    int addSignalMember(std::string_view name, SymtabEntryStruct* structType,
                        ScExternalStorageHandler* handler);
    // A member at address 0 that takes no storage and carries a member number
    // ("Raw" 0, "Phys" 1).
    int addValueMember(std::string_view name, int type, int memberNumber);

    SymtabEntryVariable* findMember(std::string_view name) const;
    // The n-th member, or none.
    SymtabEntryVariable* memberAt(int n) const;
    int memberCount() const { return static_cast<int>(members_.size()); }

    // 5 for this type itself or its twin, 3 for its base frame type, else 0.
    int structRelation(const SymtabEntryStruct* other) const;

    int storageSize() const { return storageSize_; }
    void setStorageSize(int size) {
        storageSize_ = size;
        setKind(size != 0 ? kSymStruct : kSymUndefined);
    }
    int dataSize() const { return dataSize_; }
    void setDataSize(int size) { dataSize_ = size; }

    ScExternalStorageHandler* handler = nullptr; // per-message types: the message's handler
    SymtabEntryStruct* baseFrameType = nullptr;  // CanMessage or CanMessageFd
    SymtabEntryStruct* twin = nullptr;           // qualified and unqualified type of one message
    int destructor = 0;                          // function number of the destructor, 0 for none

  private:
    int append(std::unique_ptr<SymtabEntryVariable> member, bool layOut);

    std::vector<std::unique_ptr<SymtabEntryVariable>> members_;
    int storageSize_ = 0;
    int dataSize_ = 0;
};
