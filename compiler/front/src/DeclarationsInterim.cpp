// Blocks, storage marks and line instructions as the statement actions need
// them until the declaration actions provide them.
#include <algorithm>

#include "PCode.h"
#include "Parser.h"
#include "ScOptions.h"
#include "Symtab.h"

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

int Parser::emitBlockDestructors(int) {
    return 0;
}
