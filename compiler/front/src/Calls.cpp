// Function calls: the call records of the calls being parsed, argument
// scoring against the overloads of a name, overload resolution with the
// implicit int/float casts of arguments, and variadic calls.
#include <algorithm>

#include "PCode.h"
#include "Parser.h"
#include "ScFrontMessages.h"
#include "ScTypeCode.h"
#include "Symtab.h"

namespace {

// A call record holds no more: the parser's stack runs out first, but a
// deeper nesting must never reach past the records either.
constexpr size_t kMaxNestedCalls = 64;

bool isCharLike(int type) {
    return type == kTypeChar || type == kTypeByte;
}

int structScore(const SymtabEntryStruct* argument, const SymtabEntryStruct* parameter) {
    if (!argument || !parameter)
        return 0;
    switch (argument->structRelation(parameter)) {
    case 5:
        return 42;
    case 3:
        return 10;
    default:
        return 0;
    }
}

// How well a by-value argument of one scalar type fits a parameter of another.
int scalarScore(int argument, int parameter) {
    if (argument == parameter)
        return 42;
    switch (argument) {
    case kTypeInt:
        return isCharLike(parameter) ? 20 : parameter == kTypeFloat ? 1 : 0;
    case kTypeByte:
        return parameter == kTypeChar    ? 30
               : parameter == kTypeInt   ? 20
               : parameter == kTypeFloat ? 1
                                         : 0;
    case kTypeChar:
        return parameter == kTypeByte    ? 30
               : parameter == kTypeInt   ? 20
               : parameter == kTypeFloat ? 1
                                         : 0;
    case kTypeFloat:
        return parameter == kTypeInt ? 2 : isCharLike(parameter) ? 1 : 0;
    default:
        return 0;
    }
}

int chainLength(const SymtabEntryFunction* head) {
    int n = 0;
    for (const SymtabEntryFunction* f = head; f; f = f->nextOverload.get())
        ++n;
    return n;
}

} // namespace

int Parser::scoreParameter(const SymtabEntryFunction* candidate, int index,
                           const CallArgument& argument) {
    const SymtabEntryFunction::Parameter* p = candidate ? candidate->parameter(index) : nullptr;
    if (!p)
        return 0;
    bool parameterByReference = p->reference || p->array || p->type == kTypeStruct;
    bool argumentByReference = argument.byReference || argument.type == kTypeString ||
                               argument.type == kTypeArray || argument.type == kTypeStruct;
    if (!argumentByReference)
        return parameterByReference ? 0 : scalarScore(argument.type, p->type);
    if (!parameterByReference)
        return 0;
    switch (argument.type) {
    case kTypeString:
        if (!p->array)
            return 0;
        return p->type == kTypeChar ? 42 : p->type == kTypeByte ? 10 : 0;
    case kTypeArray: {
        if (!p->array)
            return 0;
        int element = argument.elementType;
        if (element == kTypeStruct)
            return p->type == kTypeStruct ? structScore(argument.structType, p->structType) : 0;
        if (element == p->type)
            return 42;
        return isCharLike(element) && isCharLike(p->type) ? 10 : 0;
    }
    case kTypeStruct:
        if (p->array || p->type != kTypeStruct)
            return 0;
        return structScore(argument.structType, p->structType);
    default:
        // A scalar passed with &.
        if (p->array)
            return 0;
        if (argument.type == p->type)
            return 42;
        return isCharLike(argument.type) && isCharLike(p->type) ? 10 : 0;
    }
}

