// The actions of statements and hook bodies: the control statements with
// their labels and jumps, the release of a statement's temporaries, line
// instructions, and the options of hooks.
//
// Jumps to places not yet known are emitted unresolved, with a label number,
// and resolved (PCode::resolveJumps) once the place is reached; jumps back to
// a known place are emitted resolved.
#include <string>

#include "PCode.h"
#include "Parser.h"
#include "ScFrontMessages.h"
#include "ScOptions.h"
#include "Symtab.h"

namespace {

// Where each closing action checks the control stack; the number appears in
// the message that reports bad nesting.
enum NestingCheck {
    kCheckIfCondition = 1,
    kCheckElse,
    kCheckIfEnd,
    kCheckWhileCondition,
    kCheckWhileEnd,
    kCheckDoCondition,
    kCheckDoEnd,
    kCheckForCondition,
    kCheckForIncrement,
    kCheckForEnd,
    kCheckSwitchEnd,
};

// The message of control statements nested beyond the control stack.
constexpr const char kMsgControlTooDeep[] =
    "Control statements nested too deeply (no more than %d levels).";

bool isIntLike(int type) {
    return type == kTypeInt || type == kTypeChar || type == kTypeByte;
}

void emitJump(PCode& code, int opcode, int word) {
    code.emitOpcode(opcode);
    code.emitIntOperand(word);
}

} // namespace

// ---- Control stack

Parser::ControlEntry* Parser::pushControl(int kind) {
    if (controlDepth_ >= kControlDepth) {
        error(kMsgControlTooDeep, kControlDepth);
        return nullptr;
    }
    ControlEntry& e = control_[controlDepth_++];
    // The slot's case list keeps its room from the last switch there.
    std::vector<ControlCase> cases = std::move(e.cases);
    cases.clear();
    e = ControlEntry{};
    e.cases = std::move(cases);
    e.kind = kind;
    e.start = pcode_->position();
    e.block = blockNumber_;
    return &e;
}

int Parser::popControl(int kind, int check, ControlEntry* entry) {
    if (controlDepth_ <= 0 || control_[controlDepth_ - 1].kind != kind) {
        error(kMsgBadNesting, check);
        return -1;
    }
    ControlEntry& top = control_[--controlDepth_];
    if (entry) {
        // The case list stays in the slot, where endSwitch reads it, until
        // the next entry there.
        std::vector<ControlCase> cases = std::move(top.cases);
        *entry = std::move(top);
        top.cases = std::move(cases);
    }
    return 0;
}

// ---- Hook bodies and sections

void Parser::beginHookBody() {
    ++functionDepth_;
    resetFrame();
    emitLineInstruction();
    pcode_->emitOpcode(OP_RESERVE_LOC_MEMORY);
    hookReservePosition_ = pcode_->emitIntOperand(0);
    pcode_->emitBytes(16, 1);
}

void Parser::endHookBody() {
    pcode_->emitOpcode(OP_END_PROG);
    if (hookReservePosition_ >= 0)
        pcode_->patchWord(static_cast<uint32_t>(largestFrame()), hookReservePosition_);
    hookReservePosition_ = -1;
    if (functionDepth_ > 0)
        --functionDepth_;
}

void Parser::endSection() {
    pcode_->emitOpcode(OP_END_PROG);
}

void Parser::endSimpleStatement(int storageMark) {
    restoreStorageMark(storageMark);
    emitLineInstruction();
}

// ---- if

int Parser::beginIf() {
    ControlEntry* e = pushControl(T_IF);
    if (!e)
        return -1;
    e->labelA = nextLabel();
    e->labelB = nextLabel();
    return 0;
}

int Parser::ifCondition() {
    if (controlDepth_ <= 0 || control_[controlDepth_ - 1].kind != T_IF) {
        error(kMsgBadNesting, kCheckIfCondition);
        return -1;
    }
    emitJump(*pcode_, OP_JUMP_IMM_Z_TMP, control_[controlDepth_ - 1].labelB);
    emitLineInstruction();
    return 0;
}

