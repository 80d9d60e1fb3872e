// Declarations: types, variables with their storage and initial code, arrays
// and initialisers, static guards, auto references, constants, struct types,
// environment variables, functions with overloads, and block scopes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "PCode.h"
#include "Parser.h"
#include "ScExternalStorageHandler.h"
#include "ScFrontMessages.h"
#include "ScOptions.h"
#include "ScTokens.h"
#include "ScTypeCode.h"
#include "Symtab.h"

namespace {

int roundUp4(int n) {
    return (n + 3) & ~3;
}

bool isIntLike(int type) {
    return type == kTypeInt || type == kTypeChar || type == kTypeByte;
}

bool isCharLike(int type) {
    return type == kTypeChar || type == kTypeByte;
}

SymtabEntryStruct* structNamed(const Symtab* symtab, int fromBlock, const char* name) {
    for (int block = fromBlock; block >= 0; --block) {
        SymtabEntry* e = symtab->find(name, block);
        if (e && e->kind() == kSymStruct)
            return static_cast<SymtabEntryStruct*>(e);
    }
    return nullptr;
}

// Does a struct element need initial code (external contents, member
// defaults, member array headers)?
bool needsInit(const SymtabEntryStruct* type, int depth = 0) {
    if (!type || depth > 64)
        return false;
    if (type->handler)
        return true;
    for (int i = 0; i < type->memberCount(); ++i) {
        const SymtabEntryVariable* m = type->memberAt(i);
        if (m->reference)
            continue;
        if (m->isArray() || m->hasInitial)
            return true;
        if (m->type == kTypeStruct && needsInit(m->structType, depth + 1))
            return true;
    }
    return false;
}

// The largest storage a variable may take: data and frame addresses are
// 32-bit offsets.
constexpr int64_t kMaxStorage = std::numeric_limits<int32_t>::max() / 2;

} // namespace

// ---- Action state ----------------------------------------------------------

void Parser::resetActionState() {
    blockNumber_ = 0;
    functionDepth_ = 0;
    declType_ = ScTypeDesc{};
    lastDeclared_ = nullptr;
    structInProgress_.reset();
    funcName_.clear();
    funcParams_.clear();
    funcVarargs_ = false;
    funcDeclared_ = nullptr;
    currentFunction_ = nullptr;
    funcReservePosition_ = -1;
    frameOffset_ = 0;
    largestFrame_ = 0;
    initArray_ = nullptr;
    initLengthPosition_ = -1;
    blockMarks_.clear();
    calls_.clear();
    callDepth_ = 0;
    controlDepth_ = 0;
}

void Parser::markLocal(int serial, bool local) {
    if (serial < 0)
        return;
    size_t at = static_cast<size_t>(serial);
    if (at >= localSerials_.size()) {
        if (!local)
            return;
        localSerials_.resize(std::max<size_t>(at + 1, 2 * localSerials_.size()), false);
    }
    localSerials_[at] = local;
}

bool Parser::isLocal(const SymtabEntry* entry) const {
    return entry && isLocalSerial(entry->serial());
}

void Parser::emitLineInstruction() {
    if (!options().lineNumbers)
        return;
    pcode_->emitOpcode(OP_LINE);
    pcode_->emitIntOperand(line_);
}

int Parser::storageMark() const {
    return functionDepth_ == 0 ? pcode_->dataOffset() : frameOffset_;
}

void Parser::restoreStorageMark(int mark) {
    if (functionDepth_ == 0) {
        pcode_->setDataOffset(mark);
    } else {
        largestFrame_ = std::max(largestFrame_, frameOffset_);
        frameOffset_ = mark;
    }
}

// ---- Types -------------------------------------------------------------------

int Parser::predefinedType(const char* name, ScTypeDesc& type) {
    SymtabEntryStruct* s = structNamed(symtab_, blockNumber_, name);
    if (!s) {
        error(kMsgIdentNotFound, name);
        return -1;
    }
    type = ScTypeDesc{};
    type.type = kTypeStruct;
    type.structType = s;
    return 0;
}

int Parser::userdefinedType(const std::string& name, ScTypeDesc& type) {
    SymtabEntryStruct* s = structNamed(symtab_, blockNumber_, name.c_str());
    if (!s) {
        error(kMsgUserTypeNotFound, name.c_str());
        return -1;
    }
    type = ScTypeDesc{};
    type.type = kTypeStruct;
    type.structType = s;
    return 0;
}

