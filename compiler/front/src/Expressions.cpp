// Run-time expressions: loads and stores of every type and storage class,
// operators with their conversions, casts, indexing and slices, member
// access, lvalues, and the three kinds of assignment. The code is for a stack
// machine: each expression leaves its value (for arrays and structs its
// address) on the evaluation stack.
#include <algorithm>
#include <cstdint>

#include "PCode.h"
#include "Parser.h"
#include "ScExternalStorageHandler.h"
#include "ScFrontMessages.h"
#include "ScTokens.h"
#include "ScTypeCode.h"
#include "Symtab.h"

namespace {

bool isIntLike(int type) {
    return type == kTypeInt || type == kTypeChar || type == kTypeByte;
}

bool isCharLike(int type) {
    return type == kTypeChar || type == kTypeByte;
}

bool isScalar(int type) {
    return isIntLike(type) || type == kTypeFloat;
}

bool isAggregate(int type) {
    return type == kTypeArray || type == kTypeStruct || type == kTypeString;
}

ScStorageTag tagOf(const SymtabEntryVariable* v) {
    return reinterpret_cast<ScStorageTag>(v->handler) + static_cast<ScStorageTag>(v->memberNumber);
}

SymtabEntryStruct* structNamed(const Symtab* symtab, int fromBlock, const char* name) {
    for (int block = fromBlock; block >= 0; --block) {
        SymtabEntry* e = symtab->find(name, block);
        if (e && e->kind() == kSymStruct)
            return static_cast<SymtabEntryStruct*>(e);
    }
    return nullptr;
}

// A computed value: nothing named, the value itself on the stack.
void computed(ScExprDesc& e, int type, int endPosition) {
    ScExprDesc r;
    r.type = type;
    r.elementType = type;
    r.loaded = true;
    r.endPosition = endPosition;
    r.storageMark = e.storageMark;
    e = r;
}

} // namespace

// ---- Loads and stores ----------------------------------------------------------

void Parser::describeVariable(SymtabEntryVariable* v, ScExprDesc& out) const {
    out = ScExprDesc{};
    out.var = v;
    out.type = v->isArray() ? kTypeArray : v->type;
    out.elementType = v->type;
    out.structType = v->structType;
    out.address = v->address;
    out.tag = tagOf(v);
    out.local = isLocalSerial(v->serial());
    out.reference = v->reference;
    out.isConst = v->flag != 0;
}

// The address of a named or computed array, struct or element onto the
// stack, dereferenced for a reference.
int Parser::pushAddress(ScExprDesc& e) {
    if (!e.addressOnStack) {
        pcode_->emitOpcode(e.local ? OP_A_LD_LOC : OP_A_LD_GLB);
        pcode_->emitIntOperand(e.address);
    }
    if (e.reference)
        pcode_->emitOpcode(OP_DEREFERENCE);
    e.addressOnStack = true;
    e.reference = false;
    return 0;
}

int Parser::emitLoad(int address, int type, bool local, int mode, bool onStack, bool reference,
                     ScStorageTag tag) {
    // The load opcode carries the descriptor word; the scaling after it needs
    // the storage handler itself.
    const ScStorageTag handlerTag = tag;
    if (tag)
        eshPLoad(type, tag);
    uint32_t tagWord = static_cast<uint32_t>(tag);
    auto pushAddr = [&] {
        if (!onStack) {
            pcode_->emitOpcode(local ? OP_A_LD_LOC : OP_A_LD_GLB);
            pcode_->emitIntOperand(address);
        }
        if (reference)
            pcode_->emitOpcode(OP_DEREFERENCE);
    };
    // One opcode, in its + TAG form with the tag word when tagged.
    auto taggable = [&](int op) {
        if (tag) {
            pcode_->emitOpcode(op | kOpTagBit);
            pcode_->emitIntOperand(static_cast<int32_t>(tagWord));
        } else {
            pcode_->emitOpcode(op);
        }
    };
    int result;
    switch (type) {
    case kTypeFloat: {
        static const int ops[] = {OP_F_LD, OP_F_LD_POST_INC, OP_F_LD_POST_DEC, OP_F_LD_PRE_INC,
                                  OP_F_LD_PRE_DEC};
        if (mode < 0 || mode > 4) {
            error(kMsgFloatLoadMode, mode);
            return 0;
        }
        pushAddr();
        taggable(ops[mode]);
        result = kTypeFloat;
        break;
    }
    case kTypeArray:
    case kTypeStruct:
        pushAddr();
        result = type;
        break;
    case kTypeChar:
    case kTypeByte: {
        static const int charOps[] = {OP_C_LD, OP_C_LD_POST_INC, OP_C_LD_POST_DEC, OP_C_LD_PRE_INC,
                                      OP_C_LD_PRE_DEC};
        static const int byteOps[] = {OP_B_LD, OP_B_LD_POST_INC, OP_B_LD_POST_DEC, OP_B_LD_PRE_INC,
                                      OP_B_LD_PRE_DEC};
        if (mode < 0 || mode > 4) {
            error(type == kTypeChar ? kMsgCharLoadMode : kMsgByteLoadMode, mode);
            return 0;
        }
        pushAddr();
        pcode_->emitOpcode(type == kTypeChar ? charOps[mode] : byteOps[mode]);
        result = kTypeInt;
        break;
    }
    case kTypeInt:
        if (mode != kLoad) {
            static const int ops[] = {0, OP_I_LD_POST_INC, OP_I_LD_POST_DEC, OP_I_LD_PRE_INC,
                                      OP_I_LD_PRE_DEC};
            if (mode < 0 || mode > 4) {
                error(kMsgIntLoadMode, mode);
                return 0;
            }
            pushAddr();
            taggable(ops[mode]);
        } else if (reference || onStack) {
            pushAddr();
            taggable(OP_I_LD);
        } else {
            int op = local ? OP_I_LD_LOCAL : OP_I_LD_GLOBAL;
            if (tag) {
                pcode_->emitOpcode(op | kOpTagBit);
                pcode_->emitIntOperand(address);
                pcode_->emitWord(tagWord);
            } else {
                pcode_->emitOpcode(op);
                pcode_->emitIntOperand(address);
            }
        }
        result = kTypeInt;
        break;
    default:
        return 0;
    }
    if (tag)
        result = eshCLoad(result, handlerTag);
    return result;
}

