// The front end's use of the symbol table: the current-position fields, the
// scope walks, and the constants that #if can test.
#include "Parser.h"
#include "ScFrontMessages.h"
#include "Symtab.h"

SymtabEntry* Parser::lookupVisible(const char* name) const {
    return name ? lookupVisible(std::string_view(name)) : nullptr;
}

SymtabEntry* Parser::lookupVisible(std::string_view name) const {
    if (!symtab_)
        return nullptr;
    return symtab_->findOutward(name, blockNumber_, [](const SymtabEntry* entry) {
        return entry->kind() == kSymVariable || entry->kind() == kSymConst;
    });
}

SymtabEntry* Parser::lookupAny(const char* name) const {
    return name ? lookupAny(std::string_view(name)) : nullptr;
}

SymtabEntry* Parser::lookupAny(std::string_view name) const {
    if (!symtab_)
        return nullptr;
    return symtab_->findOutward(name, blockNumber_, [](const SymtabEntry*) { return true; });
}

int Parser::constantCondition(const char* name) {
    SymtabEntry* entry = lookupVisible(name);
    if (!entry || entry->kind() != kSymConst) {
        error("%s", kMsgIfUnknownConstant);
        return -1;
    }
    auto* constant = static_cast<SymtabEntryConst*>(entry);
    switch (constant->valueType) {
    case kTypeInt:
    case kTypeChar:
    case kTypeByte:
        return constant->intValue != 0 ? 1 : 0;
    default:
        error("%s", kMsgIfNotInteger);
        return -1;
    }
}