// The guard of a static declaration: its initialisers run only while the
// guard byte is still 0.
int Parser::beginStatic(ScTypeDesc& type) {
    if (functionDepth_ == 0) {
        error("%s", kMsgStaticOutsideFunction);
        return -1;
    }
    if (staticGuardFree_ <= 0) {
        error("%s", kMsgTooManyStatics);
        return -1;
    }
    --staticGuardFree_;
    int guard = staticGuardAddress_ + staticGuardFree_;
    pcode_->emitOpcode(OP_A_LD_GLB);
    pcode_->emitIntOperand(guard);
    pcode_->emitOpcode(OP_B_LD);
    pcode_->emitOpcode(OP_JUMP_IMM_NZ);
    type.staticGuard = pcode_->emitIntOperand(0);
    pcode_->emitOpcode(OP_I_LD_CONST);
    pcode_->emitIntOperand(1);
    pcode_->emitOpcode(OP_A_LD_GLB);
    pcode_->emitIntOperand(guard);
    pcode_->emitOpcode(OP_B_ASSIGN);
    return 0;
}

// ---- Variables ---------------------------------------------------------------

void Parser::beginDeclaration(const ScTypeDesc& type) {
    declType_ = type;
    lastDeclared_ = nullptr;
}

void Parser::endDeclaration() {
    if (declType_.staticGuard > 0)
        pcode_->patchWord(static_cast<uint32_t>(pcode_->position()), declType_.staticGuard);
    declType_.staticGuard = 0;
}

int Parser::allocateStorage(SymtabEntryVariable* entry, bool global) {
    int64_t size = entry->reference ? 4 : entry->elementSize();
    if (!entry->reference && entry->isArray())
        size = size * entry->arrayCount + 12;
    int64_t offset = global ? pcode_->dataOffset() : frameOffset_;
    if (size > kMaxStorage ||
        roundUp4(static_cast<int>(std::min<int64_t>(offset, kMaxStorage))) + size > kMaxStorage) {
        error(kMsgStorageTooLarge, entry->name().c_str());
        return -1;
    }
    int n = static_cast<int>(size);
    if (global) {
        entry->address = pcode_->alignData();
        pcode_->reserveData(n);
    } else {
        frameOffset_ = roundUp4(frameOffset_);
        entry->address = frameOffset_;
        frameOffset_ += roundUp4(n);
        largestFrame_ = std::max(largestFrame_, frameOffset_);
    }
    return 0;
}

SymtabEntryVariable* Parser::declareVariable(const std::string& name, int type,
                                             SymtabEntryStruct* structType, int arrayCount,
                                             bool reference, bool isStatic) {
    // A parameter may be hidden by a local of the same name (with a warning);
    // any other entry of the block may not.
    bool hidesParameter = functionDepth_ > 0 && !isStatic && currentFunction_ &&
                          currentFunction_->findParameter(name) >= 0;
    SymtabEntry* existing = symtab_->find(name, blockNumber_);
    bool existingIsParameter = existing && std::find(paramSerials_.begin(), paramSerials_.end(),
                                                     existing->serial()) != paramSerials_.end();
    if (existing && !(hidesParameter && existingIsParameter)) {
        error(kMsgSymbolAlreadyDefined, name.c_str());
        return nullptr;
    }
    if (hidesParameter)
        warning(kMsgVariableHidesParameter, name.c_str());

    auto entry = std::make_unique<SymtabEntryVariable>(name, blockNumber_);
    entry->type = type;
    entry->arrayCount = arrayCount;
    entry->reference = reference;
    if (type == kTypeStruct)
        entry->structType = structType;

    bool global = functionDepth_ == 0 || isStatic;
    if (allocateStorage(entry.get(), global) != 0)
        return nullptr;
    if (emitVariableInit(entry.get(), !global, entry->address) != 0)
        return nullptr;
    SymtabEntryVariable* v = symtab_->insert(std::move(entry));
    if (!global)
        markLocal(v->serial(), true);
    lastDeclared_ = v;
    return v;
}