int Parser::emitStore(int address, int valueType, int targetType, bool local, bool onStack,
                      ScStorageTag tag, bool reference) {
    if (isAggregate(valueType) || !isScalar(valueType))
        return 0;
    if (!isScalar(targetType))
        return 0;
    if (tag)
        eshStore(valueType, targetType, tag);
    if (targetType == kTypeFloat && isIntLike(valueType))
        pcode_->emitOpcode(OP_I_TO_F);
    else if (isIntLike(targetType) && valueType == kTypeFloat)
        pcode_->emitOpcode(OP_F_TO_I);
    if (onStack) {
        pcode_->emitOpcode(OP_SWAP);
    } else {
        pcode_->emitOpcode(local ? OP_A_LD_LOC : OP_A_LD_GLB);
        pcode_->emitIntOperand(address);
    }
    if (reference)
        pcode_->emitOpcode(OP_DEREFERENCE);
    if (isCharLike(targetType)) {
        pcode_->emitOpcode(OP_B_ASSIGN);
    } else {
        int op = targetType == kTypeFloat ? OP_F_ASSIGN : OP_I_ASSIGN;
        if (tag) {
            pcode_->emitOpcode(op | kOpTagBit);
            pcode_->emitIntOperand(static_cast<int32_t>(static_cast<uint32_t>(tag)));
        } else {
            pcode_->emitOpcode(op);
        }
    }
    return targetType;
}

int Parser::resultType(int left, int right) {
    if (left == kTypeArray || left == kTypeStruct || right == kTypeArray || right == kTypeStruct)
        return kTypeUndefined;
    if (left == kTypeVoid || right == kTypeVoid)
        return kTypeVoid;
    if (left == kTypeString || right == kTypeString)
        return kTypeString;
    if (left == kTypeDouble || right == kTypeDouble)
        return kTypeDouble;
    if (left == kTypeFloat || right == kTypeFloat)
        return kTypeFloat;
    return kTypeInt;
}

// Four bytes, so that the words of the code behind stay aligned.
void Parser::insertConversion(bool toFloat, int at) {
    pcode_->emitOpcode(toFloat ? OP_I_TO_F : OP_F_TO_I, at);
    pcode_->emitOpcode(OP_NOP3, at + 1);
    pcode_->emitBytes(0, 2, at + 2);
}

// ---- Leaves --------------------------------------------------------------------------

void Parser::literalInt(int32_t value, ScExprDesc& out) {
    pcode_->emitOpcode(OP_I_LD_CONST);
    pcode_->emitIntOperand(value);
    computed(out, kTypeInt, pcode_->position());
}

void Parser::literalFloat(double value, ScExprDesc& out) {
    pcode_->emitOpcode(OP_F_LD_CONST);
    pcode_->emitFloatOperand(value);
    computed(out, kTypeFloat, pcode_->position());
}