int Parser::ifElse() {
    if (controlDepth_ <= 0 || control_[controlDepth_ - 1].kind != T_IF) {
        error(kMsgBadNesting, kCheckElse);
        return -1;
    }
    ControlEntry& e = control_[controlDepth_ - 1];
    emitJump(*pcode_, OP_JUMP_IMM_TMP, e.labelA);
    pcode_->resolveJumps(e.start, e.labelB, pcode_->position());
    e.labelB = 0;
    emitLineInstruction();
    return 0;
}

int Parser::endIf() {
    ControlEntry e;
    if (popControl(T_IF, kCheckIfEnd, &e) != 0)
        return -1;
    const int here = pcode_->position();
    if (e.labelB)
        pcode_->resolveJumps(e.start, e.labelB, here);
    pcode_->resolveJumps(e.start, e.labelA, here);
    emitLineInstruction();
    return 0;
}

// ---- while

int Parser::beginWhile() {
    ControlEntry* e = pushControl(T_WHILE);
    if (!e)
        return -1;
    e->labelA = nextLabel();
    e->continueTarget = e->start;
    return 0;
}

int Parser::whileCondition() {
    if (controlDepth_ <= 0 || control_[controlDepth_ - 1].kind != T_WHILE) {
        error(kMsgBadNesting, kCheckWhileCondition);
        return -1;
    }
    emitJump(*pcode_, OP_JUMP_IMM_Z_TMP, control_[controlDepth_ - 1].labelA);
    emitLineInstruction();
    return 0;
}

int Parser::endWhile() {
    ControlEntry e;
    if (popControl(T_WHILE, kCheckWhileEnd, &e) != 0)
        return -1;
    emitJump(*pcode_, OP_JUMP_IMM, e.start);
    pcode_->resolveJumps(e.start, e.labelA, pcode_->position());
    emitLineInstruction();
    return 0;
}

// ---- do

int Parser::beginDo() {
    ControlEntry* e = pushControl(T_DO);
    if (!e)
        return -1;
    e->labelA = nextLabel();
    e->continueTarget = nextLabel();
    return 0;
}

int Parser::doCondition() {
    if (controlDepth_ <= 0 || control_[controlDepth_ - 1].kind != T_DO) {
        error(kMsgBadNesting, kCheckDoCondition);
        return -1;
    }
    const ControlEntry& e = control_[controlDepth_ - 1];
    pcode_->resolveJumps(e.start, e.continueTarget, pcode_->position());
    return 0;
}

int Parser::endDo() {
    ControlEntry e;
    if (popControl(T_DO, kCheckDoEnd, &e) != 0)
        return -1;
    emitJump(*pcode_, OP_JUMP_IMM_NZ, e.start);
    pcode_->resolveJumps(e.start, e.labelA, pcode_->position());
    emitLineInstruction();
    return 0;
}

// ---- for

int Parser::beginFor() {
    ControlEntry* e = pushControl(T_FOR);
    if (!e)
        return -1;
    e->labelA = nextLabel();
    e->continueTarget = nextLabel();
    return 0;
}

int Parser::forCondition() {
    if (controlDepth_ <= 0 || control_[controlDepth_ - 1].kind != T_FOR) {
        error(kMsgBadNesting, kCheckForCondition);
        return -1;
    }
    ControlEntry& e = control_[controlDepth_ - 1];
    emitJump(*pcode_, OP_JUMP_IMM_Z_TMP, e.labelA);
    e.incrementStart = pcode_->position();
    return 0;
}

// The increment's code is in place: the body goes in front of it.
int Parser::forIncrement() {
    if (controlDepth_ <= 0 || control_[controlDepth_ - 1].kind != T_FOR) {
        error(kMsgBadNesting, kCheckForIncrement);
        return -1;
    }
    ControlEntry& e = control_[controlDepth_ - 1];
    e.incrementLength = pcode_->position() - e.incrementStart;
    pcode_->setInsertPosition(e.incrementStart);
    emitLineInstruction();
    return 0;
}