int Parser::emitVariableInit(SymtabEntryVariable* entry, bool local, int address) {
    if (entry->reference)
        return 0;
    if (entry->isArray()) {
        int size = entry->elementSize();
        pcode_->emitOpcode(local ? OP_S_LD_CONST_LOC : OP_S_LD_CONST_GLB);
        pcode_->emitIntOperand(address);
        pcode_->emitWord(12);
        pcode_->emitWord(static_cast<uint32_t>(address + 12));
        pcode_->emitWord(static_cast<uint32_t>(entry->arrayCount));
        pcode_->emitWord(static_cast<uint32_t>(size));
        if (local)
            pcode_->emitOpcode(OP_ARRAY_IS_LOC);
        pcode_->emitOpcode(OP_DROP);
        if (entry->type == kTypeStruct && needsInit(entry->structType)) {
            for (int i = 0; i < entry->arrayCount; ++i) {
                if (emitElementInit(entry, kTypeStruct, entry->structType, local,
                                    address + 12 + i * size) != 0)
                    return -1;
                if (pcode_->failed())
                    return -1;
            }
        }
        return 0;
    }
    return emitElementInit(entry, entry->type, entry->structType, local, address);
}

int Parser::emitElementInit(SymtabEntryVariable* entry, int type, SymtabEntryStruct* structType,
                            bool local, int address) {
    if (type == kTypeStruct) {
        if (!structType) {
            error("%s", kMsgStructWithoutDefinition);
            return -1;
        }
        if (structType->handler) {
            auto tag = reinterpret_cast<ScStorageTag>(structType->handler);
            pcode_->emitOpcode(local ? OP_S_LD_CONST_LOC : OP_S_LD_CONST_GLB);
            pcode_->emitIntOperand(address);
            externalInit(tag);
            pcode_->emitOpcode(OP_EXTERNAL_INIT);
            pcode_->emitIntOperand(static_cast<int32_t>(structType->handler->number()));
        }
        for (int i = 0; i < structType->memberCount(); ++i) {
            SymtabEntryVariable* m = structType->memberAt(i);
            if (m->kind() != kSymVariable) {
                error(kMsgNotAVariable, m->kind());
                return -1;
            }
            if (m->type == kTypeStruct && !m->structType) {
                error("%s", kMsgStructWithoutDefinition);
                return -1;
            }
            if (emitVariableInit(m, local, address + m->address) != 0)
                return -1;
        }
        return 0;
    }
    if (!entry->hasInitial)
        return 0;
    int assign;
    switch (type) {
    case kTypeInt:
        pcode_->emitOpcode(OP_I_LD_CONST);
        pcode_->emitIntOperand(entry->initialInt);
        assign = OP_I_ASSIGN;
        break;
    case kTypeChar:
    case kTypeByte:
        pcode_->emitOpcode(OP_I_LD_CONST);
        pcode_->emitIntOperand(entry->initialInt);
        assign = OP_B_ASSIGN;
        break;
    case kTypeFloat:
        pcode_->emitOpcode(OP_F_LD_CONST);
        pcode_->emitFloatOperand(entry->initialFloat);
        assign = OP_F_ASSIGN;
        break;
    default:
        error("%s", kMsgUnsupportedDefaultType);
        return -1;
    }
    pcode_->emitOpcode(local ? OP_A_LD_LOC : OP_A_LD_GLB);
    pcode_->emitIntOperand(address);
    pcode_->emitOpcode(assign);
    return 0;
}

int Parser::declareScalar(const std::string& name) {
    bool isStatic = declType_.staticGuard != 0;
    return declareVariable(name, declType_.type, declType_.structType, -1, false, isStatic) ? 0
                                                                                            : -1;
}

int Parser::declareArray(const std::string& name, int count) {
    bool isStatic = declType_.staticGuard != 0;
    return declareVariable(name, declType_.type, declType_.structType, count, false, isStatic) ? 0
                                                                                               : -1;
}

int Parser::arrayDimension(const ScConstValue& value, int& count) {
    count = value.toInt();
    if (count < 1) {
        error("%s", kMsgArrayDimensionNotPositive);
        return -1;
    }
    return 0;
}

int Parser::secondDimension(const ScConstValue& value) {
    int count = value.toInt();
    if (count < 1) {
        error("%s", kMsgArrayDimensionNotPositive);
        return -1;
    }
    if (count > 1) {
        error("%s", kMsgMultipleDimensions);
        return -1;
    }
    return 0;
}

int Parser::initializeScalar(const ScExprDesc& value) {
    SymtabEntryVariable* v = lastDeclared_;
    if (!v)
        return -1;
    if (value.type == kTypeVoid) {
        error("%s", kMsgVoidInAssignment);
        return -1;
    }
    ScExprDesc target;
    describeVariable(v, target);
    if (emitStore(target.address, value.type, target.type, target.local, false, target.tag,
                  target.reference) == 0) {
        error(kMsgInvalidAssignmentTarget, ScTypeName(target.type));
        return -1;
    }
    return 0;
}