// A string is copied into temporary storage behind a 12-byte array header
// and then used as a char array.
int Parser::emitStringTemporary(const std::string& text, ScExprDesc& out) {
    int size = static_cast<int>(text.size()) + 1;
    bool local = functionDepth_ > 0;
    int address = local ? frameOffset_ : pcode_->dataOffset();
    pcode_->emitOpcode(local ? OP_S_LD_CONST_LOC : OP_S_LD_CONST_GLB);
    pcode_->emitIntOperand(address);
    pcode_->emitWord(static_cast<uint32_t>(size + 12));
    pcode_->emitWord(static_cast<uint32_t>(address + 12));
    pcode_->emitWord(static_cast<uint32_t>(size));
    pcode_->emitWord(1);
    pcode_->emitString(text);
    if (local) {
        pcode_->emitOpcode(OP_ARRAY_IS_LOC);
        frameOffset_ += (size + 15) & ~3;
        largestFrame_ = std::max(largestFrame_, frameOffset_);
    } else {
        pcode_->reserveData(size + 12);
    }
    out = ScExprDesc{};
    out.type = kTypeString;
    out.elementType = kTypeChar;
    out.address = address;
    out.local = local;
    out.addressOnStack = true;
    out.endPosition = pcode_->position();
    return 0;
}

void Parser::stringLiteral(const std::string& text, ScExprDesc& out) {
    emitStringTemporary(text, out);
}

int Parser::simpleVariable(std::string_view name, ScExprDesc& out) {
    SymtabEntry* e = lookupVisible(name);
    if (!e) {
        error(kMsgVariableNotFound, std::string(name).c_str());
        return -1;
    }
    if (e->kind() == kSymVariable) {
        describeVariable(static_cast<SymtabEntryVariable*>(e), out);
        return 0;
    }
    auto* c = static_cast<SymtabEntryConst*>(e);
    switch (c->valueType) {
    case kTypeInt:
        literalInt(c->intValue, out);
        break;
    case kTypeDouble:
        literalFloat(c->doubleValue, out);
        break;
    case kTypeString:
        emitStringTemporary(c->stringValue, out);
        break;
    default:
        error(kMsgConstantBadType, std::string(name).c_str(), c->valueType);
        return -1;
    }
    out.var = c;
    return 0;
}

// value ::= variable: the value onto the stack; for arrays and structs their
// address.
int Parser::loadValue(ScExprDesc& e) {
    if (!e.loaded && e.type != kTypeString) {
        int type =
            emitLoad(e.address, e.type, e.local, kLoad, e.addressOnStack, e.reference, e.tag);
        if (type == 0) {
            error(kMsgCannotComputeValue, ScTypeName(kTypeUndefined));
            return -1;
        }
        if (e.type == kTypeArray || e.type == kTypeStruct) {
            e.addressOnStack = true;
            e.reference = false;
        } else {
            e.type = type;
            e.elementType = type;
            e.loaded = true;
            e.tag = 0;
        }
    }
    e.endPosition = pcode_->position();
    return 0;
}

int Parser::sizeofValue(const std::string& name, ScExprDesc& out) {
    ScConstValue v;
    if (constSizeof(name, v) != 0)
        return -1;
    literalInt(v.ival, out);
    return 0;
}

int Parser::sizeofTypeValue(const char* name, ScExprDesc& out) {
    ScConstValue v;
    if (constSizeofType(name, v) != 0)
        return -1;
    literalInt(v.ival, out);
    return 0;
}

void Parser::sizeofBaseValue(int size, ScExprDesc& out) {
    literalInt(size, out);
}

// ---- Members, indexing, lvalues ----------------------------------------------------------

int Parser::memberAccess(ScExprDesc& e, const std::string& name) {
    SymtabEntryStruct* type;
    bool arrayHeader = false;
    if (e.type == kTypeStruct) {
        type = e.structType;
        if (!type)
            return -1;
    } else if (e.type == kTypeArray) {
        // The array header is the prelude's struct " array"; its count is visible.
        type = structNamed(symtab_, blockNumber_, " array");
        if (!type) {
            error("%s", kMsgDotArrayUndefined);
            return -1;
        }
        arrayHeader = true;
    } else {
        error("%s", kMsgDotNotOnStruct);
        return -1;
    }
    SymtabEntryVariable* m = type->findMember(name);
    if (!m) {
        error(kMsgComponentNotFound, name.c_str(), type->name().c_str());
        return -1;
    }
    ScExprDesc r;
    r.storageMark = e.storageMark;
    if (e.addressOnStack || e.reference) {
        pushAddress(e);
        if (m->address != 0) {
            pcode_->emitOpcode(OP_I_LD_CONST);
            pcode_->emitIntOperand(m->address);
            pcode_->emitOpcode(OP_I_ADD);
        }
        r.addressOnStack = true;
    } else {
        r.address = e.address + m->address;
    }
    r.local = e.local;
    r.var = m;
    r.type = m->isArray() ? kTypeArray : m->type;
    r.elementType = m->type;
    r.structType = m->structType;
    r.reference = m->reference;
    r.tag = e.tag + tagOf(m);
    r.isConst = e.isConst;
    if (arrayHeader) {
        // a.count is read from the header at once.
        int loaded = emitLoad(r.address, r.type, r.local, kLoad, r.addressOnStack, r.reference, 0);
        if (loaded == 0) {
            error(kMsgCannotComputeValue, ScTypeName(kTypeUndefined));
            return -1;
        }
        r.type = loaded;
        r.elementType = loaded;
        r.loaded = true;
        r.addressOnStack = false;
        r.tag = 0;
        r.endPosition = pcode_->position();
    }
    e = r;
    return 0;
}

