#include "SymtabEntry.h"

#include <algorithm>

#include "ScExternalStorageHandler.h"
#include "ScText.h"

using sctext::appendf;

namespace {

int roundUp4(int n) {
    return (n + 3) & ~3;
}

// A number identifying a variable's storage handler, or 0 when it has none.
unsigned handlerNumber(const SymtabEntryVariable& v) {
    if (v.handler)
        return v.handler->number();
    return static_cast<unsigned>(v.memberNumber);
}

} // namespace

std::string SymtabEntry::print() const {
    return " *** printf undefined *** ";
}

// Variables ------------------------------------------------------------------

int SymtabEntryVariable::elementSize() const {
    switch (type) {
    case kTypeFloat:
    case kTypeInt:
    case kTypeString:
        return 4;
    case kTypeChar:
    case kTypeByte:
        return 1;
    case kTypeStruct:
        return structType ? roundUp4(structType->storageSize()) : 0;
    default:
        return 0;
    }
}

int SymtabEntryVariable::storageSize() const {
    if (reference)
        return 4;
    if (!isArray())
        return elementSize();
    return arrayCount * elementSize() + 12;
}

int SymtabEntryVariable::dataSize() const {
    if (reference)
        return 4;
    int element = elementSize();
    if (type == kTypeStruct)
        element = structType ? structType->dataSize() : 0;
    return isArray() ? arrayCount * element : element;
}

std::string SymtabEntryVariable::print() const {
    std::string out;
    if (reference)
        out += "&";
    switch (type) {
    case kTypeDouble:
        out += "double";
        break;
    case kTypeFloat:
        out += "float";
        break;
    case kTypeInt:
        out += "int";
        break;
    case kTypeChar:
        out += "char";
        break;
    case kTypeByte:
        out += "byte";
        break;
    case kTypeString:
        out += "string";
        break;
    case kTypeStruct:
        appendf(out, "struct {%s}", structType ? structType->name().c_str() : "");
        break;
    default:
        out += "undef";
        break;
    }
    if (isArray())
        appendf(out, "[%d]", arrayCount);
    if (unsigned number = handlerNumber(*this))
        appendf(out, " <%u>", number);
    if (hasInitial) {
        switch (type) {
        case kTypeFloat:
            out += " = ";
            sctext::appendFixed(out, initialFloat);
            break;
        case kTypeInt:
        case kTypeChar:
        case kTypeByte:
            appendf(out, " = %d", initialInt);
            break;
        default:
            out += "undefined";
            break;
        }
    }
    appendf(out, " / @0x%04x, size=%d", static_cast<unsigned>(address), storageSize());
    return out;
}

// Constants ------------------------------------------------------------------

int SymtabEntryConst::constSize() const {
    switch (valueType) {
    case kTypeInt:
        return 4;
    case kTypeString:
        return static_cast<int>(stringValue.size()) + 1;
    default:
        return 0;
    }
}

std::string SymtabEntryConst::print() const {
    std::string out;
    switch (valueType) {
    case kTypeInt:
        appendf(out, "int=%d", intValue);
        break;
    case kTypeDouble:
        out += "double=";
        sctext::appendFixed(out, doubleValue);
        break;
    case kTypeString:
        out += "string=";
        out += stringValue;
        break;
    default:
        out += "unknown";
        break;
    }
    return out;
}

// Functions ------------------------------------------------------------------

void SymtabEntryFunction::allocateParameters(int n) {
    parameters_.assign(static_cast<size_t>(std::max(n, 0)), Parameter{});
}

void SymtabEntryFunction::putParameterType(int index, int type) {
    if (index >= 0 && index < parameterCount())
        parameters_[index].type = type;
}

void SymtabEntryFunction::putParameterConst(int index, bool isConst) {
    if (index >= 0 && index < parameterCount())
        parameters_[index].isConst = isConst;
}

void SymtabEntryFunction::putParameterReference(int index, bool reference) {
    if (index >= 0 && index < parameterCount())
        parameters_[index].reference = reference;
}

void SymtabEntryFunction::putParameterArray(int index, bool array) {
    if (index >= 0 && index < parameterCount())
        parameters_[index].array = array;
}

void SymtabEntryFunction::putParameterStruct(int index, SymtabEntryStruct* structType) {
    if (index >= 0 && index < parameterCount())
        parameters_[index].structType = structType;
}

void SymtabEntryFunction::putParameterName(int index, std::string_view name) {
    if (index >= 0 && index < parameterCount())
        parameters_[index].name.assign(name);
}

int SymtabEntryFunction::findParameter(std::string_view name) const {
    for (int i = 0; i < parameterCount(); ++i) {
        if (parameters_[i].name == name)
            return i;
    }
    return -1;
}