// ---- Array initialisers --------------------------------------------------------

int Parser::beginArrayInitializer() {
    initArray_ = lastDeclared_;
    if (!initArray_)
        return -1;
    pcode_->emitOpcode(isLocal(initArray_) ? OP_S_LD_CONST_LOC : OP_S_LD_CONST_GLB);
    pcode_->emitIntOperand(initArray_->address + 12);
    initLengthPosition_ = pcode_->emitWord(0);
    initCount_ = 0;
    initLevel_ = 0;
    return 0;
}

int Parser::emitInitializerElement(uint32_t value, int size) {
    if (initCount_ >= initArray_->arrayCount) {
        error("%s", kMsgTooManyInitializers);
        return -1;
    }
    pcode_->emitBytes(value, size);
    ++initCount_;
    return 0;
}

int Parser::arrayInitializerValue(const ScConstValue& value) {
    if (!initArray_)
        return -1;
    // Arrays have one dimension: a value inside nested braces is beyond it.
    if (initLevel_ > 0) {
        error("%s", kMsgTooManyInitializers);
        return -1;
    }
    switch (initArray_->type) {
    case kTypeFloat: {
        float f = static_cast<float>(value.toDouble());
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return emitInitializerElement(bits, 4);
    }
    case kTypeInt:
    case kTypeChar:
    case kTypeByte: {
        int size = initArray_->type == kTypeInt ? 4 : 1;
        if (initCount_ >= initArray_->arrayCount) {
            error("%s", kMsgTooManyInitializers);
            return -1;
        }
        if (value.type == kTypeDouble)
            warning("%s", kMsgInitializerTruncated);
        return emitInitializerElement(static_cast<uint32_t>(value.toInt()), size);
    }
    default:
        error("%s", kMsgInitIllegalType);
        return -1;
    }
}

int Parser::arrayInitializerString(const std::string&) {
    error("%s", initLevel_ > 0 ? kMsgInitNestedTooDeep : kMsgInitStringTooLong);
    return -1;
}

int Parser::openNestedInitializer() {
    if (initLevel_ >= 1) {
        error("%s", kMsgInitTooManyLevels);
        return -1;
    }
    ++initLevel_;
    return 0;
}

void Parser::closeNestedInitializer() {
    if (initLevel_ > 0)
        --initLevel_;
}

int Parser::endArrayInitializer() {
    if (!initArray_)
        return -1;
    pcode_->patchWord(static_cast<uint32_t>(initCount_ * initArray_->elementSize()),
                      initLengthPosition_);
    pcode_->emitOpcode(OP_DROP);
    initArray_ = nullptr;
    return 0;
}

int Parser::initializeArrayFromString(const std::string& text) {
    SymtabEntryVariable* v = lastDeclared_;
    if (!v)
        return -1;
    if (!isCharLike(v->type)) {
        error("%s", kMsgInitStringNeedsCharArray);
        return -1;
    }
    int64_t n = static_cast<int64_t>(text.size()) + 1;
    if (n > v->arrayCount) {
        error("%s", kMsgInitStringTooLong);
        return -1;
    }
    pcode_->emitOpcode(isLocal(v) ? OP_S_LD_CONST_LOC : OP_S_LD_CONST_GLB);
    pcode_->emitIntOperand(v->address + 12);
    pcode_->emitWord(static_cast<uint32_t>(n));
    pcode_->emitString(text);
    pcode_->emitOpcode(OP_DROP);
    return 0;
}

int Parser::initializeArrayFromConstant(const std::string& name) {
    SymtabEntry* e = lookupAny(name.c_str());
    if (!e) {
        error(kMsgConstantNotFound, name.c_str());
        return -1;
    }
    if (e->kind() != kSymConst) {
        error(kMsgInitFromNonConstant, name.c_str());
        return -1;
    }
    auto* constant = static_cast<SymtabEntryConst*>(e);
    if (constant->valueType != kTypeString) {
        error(kMsgInitFromNonStringConstant, name.c_str());
        return -1;
    }
    return initializeArrayFromString(constant->stringValue);
}

// ---- auto ----------------------------------------------------------------------