int Parser::beginIndex(ScExprDesc& array) {
    if (array.type != kTypeArray && array.type != kTypeString) {
        error("%s", kMsgIndexNotArray);
        return -1;
    }
    if (!array.var && array.type != kTypeString) {
        error("%s", kMsgNoVariable);
        return -1;
    }
    pushAddress(array);
    if (array.type == kTypeString)
        array.elementType = kTypeChar;
    return 0;
}

// The bounds of a slice: int, floats converted where they end; "i, n" (a start
// and a count) becomes the range i .. i + n - 1.
int Parser::indexRange(int kind, ScExprDesc& first, const ScExprDesc& second) {
    const ScExprDesc* bounds[] = {&second, &first};
    for (const ScExprDesc* b : bounds) {
        if (b->type == kTypeFloat) {
            warning("%s", kMsgFloatSliceCast);
            insertConversion(false, b->endPosition);
        } else if (!isIntLike(b->type)) {
            error(kMsgBadIndexType, ScTypeName(b->type));
            return -1;
        }
    }
    if (kind == 2) {
        pcode_->emitOpcode(OP_DUP_2);
        pcode_->emitOpcode(OP_I_ADD);
        pcode_->emitOpcode(OP_I_LD_CONST);
        pcode_->emitIntOperand(1);
        pcode_->emitOpcode(OP_I_SUB);
    }
    computed(first, kTypeInt, pcode_->position());
    return 0;
}

// 12 bytes of temporary storage for the header of an array view.
int Parser::temporaryHeader() {
    if (functionDepth_ == 0) {
        pcode_->emitOpcode(OP_A_LD_GLB);
        pcode_->emitIntOperand(pcode_->dataOffset());
        pcode_->reserveData(12);
    } else {
        pcode_->emitOpcode(OP_A_LD_LOC);
        pcode_->emitIntOperand(frameOffset_);
        frameOffset_ += 12;
        largestFrame_ = std::max(largestFrame_, frameOffset_);
    }
    return 0;
}

int Parser::endIndex(const ScExprDesc& array, const ScValue& index, ScExprDesc& out) {
    ScExprDesc r;
    r.var = array.var;
    r.local = array.local;
    r.tag = array.tag;
    r.isConst = array.isConst;
    r.storageMark = array.storageMark;
    r.addressOnStack = true;
    r.elementType = array.elementType;
    r.structType = array.structType;
    if (index.i == 0) {
        int type = index.expr.type;
        if (type == kTypeFloat) {
            warning("%s", kMsgFloatIndexCast);
            pcode_->emitOpcode(OP_F_TO_I);
        } else if (!isIntLike(type)) {
            error(kMsgBadIndexType, ScTypeName(type));
            return -1;
        }
        pcode_->emitOpcode(OP_ARRAY_INDEX);
        r.type = array.elementType;
    } else {
        temporaryHeader();
        pcode_->emitOpcode(OP_ARRAY_SLICE);
        r.type = kTypeArray;
    }
    r.endPosition = pcode_->position();
    out = r;
    return 0;
}

int Parser::checkLvalue(ScExprDesc& e, bool closed) {
    if (closed) {
        if (e.loaded || e.isConst) {
            error("%s", kMsgValueAsLvalue);
            return -1;
        }
        if (e.type != kTypeArray) {
            error("%s", kMsgClosedLvalueNotArray);
            return -1;
        }
        return 0;
    }
    if (!e.var || e.var->kind() != kSymVariable) {
        error("%s", kMsgWrongLvalue);
        return -1;
    }
    if (e.loaded || e.isConst) {
        error("%s", kMsgConstantAsLvalue);
        return -1;
    }
    return 0;
}

int Parser::checkPvalue(const ScExprDesc& e, bool closed) {
    if (e.loaded) {
        error("%s", kMsgValueAsPvalue);
        return -1;
    }
    if (closed && e.type != kTypeArray) {
        error("%s", kMsgClosedPvalueNotArray);
        return -1;
    }
    return 0;
}

// ---- Operators ------------------------------------------------------------------------

