// The compile-time evaluator of constant expressions: array counts, case
// labels, struct defaults, hook parameters and the numbers after ':' are
// computed while they are parsed. Values are int (char and byte widened) or
// double; int arithmetic is 32-bit and wraps.
#include <cstdint>

#include "Parser.h"
#include "ScFrontMessages.h"
#include "ScTokens.h"
#include "ScTypeCode.h"
#include "Symtab.h"

namespace {

bool isIntLike(int type) {
    return type == kTypeInt || type == kTypeChar || type == kTypeByte;
}

// char and byte operands take part as int.
ScConstValue widened(const ScConstValue& v) {
    if (!isIntLike(v.type))
        return v;
    ScConstValue w;
    w.ival = v.toInt();
    w.type = kTypeInt;
    return w;
}

ScConstValue intValue(int32_t v) {
    ScConstValue r;
    r.ival = v;
    r.type = kTypeInt;
    return r;
}

ScConstValue doubleValue(double v) {
    ScConstValue r;
    r.dval = v;
    r.type = kTypeDouble;
    return r;
}

// Wrapping 32-bit arithmetic.
int32_t wrap(int64_t v) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// A double operand of an integer operator is truncated; the operator then
// needs int.
bool toIntOperand(ScConstValue& v) {
    if (v.type == kTypeDouble)
        v = intValue(v.toInt());
    else
        v = widened(v);
    return v.type == kTypeInt;
}

SymtabEntryStruct* structNamed(const Symtab* symtab, int fromBlock, const char* name) {
    for (int block = fromBlock; block >= 0; --block) {
        SymtabEntry* e = symtab->find(name, block);
        if (e && e->kind() == kSymStruct)
            return static_cast<SymtabEntryStruct*>(e);
    }
    return nullptr;
}

} // namespace

int Parser::constName(const std::string& name, ScConstValue& value) {
    SymtabEntry* entry = lookupAny(name.c_str());
    if (!entry) {
        error(kMsgConstantNotFound, name.c_str());
        return -1;
    }
    if (entry->kind() != kSymConst) {
        error(kMsgSymbolNotConstant, name.c_str());
        return -1;
    }
    auto* constant = static_cast<SymtabEntryConst*>(entry);
    switch (constant->valueType) {
    case kTypeInt:
        value = intValue(constant->intValue);
        return 0;
    case kTypeDouble:
        value = doubleValue(constant->doubleValue);
        return 0;
    default:
        error(kMsgConstIllegalType, name.c_str());
        return -1;
    }
}

int Parser::constCount(const std::string& name, const std::string& member, ScConstValue& value) {
    if (member != "count") {
        error("%s", kMsgExpectedCount);
        return -1;
    }
    SymtabEntry* entry = lookupVisible(name.c_str());
    if (!entry || entry->kind() != kSymVariable ||
        static_cast<SymtabEntryVariable*>(entry)->arrayCount < 1) {
        error("%s", kMsgExpectedArrayBeforeCount);
        return -1;
    }
    value = intValue(static_cast<SymtabEntryVariable*>(entry)->arrayCount);
    return 0;
}

int Parser::constSizeof(const std::string& name, ScConstValue& value) {
    SymtabEntry* entry = lookupAny(name.c_str());
    if (!entry) {
        error(kMsgSizeofUndefined, name.c_str(), name.c_str());
        return -1;
    }
    switch (entry->kind()) {
    case kSymConst:
        value = intValue(static_cast<SymtabEntryConst*>(entry)->constSize());
        return 0;
    case kSymVariable:
        value = intValue(static_cast<SymtabEntryVariable*>(entry)->storageSize());
        return 0;
    case kSymStruct:
        value = intValue(static_cast<SymtabEntryStruct*>(entry)->storageSize());
        return 0;
    default:
        error(kMsgSizeofUnknownKind, name.c_str());
        return -1;
    }
}

int Parser::constSizeofType(const char* name, ScConstValue& value) {
    SymtabEntryStruct* type = symtab_ ? structNamed(symtab_, blockNumber_, name) : nullptr;
    if (!type) {
        error(kMsgSizeofUndefined, name, name);
        return -1;
    }
    // The value keeps the struct's type code: an array count takes it as it
    // is, arithmetic with it on the left is refused.
    value = intValue(type->storageSize());
    value.type = kTypeStruct;
    return 0;
}

int Parser::constUnary(int op, ScConstValue& value) {
    switch (op) {
    case '-': {
        ScConstValue v = widened(value);
        if (v.type == kTypeInt) {
            value = intValue(wrap(-static_cast<int64_t>(v.ival)));
        } else if (v.type == kTypeDouble) {
            value = doubleValue(-v.dval);
        } else {
            error(kMsgConstBadType, ScTypeName(v.type));
            return -1;
        }
        return 0;
    }
    case '~':
        value = intValue(~value.toInt());
        return 0;
    case '!':
        value = intValue(value.toInt() == 0 ? 1 : 0);
        return 0;
    default:
        return -1;
    }
}

void Parser::constCast(int type, ScConstValue& value) {
    switch (type) {
    case kTypeByte:
        value = intValue(value.toInt() & 0xFF);
        value.type = kTypeByte;
        break;
    case kTypeChar:
        value = intValue(static_cast<int8_t>(value.toInt() & 0xFF));
        value.type = kTypeChar;
        break;
    case kTypeInt:
        value = intValue(value.toInt());
        break;
    case kTypeFloat:
        if (value.type == kTypeDouble)
            value = doubleValue(static_cast<float>(value.dval));
        else
            value = doubleValue(static_cast<double>(value.toInt()));
        break;
    default:
        break;
    }
}