int Parser::declareAuto(const std::string& name, const ScExprDesc& target) {
    int type = target.type;
    int count = -1;
    SymtabEntryStruct* structType = nullptr;
    switch (target.type) {
    case kTypeArray:
        type = target.elementType;
        count = 1;
        structType = target.structType;
        break;
    case kTypeString:
        type = kTypeChar;
        count = 1;
        break;
    case kTypeStruct:
        structType = target.structType;
        break;
    default:
        break;
    }
    ScExprDesc address = target;
    pushAddress(address);
    SymtabEntryVariable* v = declareVariable(name, type, structType, count, true, false);
    if (!v)
        return -1;
    pcode_->emitOpcode(isLocal(v) ? OP_A_LD_LOC : OP_A_LD_GLB);
    pcode_->emitIntOperand(v->address);
    pcode_->emitOpcode(OP_I_ASSIGN);
    return 0;
}

// ---- Constants -------------------------------------------------------------------

int Parser::defineConstant(const std::string& name, const ScConstValue& value) {
    bool hidesParameter = currentFunction_ && currentFunction_->findParameter(name) >= 0;
    SymtabEntry* existing = symtab_->find(name, blockNumber_);
    bool existingIsParameter = existing && std::find(paramSerials_.begin(), paramSerials_.end(),
                                                     existing->serial()) != paramSerials_.end();
    if (existing && !(hidesParameter && existingIsParameter)) {
        error(kMsgSymbolAlreadyDefined, name.c_str());
        return -1;
    }
    if (hidesParameter)
        warning(kMsgConstValueHidesParameter, name.c_str());
    if (!isIntLike(value.type) && value.type != kTypeDouble) {
        error(kMsgConstDefinitionBadType, ScTypeName(value.type));
        return -1;
    }
    auto entry = std::make_unique<SymtabEntryConst>(name, blockNumber_);
    if (constType_ == kTypeFloat)
        entry->setDoubleValue(value.toDouble());
    else
        entry->setIntValue(value.toInt());
    symtab_->insert(std::move(entry));
    return 0;
}

int Parser::defineStringConstant(const std::string& name, const std::string& text) {
    bool hidesParameter = currentFunction_ && currentFunction_->findParameter(name) >= 0;
    SymtabEntry* existing = symtab_->find(name, blockNumber_);
    bool existingIsParameter = existing && std::find(paramSerials_.begin(), paramSerials_.end(),
                                                     existing->serial()) != paramSerials_.end();
    if (existing && !(hidesParameter && existingIsParameter)) {
        error(kMsgSymbolAlreadyDefined, name.c_str());
        return -1;
    }
    if (hidesParameter)
        warning(kMsgConstStringHidesParameter, name.c_str());
    auto entry = std::make_unique<SymtabEntryConst>(name, blockNumber_);
    entry->setStringValue(text);
    symtab_->insert(std::move(entry));
    return 0;
}

// ---- Struct types ----------------------------------------------------------------

void Parser::beginStruct() {
    structInProgress_ = std::make_unique<SymtabEntryStruct>(std::string(), blockNumber_);
}

int Parser::structArrayCount(const ScConstValue& value, int& count) {
    count = value.toInt();
    // A zero-length trailing array (variable-length data) is the prelude's.
    if (count < 1 && !(count == 0 && internalMode_ == 1)) {
        error("%s", kMsgArrayDimensionNotPositive);
        return -1;
    }
    return 0;
}

int Parser::addStructComponent(const ScTypeDesc& type, const std::string& name, int count,
                               bool hasDefault, const ScConstValue& value) {
    SymtabEntryStruct* s = structInProgress_.get();
    if (!s)
        return -1;
    if (s->findMember(name)) {
        error(kMsgComponentDefined, name.c_str());
        return -1;
    }
    if (hasDefault) {
        if (internalMode_ != 1) {
            error("%s", kMsgDefaultNotInternal);
            return -1;
        }
        if (!isIntLike(value.type)) {
            error("%s", kMsgDefaultNotInteger);
            return -1;
        }
    }
    // The member's storage must keep the struct's size a 32-bit offset.
    SymtabEntryVariable probe(name);
    probe.type = type.type;
    probe.structType = type.structType;
    int64_t size = probe.elementSize();
    if (count >= 0)
        size = size * count + 12;
    if (size + roundUp4(s->storageSize()) > kMaxStorage) {
        error(kMsgStorageTooLarge, name.c_str());
        return -1;
    }
    if (type.type == kTypeStruct) {
        s->addStructMember(name, type.structType, count);
    } else if (hasDefault && count < 0) {
        s->addInitializedMember(name, type.type, value.toInt(), 0);
        if (type.type == kTypeFloat)
            s->findMember(name)->initialFloat = value.toInt();
    } else {
        s->addMember(name, type.type, count);
    }
    return 0;
}