int Parser::unaryOperator(int op, ScExprDesc& e) {
    int type = e.type;
    int result = type;
    switch (op) {
    case '-':
        if (type == kTypeVoid) {
            error("%s", kMsgVoidUnaryMinus);
            return -1;
        }
        if (type == kTypeInt) {
            pcode_->emitOpcode(OP_I_LD_CONST);
            pcode_->emitIntOperand(0);
            pcode_->emitOpcode(OP_SWAP);
            pcode_->emitOpcode(OP_I_SUB);
        } else if (type == kTypeFloat) {
            pcode_->emitOpcode(OP_F_LD_CONST);
            pcode_->emitFloatOperand(0.0);
            pcode_->emitOpcode(OP_SWAP);
            pcode_->emitOpcode(OP_F_SUB);
        } else {
            error(kMsgUnaryMinusType, ScTypeName(type));
            return -1;
        }
        break;
    case '+':
        if (type == kTypeVoid) {
            error("%s", kMsgVoidUnaryPlus);
            return -1;
        }
        if (type != kTypeInt && type != kTypeFloat) {
            error(kMsgUnaryPlusType, ScTypeName(type));
            return -1;
        }
        break;
    case '!':
        if (type == kTypeVoid) {
            error("%s", kMsgVoidNot);
            return -1;
        }
        if (type == kTypeInt) {
            pcode_->emitOpcode(OP_I_NOT);
        } else if (type == kTypeFloat) {
            pcode_->emitOpcode(OP_F_NOT);
        } else {
            error(kMsgNotType, ScTypeName(type));
            return -1;
        }
        result = kTypeInt;
        break;
    case '~':
        if (type != kTypeInt) {
            error(kMsgComplementType, ScTypeName(type));
            return -1;
        }
        pcode_->emitOpcode(OP_I_BW_INV);
        break;
    default:
        return -1;
    }
    computed(e, result, pcode_->position());
    return 0;
}

int Parser::castOperator(int type, ScExprDesc& e) {
    bool numeric = e.type == kTypeInt || e.type == kTypeFloat;
    switch (type) {
    case kTypeFloat:
        if (!numeric) {
            error("%s", kMsgCastToFloat);
            return -1;
        }
        if (e.type == kTypeInt)
            pcode_->emitOpcode(OP_I_TO_F);
        computed(e, kTypeFloat, pcode_->position());
        return 0;
    case kTypeInt:
        if (!numeric) {
            error("%s", kMsgCastToInt);
            return -1;
        }
        if (e.type == kTypeFloat)
            pcode_->emitOpcode(OP_F_TO_I);
        break;
    case kTypeChar:
        if (!numeric) {
            error("%s", kMsgCastToChar);
            return -1;
        }
        if (e.type == kTypeFloat)
            pcode_->emitOpcode(OP_F_TO_I);
        // The low byte, sign-extended.
        pcode_->emitOpcode(OP_I_LD_CONST);
        pcode_->emitIntOperand(24);
        pcode_->emitOpcode(OP_I_SHIFTL);
        pcode_->emitOpcode(OP_I_LD_CONST);
        pcode_->emitIntOperand(24);
        pcode_->emitOpcode(OP_I_SHIFTR);
        break;
    case kTypeByte:
        if (!numeric) {
            error("%s", kMsgCastToByte);
            return -1;
        }
        if (e.type == kTypeFloat)
            pcode_->emitOpcode(OP_F_TO_I);
        pcode_->emitOpcode(OP_I_LD_CONST);
        pcode_->emitIntOperand(255);
        pcode_->emitOpcode(OP_I_BW_AND);
        break;
    default:
        return -1;
    }
    computed(e, kTypeInt, pcode_->position());
    return 0;
}

// After "+" or "-": an array or string on the left becomes an array view
// that the right operand moves forward.
int Parser::beginSum(ScExprDesc& left, int) {
    if (left.type != kTypeArray && left.type != kTypeString)
        return 0;
    pushAddress(left);
    temporaryHeader();
    pcode_->emitOpcode(OP_ARRAY_REF);
    return 0;
}

