// The front end's use of the symbol table: the current-position fields, the
// scope walks, and the constants that #if can test.
#include "Parser.h"
#include "ScFrontMessages.h"
#include "Symtab.h"

void Parser::storeTokenPosition() {
    if (symtab_)
        symtab_->setCurrentPosition(line_, 0);
}

SymtabEntry* Parser::lookupVisible(const char* name) const {
    if (!symtab_ || !name)
        return nullptr;
    for (int block = blockNumber_; block >= 0; --block) {
        SymtabEntry* entry = symtab_->find(name, block);
        if (entry && (entry->kind() == kSymVariable || entry->kind() == kSymConst))
            return entry;
    }
    return nullptr;
}

SymtabEntry* Parser::lookupAny(const char* name) const {
    if (!symtab_ || !name)
        return nullptr;
    for (int block = blockNumber_; block >= 0; --block) {
        if (SymtabEntry* entry = symtab_->find(name, block))
            return entry;
    }
    return nullptr;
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