int Parser::endStruct(const std::string& name, bool hasNumber, int number) {
    std::unique_ptr<SymtabEntryStruct> s = std::move(structInProgress_);
    if (!s)
        return -1;
    s->setName(name);
    if (hasNumber)
        s->destructor = number;
    symtab_->insert(std::move(s));
    return 0;
}

// ---- Environment variables ---------------------------------------------------------

int Parser::declareEnvvar(const std::string& name) {
    if (envvarType_ == kTypeChar) {
        error("%s", kMsgEnvVarChar);
        return -1;
    }
    int token = envvarType_ == kTypeFloat ? T_FLOAT : T_INT;
    return envvarHook(token, name.c_str(), 0, 0) == -1 ? -1 : 0;
}

int Parser::declareEnvvarArray(const std::string& name, const ScConstValue& count) {
    if (envvarType_ != kTypeChar) {
        error("%s", kMsgEnvVarArrayNotChar);
        return -1;
    }
    int size = count.toInt();
    if (size < 1) {
        error("%s", kMsgArrayDimensionNotPositive);
        return -1;
    }
    return envvarHook(T_CHAR, name.c_str(), 0, size) == -1 ? -1 : 0;
}

// ---- Functions --------------------------------------------------------------------------

int Parser::beginFunction(const std::string& name) {
    int type = declType_.type;
    if (type != kTypeVoid && type != kTypeFloat && !isIntLike(type)) {
        error(kMsgBadReturnType, ScTypeName(type));
        return -1;
    }
    if (blockNumber_ != 0) {
        error("%s", kMsgFunctionNotTopLevel);
        return -1;
    }
    funcName_ = name;
    funcReturnType_ = type;
    funcParams_.clear();
    funcVarargs_ = false;
    funcDeclared_ = nullptr;
    return 0;
}

int Parser::addParameter(const ScTypeDesc& type, const std::string& name, bool array) {
    if (static_cast<int>(funcParams_.size()) >= kMaxParameters) {
        error("%s", kMsgTooManyParameters);
        return -1;
    }
    bool isStruct = type.type == kTypeStruct;
    if (array) {
        if (type.reference) {
            error("%s", kMsgArrayParameterWithAmpersand);
            return -1;
        }
    } else if (isStruct) {
        if (type.reference) {
            error("%s", kMsgStructParameterWithAmpersand);
            return -1;
        }
    } else if (type.isConst) {
        error("%s", kMsgConstScalarParameter);
        return -1;
    }
    PendingParameter p;
    p.type = type.type;
    p.structType = isStruct ? type.structType : nullptr;
    p.isConst = type.isConst;
    // Structs and arrays are always passed by reference.
    p.reference = array || isStruct || type.reference;
    p.array = array;
    p.name = name;
    funcParams_.push_back(std::move(p));
    return 0;
}

int Parser::functionNumber(const ScConstValue& value, int& number) {
    if (internalMode_ != 1) {
        error("%s", kMsgFunctionNumberNotInternal);
        return -1;
    }
    number = value.toInt();
    return 0;
}