int Parser::binaryOperator(int op, ScExprDesc& left, const ScExprDesc& right) {
    int l = left.type;
    int r = right.type;
    switch (op) {
    case '+':
    case '-':
        if (l == kTypeArray || l == kTypeString) {
            if (!isIntLike(r)) {
                error("%s", kMsgArrayOffsetNotInteger);
                return -1;
            }
            if (op != '+') {
                error("%s", kMsgArrayOffsetNegative);
                return -1;
            }
            pcode_->emitOpcode(OP_ARRAY_OFFSET);
            left.addressOnStack = true;
            left.loaded = false;
            left.endPosition = pcode_->position();
            return 0;
        }
        [[fallthrough]];
    case '*':
    case '/':
    case '%': {
        int result = resultType(l, r);
        if (result == kTypeVoid) {
            error("%s", kMsgVoidInBinaryOperation);
            return -1;
        }
        if (result != kTypeInt && result != kTypeFloat) {
            error(kMsgBinaryOperatorTypes, ScTypeName(l), ScTypeName(r));
            return -1;
        }
        bool f = result == kTypeFloat;
        // The later operand first, so that the earlier position still holds.
        if (f && r != kTypeFloat)
            insertConversion(true, right.endPosition);
        if (f && l != kTypeFloat)
            insertConversion(true, left.endPosition);
        int code;
        switch (op) {
        case '+':
            code = f ? OP_F_ADD : OP_I_ADD;
            break;
        case '-':
            code = f ? OP_F_SUB : OP_I_SUB;
            break;
        case '*':
            code = f ? OP_F_MUL : OP_I_MUL;
            break;
        case '/':
            code = f ? OP_F_DIV : OP_I_DIV;
            break;
        default:
            code = f ? OP_F_MOD : OP_I_MOD;
            break;
        }
        pcode_->emitOpcode(code);
        computed(left, result, pcode_->position());
        return 0;
    }
    case T_LSHIFT:
    case T_RSHIFT:
    case '|':
    case '^':
    case '&': {
        if (l == kTypeVoid || r == kTypeVoid) {
            error("%s", kMsgVoidInBinaryOperation);
            return -1;
        }
        if (!(l == kTypeInt || l == kTypeFloat) || !(r == kTypeInt || r == kTypeFloat)) {
            error(kMsgIntegerOperatorTypes, ScTypeName(l), ScTypeName(r));
            return -1;
        }
        if (r == kTypeFloat)
            insertConversion(false, right.endPosition);
        if (l == kTypeFloat)
            insertConversion(false, left.endPosition);
        int code = op == T_LSHIFT   ? OP_I_SHIFTL
                   : op == T_RSHIFT ? OP_I_SHIFTR
                   : op == '|'      ? OP_I_BW_OR
                   : op == '^'      ? OP_I_XOR
                                    : OP_I_BW_AND;
        pcode_->emitOpcode(code);
        computed(left, kTypeInt, pcode_->position());
        return 0;
    }
    case T_EQ:
    case T_NE:
    case T_GE:
    case T_GT:
    case T_LE:
    case T_LT: {
        if (l == kTypeVoid || r == kTypeVoid) {
            error("%s", kMsgVoidInBinaryOperation);
            return -1;
        }
        if (!(l == kTypeInt || l == kTypeFloat) || !(r == kTypeInt || r == kTypeFloat)) {
            error(kMsgBinaryOperatorTypes, ScTypeName(l), ScTypeName(r));
            return -1;
        }
        bool f = l == kTypeFloat || r == kTypeFloat;
        if (f && r != kTypeFloat)
            insertConversion(true, right.endPosition);
        if (f && l != kTypeFloat)
            insertConversion(true, left.endPosition);
        static const int intOps[] = {OP_I_EQ, OP_I_NE, OP_I_GE, OP_I_GT, OP_I_LE, OP_I_LT};
        static const int floatOps[] = {OP_F_EQ, OP_F_NE, OP_F_GE, OP_F_GT, OP_F_LE, OP_F_LT};
        int i = op == T_EQ   ? 0
                : op == T_NE ? 1
                : op == T_GE ? 2
                : op == T_GT ? 3
                : op == T_LE ? 4
                             : 5;
        pcode_->emitOpcode(f ? floatOps[i] : intOps[i]);
        computed(left, kTypeInt, pcode_->position());
        return 0;
    }
    default:
        return -1;
    }
}

// Short-circuit: the left operand as a truth value is kept as the result
// when it decides, the jump skipping the right operand.
int Parser::beginLogical(int op, const ScExprDesc& left) {
    if (left.type == kTypeFloat) {
        pcode_->emitOpcode(OP_F_TO_LOG);
    } else if (isIntLike(left.type)) {
        pcode_->emitOpcode(OP_I_TO_LOG);
    } else {
        error(kMsgLogicalOperatorType, ScTypeName(left.type));
        return -1;
    }
    pcode_->emitOpcode(OP_DUP);
    pcode_->emitOpcode(op == T_LOGICAL_OR ? OP_JUMP_IMM_NZ : OP_JUMP_IMM_Z);
    ControlEntry* entry = pushControl(op);
    if (!entry)
        return -1;
    entry->start = pcode_->emitIntOperand(0);
    return 0;
}