int Parser::endFor(bool withDeclarations) {
    if (withDeclarations && endBlock() != 0)
        return -1;
    ControlEntry e;
    if (popControl(T_FOR, kCheckForEnd, &e) != 0)
        return -1;
    // Filler keeps the increment at its position modulo 4, so that its word
    // operands stay aligned behind the body.
    PCode& code = *pcode_;
    switch ((code.position() - e.incrementStart) & 3) {
    case 1:
        code.emitOpcode(OP_NOP3);
        code.emitBytes(0, 2);
        break;
    case 2:
        code.emitOpcode(OP_NOP2);
        code.emitBytes(0, 1);
        break;
    case 3:
        code.emitOpcode(OP_NOP);
        break;
    default:
        break;
    }
    const int increment = code.position();
    code.resolveJumps(e.start, e.continueTarget, increment);
    code.setInsertPosition(increment + e.incrementLength);
    emitJump(code, OP_JUMP_IMM, e.start);
    code.resolveJumps(e.start, e.labelA, code.position());
    emitLineInstruction();
    return 0;
}

// ---- switch

int Parser::beginSwitch(const ScExprDesc& value) {
    ControlEntry* e = pushControl(T_SWITCH);
    if (!e)
        return -1;
    e->labelA = nextLabel();
    e->labelB = nextLabel();
    if (value.type == kTypeFloat) {
        warning("%s", kMsgSwitchFloatCast);
        pcode_->emitOpcode(OP_F_TO_I);
    }
    emitLineInstruction();
    pcode_->emitOpcode(OP_SWITCH);
    e->switchWord = pcode_->emitIntOperand(0);
    emitJump(*pcode_, OP_JUMP_IMM_TMP, e->labelB);
    return 0;
}

namespace {

// The innermost switch on the control stack, passing over ifs and loops.
Parser::ControlEntry* innermost(Parser::ControlEntry* stack, int depth, int kind1, int kind2 = -1,
                                int kind3 = -1, int kind4 = -1) {
    for (int i = depth - 1; i >= 0; --i) {
        int k = stack[i].kind;
        if (k == kind1 || k == kind2 || k == kind3 || k == kind4)
            return &stack[i];
    }
    return nullptr;
}

} // namespace

int Parser::caseLabel(const ScConstValue& value) {
    if (!isIntLike(value.type))
        warning("%s", kMsgCaseFloatCast);
    const int32_t v = value.toInt();
    ControlEntry* e = innermost(control_, controlDepth_, T_SWITCH);
    if (!e) {
        error("%s", kMsgCaseOutsideSwitch);
        return -1;
    }
    for (const ControlCase& c : e->cases) {
        if (c.value == v) {
            error(kMsgDuplicateCase, v);
            return -1;
        }
    }
    e->cases.push_back({v, pcode_->position()});
    emitLineInstruction();
    return 0;
}

int Parser::defaultLabel() {
    ControlEntry* e = innermost(control_, controlDepth_, T_SWITCH);
    if (!e) {
        error("%s", kMsgDefaultOutsideSwitch);
        return -1;
    }
    if (!e->labelB) {
        error("%s", kMsgDuplicateDefault);
        return -1;
    }
    pcode_->resolveJumps(e->start, e->labelB, pcode_->position());
    e->labelB = 0;
    emitLineInstruction();
    return 0;
}

int Parser::endSwitch() {
    ControlEntry e;
    if (popControl(T_SWITCH, kCheckSwitchEnd, &e) != 0)
        return -1;
    const std::vector<ControlCase>& cases = control_[controlDepth_].cases;
    PCode& code = *pcode_;
    emitJump(code, OP_JUMP_IMM_TMP, e.labelA);
    code.patchWord(static_cast<uint32_t>(code.position()), e.switchWord);
    code.emitOpcode(OP_SWITCH_TABLE);
    code.emitIntOperand(static_cast<int32_t>(cases.size()));
    for (const ControlCase& c : cases) {
        code.emitAlignedBytes(static_cast<uint32_t>(c.value), 4);
        code.emitCodeAddress(c.position);
    }
    const int here = code.position();
    code.resolveJumps(e.start, e.labelA, here);
    // Without a default, no match goes to the end.
    if (e.labelB)
        code.resolveJumps(e.start, e.labelB, here);
    emitLineInstruction();
    return 0;
}