int Parser::beginCall(std::string_view name) {
    SymtabEntry* e = symtab_->find(name, 0);
    if (!e || e->kind() != kSymFunction) {
        error(kMsgFunctionNotDefined, std::string(name).c_str());
        return -1;
    }
    if (callDepth_ >= kMaxNestedCalls) {
        error("%s", kMsgCallsNestedTooDeep);
        return -1;
    }
    if (callDepth_ == calls_.size())
        calls_.emplace_back();
    CallRecord& record = calls_[callDepth_++];
    record.function = static_cast<SymtabEntryFunction*>(e);
    record.arguments.clear();
    record.ruledOut.assign(static_cast<size_t>(chainLength(record.function)), false);
    record.variadicBits = 0;
    record.storageMark = storageMark();
    // The slot of the result.
    pcode_->emitOpcode(OP_I_LD_CONST);
    pcode_->emitIntOperand(0);
    return 0;
}

int Parser::matchArgument(CallRecord& call, int index, const CallArgument& argument) {
    bool any = false;
    int k = 0;
    for (SymtabEntryFunction* f = call.function; f; f = f->nextOverload.get(), ++k) {
        if (call.ruledOut[k])
            continue;
        if (f->parameterCount() < index + 1) {
            call.ruledOut[k] = true;
            continue;
        }
        // Strings and read-only arrays and structs go to const parameters only.
        if (argument.readOnly && !f->parameter(index)->isConst) {
            call.ruledOut[k] = true;
            continue;
        }
        if (scoreParameter(f, index, argument) == 0) {
            call.ruledOut[k] = true;
            continue;
        }
        any = true;
    }
    if (!any) {
        error(kMsgNoMatchAtParameter, index + 1);
        return -1;
    }
    return 0;
}

int Parser::argument(const ScExprDesc& value, bool byReference) {
    if (callDepth_ == 0)
        return -1;
    CallRecord& call = calls_[callDepth_ - 1];
    int index = static_cast<int>(call.arguments.size());
    const SymtabEntryFunction* head = call.function;
    bool free = head->varargs && index >= head->parameterCount();

    CallArgument a;
    a.type = value.type;
    a.elementType = value.type == kTypeArray    ? int{value.elementType}
                    : value.type == kTypeString ? int{kTypeChar}
                                                : int{value.type};
    a.structType = value.structType;
    bool aggregate =
        value.type == kTypeArray || value.type == kTypeStruct || value.type == kTypeString;
    a.byReference = byReference || aggregate;
    a.readOnly =
        value.type == kTypeString || ((value.type == kTypeArray || value.type == kTypeStruct) &&
                                      (value.loaded || value.isConst));

    if (byReference) {
        if (value.type == kTypeArray || value.type == kTypeString) {
            error("%s", kMsgArrayArgumentWithAmpersand);
            return -1;
        }
        if (value.type == kTypeStruct) {
            error("%s", kMsgStructArgumentWithAmpersand);
            return -1;
        }
        if (free) {
            error("%s", kMsgVariadicReferenceArgument);
            return -1;
        }
        if (matchArgument(call, index, a) != 0)
            return -1;
        ScExprDesc lvalue = value;
        pushAddress(lvalue);
    } else if (free) {
        if (value.type == kTypeArray && !isCharLike(value.elementType)) {
            error(kMsgVariadicArrayArgument, ScTypeName(value.elementType));
            return -1;
        }
        if (value.type == kTypeStruct) {
            error("%s", kMsgVariadicStructArgument);
            return -1;
        }
        int k = index - head->parameterCount();
        if (k >= kMaxFreeArguments) {
            error("%s", kMsgTooManyVariadicArguments);
            return -1;
        }
        // The callee learns which free arguments are texts.
        if (value.type == kTypeString || value.type == kTypeArray)
            call.variadicBits |= 1u << (8 + k);
    } else if (matchArgument(call, index, a) != 0) {
        return -1;
    }
    call.arguments.push_back(a);
    return 0;
}