int Parser::endLogical(int op, ScExprDesc& left, const ScExprDesc& right) {
    if (right.type == kTypeFloat) {
        pcode_->emitOpcode(OP_F_TO_LOG);
    } else if (!isIntLike(right.type)) {
        error(kMsgLogicalOperatorType, ScTypeName(right.type));
        return -1;
    }
    pcode_->emitOpcode(op == T_LOGICAL_OR ? OP_I_LOG_OR : OP_I_LOG_AND);
    ControlEntry entry;
    if (popControl(op, kCheckLogicalEnd, &entry) != 0)
        return -1;
    pcode_->patchWord(static_cast<uint32_t>(pcode_->position()), entry.start);
    computed(left, kTypeInt, pcode_->position());
    return 0;
}

int Parser::checkCondition(const ScExprDesc& e) {
    if (!isScalar(e.type)) {
        error(kMsgBadConditionType, ScTypeName(e.type));
        return -1;
    }
    return 0;
}

int Parser::incrementDecrement(ScExprDesc& e, int mode) {
    int type = emitLoad(e.address, e.type, e.local, mode, e.addressOnStack, e.reference, e.tag);
    if (type != kTypeInt && type != kTypeFloat) {
        bool increment = mode == kPostIncrement || mode == kPreIncrement;
        error(increment ? kMsgIncrementType : kMsgDecrementType, ScTypeName(type));
        return -1;
    }
    computed(e, type, pcode_->position());
    return 0;
}

// ---- Assignments ----------------------------------------------------------------------

namespace {

// The target's address for a whole-array or struct operation: it was
// pushed before the value (then swapped up), or it is pushed now.
void targetAddress(PCode* pcode, const ScExprDesc& t) {
    if (t.addressOnStack) {
        pcode->emitOpcode(OP_SWAP);
    } else {
        pcode->emitOpcode(t.local ? OP_A_LD_LOC : OP_A_LD_GLB);
        pcode->emitIntOperand(t.address);
    }
    if (t.reference)
        pcode->emitOpcode(OP_DEREFERENCE);
}

} // namespace

int Parser::assign(const ScExprDesc& t, const ScExprDesc& v) {
    if (!t.var || t.var->kind() != kSymVariable) {
        if (t.var && t.var->kind() == kSymConst)
            error(kMsgAssignToConstant, t.var->name().c_str());
        else
            error("%s", kMsgNonVariableLvalue);
        return -1;
    }
    if (v.type == kTypeVoid) {
        error("%s", kMsgVoidInAssignment);
        return -1;
    }
    bool valueIsVariable = v.var && v.var->kind() == kSymVariable;

    if (t.type == kTypeArray) {
        int te = t.elementType;
        if (v.type == kTypeArray) {
            if (!valueIsVariable) {
                error("%s", kMsgArrayCopyNeedsVariables);
                return -1;
            }
            int ve = v.elementType;
            if (te != ve && !(isCharLike(te) && isCharLike(ve))) {
                error(kMsgArrayTypeMismatch, ScTypeName(te), ScTypeName(ve));
                return -1;
            }
            if (!isScalar(te)) {
                error("%s", kMsgArrayCopyBaseTypes);
                return -1;
            }
            targetAddress(pcode_, t);
            pcode_->emitOpcode(OP_MEMCOPY);
            return 0;
        }
        if (v.type == kTypeString) {
            if (!isCharLike(te)) {
                error(kMsgArrayTypeMismatch, ScTypeName(te), ScTypeName(kTypeChar));
                return -1;
            }
            targetAddress(pcode_, t);
            pcode_->emitOpcode(OP_MEMCOPY);
            return 0;
        }
        if (v.type == kTypeStruct) {
            // Serialisation: the struct's data bytes into a byte array.
            if (!isCharLike(te)) {
                error("%s", kMsgSerializeTarget);
                return -1;
            }
            if (functionDepth_ == 0) {
                error("%s", kMsgSerializeGlobal);
                return -1;
            }
            if (!valueIsVariable) {
                error("%s", kMsgArrayCopyNeedsVariables);
                return -1;
            }
            targetAddress(pcode_, t);
            if (emitSerializationDescriptor(v.var, v.structType) != 0)
                return -1;
            pcode_->emitOpcode(OP_SERIALIZE);
            return 0;
        }
        if (!isScalar(te)) {
            error(kMsgTypeMismatch, ScTypeName(te), ScTypeName(v.type));
            return -1;
        }
        // A scalar into every element.
        if (te == kTypeFloat && isIntLike(v.type))
            pcode_->emitOpcode(OP_I_TO_F);
        else if (isIntLike(te) && v.type == kTypeFloat)
            pcode_->emitOpcode(OP_F_TO_I);
        targetAddress(pcode_, t);
        pcode_->emitOpcode(OP_MEMSET);
        return 0;
    }

    if (t.type == kTypeStruct) {
        // Deserialisation: a byte array's bytes into the struct's data.
        if (!valueIsVariable) {
            error("%s", kMsgScalarToStruct);
            return -1;
        }
        if (v.type != kTypeArray || !isCharLike(v.elementType)) {
            error("%s", kMsgDeserializeSource);
            return -1;
        }
        if (functionDepth_ == 0) {
            error("%s", kMsgDeserializeGlobal);
            return -1;
        }
        targetAddress(pcode_, t);
        if (emitSerializationDescriptor(t.var, t.structType) != 0)
            return -1;
        pcode_->emitOpcode(OP_DESERIALIZE);
        return 0;
    }

    if (v.type == kTypeStruct) {
        error("%s", kMsgStructAssignment);
        return -1;
    }
    if (v.type == kTypeArray || v.type == kTypeString) {
        error("%s", kMsgArrayToScalar);
        return -1;
    }
    if (emitStore(t.address, v.type, t.type, t.local, t.addressOnStack, t.tag, t.reference) == 0) {
        error(kMsgInvalidAssignmentTarget, ScTypeName(t.type));
        return -1;
    }
    return 0;
}