// ---- break, continue, return

int Parser::breakStatement() {
    ControlEntry* e = innermost(control_, controlDepth_, T_WHILE, T_DO, T_FOR, T_SWITCH);
    if (!e) {
        error("%s", kMsgBreakOutside);
        return -1;
    }
    emitLineInstruction();
    for (int b = blockNumber_; b > e->block; --b) {
        if (emitBlockDestructors(b) != 0)
            return -1;
    }
    emitJump(*pcode_, OP_JUMP_IMM_TMP, e->labelA);
    return 0;
}

int Parser::continueStatement() {
    ControlEntry* e = innermost(control_, controlDepth_, T_WHILE, T_DO, T_FOR);
    if (!e) {
        error("%s", kMsgContinueOutside);
        return -1;
    }
    emitLineInstruction();
    for (int b = blockNumber_; b > e->block; --b) {
        if (emitBlockDestructors(b) != 0)
            return -1;
    }
    if (e->kind == T_WHILE)
        emitJump(*pcode_, OP_JUMP_IMM, e->continueTarget);
    else
        emitJump(*pcode_, OP_JUMP_IMM_TMP, e->continueTarget);
    return 0;
}

int Parser::returnValue(const ScExprDesc& value) {
    SymtabEntryFunction* f = currentFunction();
    if (!f) {
        error("%s", kMsgReturnValueOutsideFunction);
        return -1;
    }
    const int from = value.type;
    const int to = f->returnType;
    if (isIntLike(from) && to == kTypeFloat) {
        pcode_->emitOpcode(OP_I_TO_F);
    } else if (from == kTypeFloat && isIntLike(to)) {
        pcode_->emitOpcode(OP_F_TO_I);
    } else if (!(isIntLike(from) && isIntLike(to)) && !(from == kTypeFloat && to == kTypeFloat)) {
        error(kMsgReturnTypeMismatch, ScTypeName(from), ScTypeName(to));
        return -1;
    }
    for (int b = blockNumber_; b >= 1; --b) {
        if (emitBlockDestructors(b) != 0)
            return -1;
    }
    emitLineInstruction();
    pcode_->emitOpcode(OP_RETURN_VAL);
    pcode_->emitBytes(static_cast<uint32_t>(f->parameterCount()), 1);
    return 0;
}

int Parser::returnNothing() {
    for (int b = blockNumber_; b >= 1; --b) {
        if (emitBlockDestructors(b) != 0)
            return -1;
    }
    SymtabEntryFunction* f = currentFunction();
    if (f) {
        if (f->returnType != kTypeVoid) {
            error(kMsgReturnNothing, ScTypeName(f->returnType));
            return -1;
        }
        emitLineInstruction();
        pcode_->emitOpcode(OP_RETURN);
    } else {
        emitLineInstruction();
        pcode_->emitOpcode(OP_END_PROG);
    }
    return 0;
}

// ---- Hook options