SymtabEntryFunction* Parser::resolveOverload(CallRecord& call) {
    SymtabEntryFunction* head = call.function;
    int n = static_cast<int>(call.arguments.size());
    // A variadic head is the callee without comparison, but only while its
    // fixed parameters still match: one ruled out leaves the others to choose
    // from, so that a built-in never gets arguments of the wrong type.
    if (head->varargs && !call.ruledOut[0])
        return head;
    if (n == 0 && head->parameterCount() == 0 && !call.ruledOut[0])
        return head;

    int count = static_cast<int>(call.ruledOut.size());
    std::vector<SymtabEntryFunction*>& chain = overloadChain_;
    chain.clear();
    for (SymtabEntryFunction* f = head; f; f = f->nextOverload.get())
        chain.push_back(f);

    if (n == 0) {
        for (int k = 0; k < count; ++k) {
            if (chain[k]->parameterCount() != 0)
                call.ruledOut[k] = true;
        }
    }
    std::vector<int>& scores = overloadScores_;
    scores.assign(static_cast<size_t>(count), 0);
    for (int index = 0; index < n; ++index) {
        int best = 0;
        for (int k = 0; k < count; ++k) {
            if (call.ruledOut[k])
                continue;
            if (chain[k]->parameterCount() != n) {
                call.ruledOut[k] = true;
                continue;
            }
            scores[k] = scoreParameter(chain[k], index, call.arguments[index]);
            best = std::max(best, scores[k]);
        }
        SymtabEntryFunction* first = nullptr;
        for (int k = 0; k < count; ++k) {
            if (call.ruledOut[k])
                continue;
            if (best == 0 || scores[k] < best)
                call.ruledOut[k] = true;
            else if (!first)
                first = chain[k];
        }
        if (best == 0)
            break;
        // An int-float mismatch: the argument is converted where it lies.
        if (best < 5) {
            int depth = n - index - 1;
            int type = first->parameter(index)->type;
            if (type == kTypeFloat) {
                warning(kMsgParameterCastToFloat, index + 1);
                pcode_->emitOpcode(OP_I_TO_F_N);
            } else {
                warning(kMsgParameterCastToInt, index + 1);
                pcode_->emitOpcode(OP_F_TO_I_N);
            }
            pcode_->emitBytes(static_cast<uint32_t>(depth), 1);
        }
    }

    SymtabEntryFunction* callee = nullptr;
    int left = 0;
    for (int k = 0; k < count; ++k) {
        if (!call.ruledOut[k]) {
            ++left;
            if (!callee)
                callee = chain[k];
        }
    }
    if (left == 0) {
        error("%s", kMsgNoMatchingFunctions);
        return nullptr;
    }
    if (left > 1) {
        error("%s", kMsgAmbiguousCall);
        return nullptr;
    }
    return callee;
}

int Parser::endCall(ScExprDesc& out) {
    if (callDepth_ == 0)
        return -1;
    CallRecord& call = calls_[callDepth_ - 1];
    SymtabEntryFunction* callee = resolveOverload(call);
    if (!callee)
        return -1;
    int n = static_cast<int>(call.arguments.size());
    int fixed = callee->parameterCount();
    if (callee->varargs ? n < fixed : n != fixed) {
        error(kMsgArgumentCount, fixed, n);
        return -1;
    }
    int drops = n;
    if (callee->varargs) {
        pcode_->emitOpcode(OP_I_LD_CONST);
        pcode_->emitIntOperand(static_cast<int32_t>(static_cast<uint32_t>(n) | call.variadicBits));
        ++drops;
    }
    pcode_->emitOpcode(OP_CALL);
    pcode_->emitIntOperand(callee->number);
    if (drops == 1) {
        pcode_->emitOpcode(OP_DROP);
    } else if (drops > 1) {
        pcode_->emitOpcode(OP_DROPN);
        pcode_->emitBytes(static_cast<uint32_t>(drops), 1);
    }
    emitLineInstruction();
    out = ScExprDesc{};
    out.type = callee->returnType;
    out.elementType = callee->returnType;
    out.loaded = true;
    out.storageMark = call.storageMark;
    out.endPosition = pcode_->position();
    --callDepth_;
    return 0;
}