int Parser::compoundAssign(int op, const ScExprDesc& t, const ScExprDesc& v) {
    if (!t.var || t.var->kind() != kSymVariable) {
        error("%s", kMsgNonVariableLvalue);
        return -1;
    }
    if (v.type == kTypeVoid) {
        error("%s", kMsgVoidInAssignment);
        return -1;
    }
    if (isAggregate(v.type)) {
        error("%s", kMsgCompoundAggregate);
        return -1;
    }
    bool integerOp = op == T_MOD_ASSIGN || op == T_OR_ASSIGN || op == T_XOR_ASSIGN ||
                     op == T_AND_ASSIGN || op == T_LSHIFT_ASSIGN || op == T_RSHIFT_ASSIGN;
    bool swapped = op == T_SUB_ASSIGN || op == T_DIV_ASSIGN || op == T_MOD_ASSIGN ||
                   op == T_LSHIFT_ASSIGN || op == T_RSHIFT_ASSIGN;
    int valueType = v.type;
    if (integerOp) {
        if (t.type == kTypeFloat) {
            error("%s", kMsgCompoundNeedsInt);
            return -1;
        }
        if (valueType == kTypeFloat) {
            insertConversion(false, v.endPosition);
            valueType = kTypeInt;
        } else if (valueType != kTypeInt) {
            error(kMsgIntegerOperatorTypes, ScTypeName(t.type), ScTypeName(valueType));
            return -1;
        }
    }
    int valueEnd = pcode_->position();
    if (t.addressOnStack)
        pcode_->emitOpcode(OP_DUP_2);
    int current = emitLoad(t.address, t.type, t.local, kLoad, t.addressOnStack, t.reference, t.tag);
    int result;
    if (integerOp) {
        if (current != kTypeInt) {
            error(kMsgIntegerOperatorTypes, ScTypeName(current), ScTypeName(valueType));
            return -1;
        }
        result = kTypeInt;
    } else {
        result = resultType(current, valueType);
        if (result == kTypeUndefined) {
            error(kMsgBinaryOperatorTypes, ScTypeName(current), ScTypeName(valueType));
            return -1;
        }
        if (result != kTypeInt && result != kTypeFloat) {
            error("%s", kMsgNoSuitableOperator);
            return -1;
        }
        if (result == kTypeFloat) {
            if (current != kTypeFloat)
                insertConversion(true, pcode_->position());
            if (valueType != kTypeFloat)
                insertConversion(true, valueEnd);
        }
    }
    if (swapped)
        pcode_->emitOpcode(OP_SWAP);
    bool f = result == kTypeFloat;
    int code;
    switch (op) {
    case T_ADD_ASSIGN:
        code = f ? OP_F_ADD : OP_I_ADD;
        break;
    case T_MUL_ASSIGN:
        code = f ? OP_F_MUL : OP_I_MUL;
        break;
    case T_SUB_ASSIGN:
        code = f ? OP_F_SUB : OP_I_SUB;
        break;
    case T_DIV_ASSIGN:
        code = f ? OP_F_DIV : OP_I_DIV;
        break;
    case T_MOD_ASSIGN:
        code = OP_I_MOD;
        break;
    case T_OR_ASSIGN:
        code = OP_I_BW_OR;
        break;
    case T_XOR_ASSIGN:
        code = OP_I_XOR;
        break;
    case T_AND_ASSIGN:
        code = OP_I_BW_AND;
        break;
    case T_LSHIFT_ASSIGN:
        code = OP_I_SHIFTL;
        break;
    default:
        code = OP_I_SHIFTR;
        break;
    }
    pcode_->emitOpcode(code);
    if (emitStore(t.address, result, t.type, t.local, t.addressOnStack, t.tag, t.reference) == 0) {
        error(kMsgInvalidAssignmentTarget, ScTypeName(t.type));
        return -1;
    }
    return 0;
}