int Parser::declareFunction(const char* name, int number) {
    int n = static_cast<int>(funcParams_.size());
    for (int i = 1; i < n; ++i) {
        for (int j = 0; j < i; ++j) {
            if (funcParams_[i].name == funcParams_[j].name) {
                error(kMsgDuplicateParameter, funcParams_[i].name.c_str(), name);
                return -1;
            }
        }
    }
    SymtabEntry* found = symtab_->find(name, 0);
    if (found && found->kind() != kSymFunction) {
        error(kMsgFunctionNameDefined, name);
        return -1;
    }
    auto* head = static_cast<SymtabEntryFunction*>(found);
    if (head && head->returnType != funcReturnType_) {
        error(kMsgDifferentReturnType, name);
        return -1;
    }

    // An overload with as many parameters is the same function when every new
    // parameter, scored as an argument against it, fits, and none before the
    // first int/char mix fits only loosely.
    for (SymtabEntryFunction* o = head; o; o = o->nextOverload.get()) {
        if (o->parameterCount() != n)
            continue;
        bool same = true;
        int collision = -1;
        for (int i = 0; i < n && same; ++i) {
            const PendingParameter& p = funcParams_[i];
            CallArgument arg;
            arg.type = p.array ? kTypeArray : p.type;
            arg.elementType = p.type;
            arg.structType = p.structType;
            arg.byReference = p.reference;
            int score = scoreParameter(o, i, arg);
            if (score == 0)
                same = false;
            else if (score >= 11 && score <= 29 && collision < 0)
                collision = i;
            else if (score <= 10 && collision < 0)
                same = false;
        }
        if (!same)
            continue;
        for (int i = 0; i < n; ++i)
            o->putParameterName(i, funcParams_[i].name);
        funcDeclared_ = o;
        // Reported as an error, but the declaration goes on with this overload.
        if (collision >= 0)
            error(kMsgOverloadCollision, collision + 1);
        return 0;
    }

    auto entry = std::make_unique<SymtabEntryFunction>(std::string(name), 0);
    entry->returnType = funcReturnType_;
    entry->allocateParameters(n);
    for (int i = 0; i < n; ++i) {
        const PendingParameter& p = funcParams_[i];
        entry->putParameterType(i, p.type);
        entry->putParameterConst(i, p.isConst);
        entry->putParameterReference(i, p.reference);
        entry->putParameterArray(i, p.array);
        entry->putParameterStruct(i, p.structType);
        entry->putParameterName(i, p.name);
    }
    entry->varargs = funcVarargs_;
    entry->number = number != 0 ? number : pcode_->takeFunctionNumber();
    funcDeclared_ = entry.get();

    // The chain runs in order of decreasing parameter count from the entry in
    // the table.
    if (!head) {
        symtab_->insert(std::move(entry));
    } else if (n > head->parameterCount()) {
        symtab_->remove(name, 0, false);
        entry->nextOverload.reset(head);
        symtab_->insert(std::move(entry));
    } else {
        SymtabEntryFunction* last = head;
        while (last->nextOverload && last->nextOverload->parameterCount() >= n)
            last = last->nextOverload.get();
        entry->nextOverload = std::move(last->nextOverload);
        last->nextOverload = std::move(entry);
    }
    return 0;
}

int Parser::declarePrototype(bool hasNumber, int number) {
    if (internalMode_ == 1 && !hasNumber) {
        error("%s", kMsgFunctionNumberMissing);
        return -1;
    }
    if (declareFunction(funcName_.c_str(), hasNumber ? number : 0) != 0)
        return -1;
    // A call of a function that is never defined fails at patch-up, naming
    // this line.
    if (!funcDeclared_->hasBody && !hasNumber)
        pcode_->setFunction(funcName_, funcDeclared_->number, -line_);
    return 0;
}

int Parser::declareDestructor(const ScTypeDesc& type) {
    if (funcReturnType_ != kTypeVoid) {
        error("%s", kMsgDestructorNotVoid);
        return -1;
    }
    if (funcParams_.size() != 1) {
        error("%s", kMsgDestructorParameterCount);
        return -1;
    }
    const PendingParameter& p = funcParams_[0];
    if (p.type != kTypeStruct || p.array) {
        error("%s", kMsgDestructorParameterNotStruct);
        return -1;
    }
    if (p.structType != type.structType) {
        error("%s", kMsgDestructorParameterType);
        return -1;
    }
    if (type.structType->destructor != 0) {
        error("%s", kMsgDestructorDefined);
        return -1;
    }
    if (declareFunction(funcName_.c_str(), 0) != 0)
        return -1;
    type.structType->destructor = funcDeclared_->number;
    if (!funcDeclared_->hasBody)
        pcode_->setFunction(funcName_, funcDeclared_->number, -line_);
    return 0;
}

int Parser::beginFunctionBody() {
    SymtabEntryFunction* f = funcDeclared_;
    if (!f)
        return -1;
    if (f->hasBody) {
        error(kMsgFunctionDefined, f->name().c_str());
        return -1;
    }
    f->hasBody = true;
    // The code before the first function body (the prelude's statements) ends here.
    if (functionBodies_++ == 0)
        pcode_->emitOpcode(OP_END_PROG);
    ++functionDepth_;
    pcode_->setFunction(f->name(), f->number, pcode_->position());
    resetFrame();
    emitLineInstruction();
    pcode_->emitOpcode(OP_RESERVE_LOC_MEMORY);
    funcReservePosition_ = pcode_->emitIntOperand(0);
    pcode_->emitBytes(16, 1);
    currentFunction_ = f;

    // The parameters are locals of the body's block, below the frame.
    paramSerials_.clear();
    int n = f->parameterCount();
    for (int i = 0; i < n; ++i) {
        const SymtabEntryFunction::Parameter* p = f->parameter(i);
        auto v = std::make_unique<SymtabEntryVariable>(p->name, blockNumber_ + 1);
        v->type = p->type;
        v->structType = p->structType;
        v->flag = p->isConst ? 1 : 0;
        v->reference = p->reference || p->array;
        v->arrayCount = p->array ? 1 : -1;
        v->address = 4 * i - 4 * n - 12;
        SymtabEntryVariable* inserted = symtab_->insert(std::move(v));
        markLocal(inserted->serial(), true);
        paramSerials_.push_back(inserted->serial());
    }
    return 0;
}