int Parser::constBinary(int op, ScConstValue& left, const ScConstValue& right) {
    ScConstValue l = widened(left);
    ScConstValue r = widened(right);
    switch (op) {
    case '+':
    case '-':
    case '*':
    case '/': {
        // The left operand decides: int meets double as double, anything
        // else on the left cannot be computed.
        bool asDouble;
        if (l.type == kTypeInt) {
            asDouble = r.type == kTypeDouble;
        } else if (l.type == kTypeDouble) {
            asDouble = true;
        } else {
            error(kMsgConstBadType, ScTypeName(l.type));
            return -1;
        }
        if (asDouble) {
            double a = l.type == kTypeDouble ? l.dval : l.ival;
            double b = r.type == kTypeDouble ? r.dval : r.ival;
            double v = 0.0;
            switch (op) {
            case '+':
                v = a + b;
                break;
            case '-':
                v = a - b;
                break;
            case '*':
                v = a * b;
                break;
            default:
                if (b == 0.0) {
                    error("%s", kMsgConstDoubleDivisionByZero);
                    return -1;
                }
                v = a / b;
                break;
            }
            left = doubleValue(v);
            return 0;
        }
        int64_t a = l.ival;
        int64_t b = r.ival;
        int32_t v = 0;
        switch (op) {
        case '+':
            v = wrap(a + b);
            break;
        case '-':
            v = wrap(a - b);
            break;
        case '*':
            v = wrap(a * b);
            break;
        default:
            if (b == 0) {
                error("%s", kMsgConstIntDivisionByZero);
                return -1;
            }
            // INT_MIN / -1 wraps to INT_MIN instead of trapping.
            v = wrap(a / b);
            break;
        }
        left = intValue(v);
        return 0;
    }
    case '%':
        if (l.type != kTypeInt || r.type != kTypeInt) {
            error(kMsgConstModNeedsInt);
            return -1;
        }
        if (r.ival == 0) {
            error("%s", kMsgConstModuloZero);
            return -1;
        }
        left = intValue(wrap(static_cast<int64_t>(l.ival) % r.ival));
        return 0;
    case T_EQ:
    case T_NE:
    case T_GE:
    case T_GT:
    case T_LE:
    case T_LT: {
        bool numeric = (l.type == kTypeInt || l.type == kTypeDouble) &&
                       (r.type == kTypeInt || r.type == kTypeDouble);
        if (!numeric) {
            error(kMsgConstComparisonNeedsInt, l.type, r.type);
            return -1;
        }
        bool result;
        if (l.type == kTypeDouble || r.type == kTypeDouble) {
            double a = l.type == kTypeDouble ? l.dval : l.ival;
            double b = r.type == kTypeDouble ? r.dval : r.ival;
            result = op == T_EQ   ? a == b
                     : op == T_NE ? a != b
                     : op == T_GE ? a >= b
                     : op == T_GT ? a > b
                     : op == T_LE ? a <= b
                                  : a < b;
        } else {
            int32_t a = l.ival;
            int32_t b = r.ival;
            result = op == T_EQ   ? a == b
                     : op == T_NE ? a != b
                     : op == T_GE ? a >= b
                     : op == T_GT ? a > b
                     : op == T_LE ? a <= b
                                  : a < b;
        }
        left = intValue(result ? 1 : 0);
        return 0;
    }
    default:
        break;
    }

    // Integer operators: doubles are truncated first.
    const char* message = nullptr;
    switch (op) {
    case T_LSHIFT:
        message = kMsgConstLshiftNeedsInt;
        break;
    case T_RSHIFT:
        message = kMsgConstRshiftNeedsInt;
        break;
    case '|':
        message = kMsgConstBitOrNeedsInt;
        break;
    case '^':
        message = kMsgConstXorNeedsInt;
        break;
    case '&':
        message = kMsgConstBitAndNeedsInt;
        break;
    case T_LOGICAL_AND:
        message = kMsgConstAndNeedsInt;
        break;
    case T_LOGICAL_OR:
        message = kMsgConstOrNeedsInt;
        break;
    default:
        return -1;
    }
    l = left;
    r = right;
    if (!toIntOperand(l) || !toIntOperand(r)) {
        error("%s", message);
        return -1;
    }
    uint32_t a = static_cast<uint32_t>(l.ival);
    uint32_t b = static_cast<uint32_t>(r.ival);
    int32_t v = 0;
    switch (op) {
    case T_LSHIFT:
        v = static_cast<int32_t>(a << (b & 31));
        break;
    case T_RSHIFT:
        // Arithmetic: the sign is kept.
        v = l.ival >> (b & 31);
        break;
    case '|':
        v = static_cast<int32_t>(a | b);
        break;
    case '^':
        v = static_cast<int32_t>(a ^ b);
        break;
    case '&':
        v = static_cast<int32_t>(a & b);
        break;
    case T_LOGICAL_AND:
        v = a != 0 && b != 0;
        break;
    default:
        v = a != 0 || b != 0;
        break;
    }
    left = intValue(v);
    return 0;
}