const SymtabEntryFunction::Parameter* SymtabEntryFunction::parameter(int index) const {
    if (index < 0 || index >= parameterCount())
        return nullptr;
    return &parameters_[index];
}

std::string SymtabEntryFunction::print() const {
    std::string out;
    for (int i = 0; i < parameterCount(); ++i) {
        const Parameter& p = parameters_[i];
        out += i == 0 ? "(" : ",";
        if (p.isConst)
            out += "const ";
        switch (p.type) {
        case kTypeFloat:
            out += "float";
            break;
        case kTypeInt:
            out += "int";
            break;
        case kTypeChar:
            out += "char";
            break;
        case kTypeByte:
            out += "byte";
            break;
        case kTypeString:
            out += "string";
            break;
        case kTypeStruct:
            appendf(out, "struct {%s}", p.structType ? p.structType->name().c_str() : "");
            break;
        default:
            out += "undef ";
            break;
        }
        out += p.reference ? "& " : " ";
        out += p.array ? "[] " : " ";
        out += p.name;
        if (i == parameterCount() - 1) {
            if (varargs)
                out += ", ...";
            out += ")";
        }
    }
    out += " -> ";
    switch (returnType) {
    case kTypeFloat:
        out += "float";
        break;
    case kTypeInt:
        out += "int";
        break;
    case kTypeString:
        out += "string";
        break;
    case kTypeVoid:
        out += "void";
        break;
    default:
        out += "undef";
        break;
    }
    appendf(out, " @%d", number);
    return out;
}

// Struct types ---------------------------------------------------------------

int SymtabEntryStruct::append(std::unique_ptr<SymtabEntryVariable> member, bool layOut) {
    if (findMember(member->name()))
        return -1;
    if (layOut) {
        int storage = member->storageSize();
        if (storage >= 2 || member->reference)
            setStorageSize(roundUp4(storageSize_));
        member->address = storageSize_;
        setStorageSize(storageSize_ + storage);
        // Hidden members (a leading blank) take storage but hold no data.
        if (member->name().empty() || member->name()[0] != ' ')
            dataSize_ += member->dataSize();
    }
    members_.push_back(std::move(member));
    return 0;
}

int SymtabEntryStruct::addMember(std::string_view name, int type, int arrayCount) {
    auto member = std::make_unique<SymtabEntryVariable>(std::string(name), block());
    member->type = type;
    member->arrayCount = arrayCount;
    return append(std::move(member), true);
}

int SymtabEntryStruct::addStructMember(std::string_view name, SymtabEntryStruct* structType,
                                       int arrayCount) {
    auto member = std::make_unique<SymtabEntryVariable>(std::string(name), block());
    member->type = kTypeStruct;
    member->structType = structType;
    member->arrayCount = arrayCount;
    return append(std::move(member), true);
}

int SymtabEntryStruct::addInitializedMember(std::string_view name, int type, int initialValue,
                                            uint8_t flag) {
    auto member = std::make_unique<SymtabEntryVariable>(std::string(name), block());
    member->type = type;
    member->initialInt = initialValue;
    member->hasInitial = true;
    member->flag = flag;
    return append(std::move(member), true);
}

int SymtabEntryStruct::addSignalMember(std::string_view name, SymtabEntryStruct* structType,
                                       ScExternalStorageHandler* handler) {
    auto member = std::make_unique<SymtabEntryVariable>(std::string(name), block());
    member->type = kTypeStruct;
    member->structType = structType;
    member->handler = handler;
    member->address = storageSize_;
    return append(std::move(member), false);
}

int SymtabEntryStruct::addValueMember(std::string_view name, int type, int memberNumber) {
    auto member = std::make_unique<SymtabEntryVariable>(std::string(name), block());
    member->type = type;
    member->memberNumber = memberNumber;
    member->address = 0;
    return append(std::move(member), false);
}

SymtabEntryVariable* SymtabEntryStruct::findMember(std::string_view name) const {
    for (const auto& member : members_) {
        if (member->name() == name)
            return member.get();
    }
    return nullptr;
}

SymtabEntryVariable* SymtabEntryStruct::memberAt(int n) const {
    if (n < 0 || n >= memberCount())
        return nullptr;
    return members_[n].get();
}

int SymtabEntryStruct::structRelation(const SymtabEntryStruct* other) const {
    if (!other)
        return 0;
    if (other == this || (twin && other == twin))
        return 5;
    if (baseFrameType && other == baseFrameType)
        return 3;
    return 0;
}

std::string SymtabEntryStruct::print() const {
    std::string out;
    appendf(out, "struct: (size=%d)", storageSize_);
    if (handler)
        appendf(out, " <%u>", handler->number());
    out += "\n";
    for (const auto& member : members_) {
        appendf(out, "\t%s: ", member->name().c_str());
        out += member->print();
        out += ";\n";
    }
    return out;
}