int Parser::canMessageHookOptions(int filterToken, bool fd, int channel, bool hasIdentifier,
                                  uint32_t identifier, int nameKind, const std::string& name,
                                  bool hasMask, uint32_t mask) {
    const char* invalid = fd ? kMsgInvalidCanFdHook : kMsgInvalidCanHook;
    if (channel < -2 || channel > 7) {
        error(kMsgCanChannelRange, channel);
        return -1;
    }
    const uint32_t maskWord = hasMask ? mask : 0xFFFFFFFFu;
    int result;
    if (!hasIdentifier) {
        if (nameKind == 0) {
            error("%s", invalid);
            return -1;
        }
        if (hasMask && (name == "*" || name == "[*]")) {
            error("%s", name == "*" ? kMsgCanMaskForAny : kMsgCanMaskForBoxed);
            return -1;
        }
        result = fd ? canMessageNameFdHook(name.c_str(), channel, maskWord, filterToken, 1)
                    : canMessageNameHook(name.c_str(), channel, maskWord, filterToken);
    } else {
        // The name part is read as flags: x extended, r remote, each once.
        bool extended = false, remote = false;
        if (nameKind != 0) {
            for (char c : name) {
                bool* flag = c == 'x' || c == 'X'   ? &extended
                             : c == 'r' || c == 'R' ? &remote
                                                    : nullptr;
                if (!flag) {
                    error(kMsgCanFlagInvalid, c);
                    return -1;
                }
                if (*flag) {
                    error(kMsgCanFlagTwice, c);
                    return -1;
                }
                *flag = true;
            }
        }
        if (remote && fd) {
            error("%s", kMsgCanFdRtr);
            return -1;
        }
        // Identifiers are unsigned: a negative constant expression is out of range.
        if (identifier > (extended ? 0x1FFFFFFFu : 0x7FFu)) {
            error(kMsgCanIdentifierRange, identifier);
            return -1;
        }
        std::string text = std::to_string(identifier);
        if (extended)
            text += "x";
        if (remote)
            text += "r";
        const uint32_t word =
            identifier | (extended ? 0x80000000u : 0) | (remote ? 0x40000000u : 0);
        result =
            fd ? canMessageFdHook(text.c_str(), "CanMessageFd", channel, word, maskWord,
                                  filterToken, 1)
               : canMessageHook(text.c_str(), "CanMessage", channel, word, maskWord, filterToken);
    }
    if (result != 0) {
        error("%s", invalid);
        return -1;
    }
    return 0;
}

int Parser::hookNameConstant(const std::string& name, std::string& text) {
    SymtabEntry* e = lookupAny(name.c_str());
    if (!e || e->kind() != kSymConst ||
        static_cast<SymtabEntryConst*>(e)->valueType != kTypeString) {
        error(kMsgCanHookIllegalType, name.c_str());
        return -1;
    }
    text = static_cast<SymtabEntryConst*>(e)->stringValue;
    return 0;
}

// One option of an IoEvent hook: kind 0 a name, 1 an integer literal, 2 a
// floating literal, 3 a parenthesised constant expression.
int Parser::ioEventOption(int kind, const ScValue& option, ScConstValue& value) {
    value = option.constant;
    switch (kind) {
    case 0: {
        SymtabEntry* e = lookupAny(option.text.c_str());
        if (!e || e->kind() != kSymConst) {
            error(kMsgIoEventIllegalType, option.text.c_str());
            return -1;
        }
        auto* c = static_cast<SymtabEntryConst*>(e);
        if (c->valueType == kTypeInt) {
            value.type = kTypeInt;
            value.ival = c->intValue;
        } else if (c->valueType == kTypeDouble) {
            value.type = kTypeDouble;
            value.dval = c->doubleValue;
        } else {
            error(kMsgIoEventIllegalConstantType, c->valueType, option.text.c_str());
            return -1;
        }
        return 0;
    }
    case 1:
        value.type = kTypeInt;
        return 0;
    case 2:
        value.type = kTypeDouble;
        return 0;
    default:
        if (value.type != kTypeInt && value.type != kTypeDouble) {
            error(kMsgIoEventIllegalExpressionType, value.type);
            return -1;
        }
        return 0;
    }
}

// Adds the next option: the first is the event (an integer), the second the
// threshold. options.i counts them, options.pos holds the event and
// options.constant.dval the threshold.
int Parser::ioEventOptions(int count, const ScConstValue& option, ScValue& options) {
    if (count == 0) {
        if (option.type == kTypeDouble) {
            error("%s", kMsgIoEventFloatEvent);
            return -1;
        }
        options.pos = option.toInt();
    } else if (count == 1) {
        options.constant.dval = option.toDouble();
    } else {
        error("%s", kMsgIoEventTooManyOptions);
        return -1;
    }
    options.i = count + 1;
    return 0;
}