int Parser::endFunctionBody() {
    pcode_->emitOpcode(OP_RETURN);
    if (funcReservePosition_ >= 0)
        pcode_->patchWord(static_cast<uint32_t>(largestFrame_), funcReservePosition_);
    funcReservePosition_ = -1;
    if (functionDepth_ > 0)
        --functionDepth_;
    currentFunction_ = nullptr;
    paramSerials_.clear();
    return 0;
}

// ---- Blocks and scopes ---------------------------------------------------------------

void Parser::beginScope() {
    ++blockNumber_;
    blockMarks_.push_back(storageMark());
}

void Parser::beginBlock() {
    beginScope();
    emitLineInstruction();
}

int Parser::endBlock() {
    if (emitBlockDestructors(blockNumber_) != 0)
        return -1;
    symtab_->forEachInBlock(blockNumber_,
                            [this](SymtabEntry* e) { markLocal(e->serial(), false); });
    symtab_->dropBlock(blockNumber_);
    int mark = storageMark();
    if (!blockMarks_.empty()) {
        mark = blockMarks_.back();
        blockMarks_.pop_back();
    }
    restoreStorageMark(mark);
    if (blockNumber_ > 0)
        --blockNumber_;
    return 0;
}

// Members that have a destructor are released first, then the element itself.
int Parser::emitStructDestructors(SymtabEntryStruct* type, bool local, int address, int depth) {
    if (!type || depth > 64)
        return 0;
    for (int i = 0; i < type->memberCount(); ++i) {
        SymtabEntryVariable* m = type->memberAt(i);
        if (m->kind() != kSymVariable) {
            error(kMsgNotAVariable, m->kind());
            return -1;
        }
        if (m->reference || m->type != kTypeStruct || !m->structType ||
            m->structType->destructor == 0)
            continue;
        int count = m->isArray() ? m->arrayCount : 1;
        int first = address + m->address + (m->isArray() ? 12 : 0);
        for (int k = 0; k < count; ++k) {
            if (emitStructDestructors(m->structType, local, first + k * m->elementSize(),
                                      depth + 1) != 0)
                return -1;
        }
    }
    pcode_->emitOpcode(local ? OP_A_LD_LOC : OP_A_LD_GLB);
    pcode_->emitIntOperand(address);
    pcode_->emitOpcode(OP_CALL);
    pcode_->emitIntOperand(type->destructor);
    pcode_->emitOpcode(OP_DROP);
    return 0;
}

int Parser::emitBlockDestructors(int block) {
    // Most blocks hold nothing with a destructor: look before sorting.
    bool any = false;
    symtab_->forEachInBlock(block, [&any](const SymtabEntry* e) {
        if (e->kind() == kSymVariable) {
            auto* v = static_cast<const SymtabEntryVariable*>(e);
            if (!v->reference && v->type == kTypeStruct && v->structType &&
                v->structType->destructor != 0)
                any = true;
        }
    });
    if (!any)
        return 0;
    for (SymtabEntry* e : symtab_->entriesOfBlock(block)) {
        if (e->kind() != kSymVariable)
            continue;
        auto* v = static_cast<SymtabEntryVariable*>(e);
        if (v->reference || v->type != kTypeStruct || !v->structType ||
            v->structType->destructor == 0)
            continue;
        // The address follows the variable's storage: statics and globals of
        // inner blocks live in the data area.
        bool local = isLocal(v);
        int count = v->isArray() ? v->arrayCount : 1;
        int first = v->address + (v->isArray() ? 12 : 0);
        for (int k = 0; k < count; ++k) {
            if (emitStructDestructors(v->structType, local, first + k * v->elementSize(), 0) != 0)
                return -1;
            if (pcode_->failed())
                return -1;
        }
    }
    return 0;
}
