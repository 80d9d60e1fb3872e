// The compiler front end: one Parser holds everything that the lexer, the
// preprocessor and the grammar's actions share during a compilation. The
// script parser (ScParser) derives from it and plugs in the hooks and the CAN
// signal access through the virtual operations.
//
// One Parser serves one compilation: the pipeline attaches the emitter, the
// symbol table and the options, then attaches and parses its inputs one after
// another (prelude, constants, source). Nothing here is process-wide: every
// counter, table and flag lives in the object or is reset at each parse.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Input.h"
#include "ScKeywords.h"
#include "ScTokens.h"
#include "ScValue.h"

struct ScOptions;
class PCode;
class Symtab;
class SymtabEntry;
class SymtabEntryFunction;

class Parser {
  public:
    // Limits of the lexer's text areas.
    static constexpr int kMaxNameLength = 257;     // identifier, with an internal blank
    static constexpr int kMaxLiteralLength = 1279; // string literal, joined parts together
    static constexpr int kMaxCharConstLength = 1280;
    static constexpr int kMaxNumberLength = 128;
    static constexpr int kDirectiveLength = 299; // longer directive lines are cut
    static constexpr int kMaxPathLength = 259;   // include paths and the registry folder
    static constexpr int kMessageLength = 199;   // longer messages are cut
    static constexpr int kIncludeDepth = 7;      // nested includes below the main file

    Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // ---- Virtual operations, in slot order.

    // Reports "Error (<input>, line <n>): <message>" through the message sink
    // and returns 0. The caller then ends the parse.
    virtual int error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Reports "Warning (<input>, line <n>): <message>" and returns 0.
    virtual int warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // External storage of CAN signals. The base class has none: the tag and the
    // type stay as they are and nothing is emitted.
    virtual int eshPLoad(int type, ScStorageTag& tag);
    virtual int eshCLoad(int type, ScStorageTag tag);
    virtual int eshStore(int& valueType, int targetType, ScStorageTag& tag);
    virtual int externalInit(ScStorageTag tag);
    virtual ~Parser();
    // Hands a character back to the current input, if there is one.
    virtual void ungetChar(int c);
    // Hook registration. The base class refuses every hook: generalHook prints
    // "hook_detected: <text>" and returns -1; envvarHook prints the declaration
    // and returns a running count from 0.
    virtual int generalHook(const char* hookText, const char* argument);
    virtual int envvarHook(int typeToken, const char* name, int flag, int size);
    // Channel -1 means none given, -2 all channels; identifier and mask
    // 0xFFFFFFFF mean none given. filterToken is T_PREFILTER, T_POSTFILTER or 0.
    virtual int keyHook(const char* keyText, int mode) = 0;
    virtual int canMessageNameHook(const char* hookText, int channel, uint32_t mask,
                                   int filterToken) = 0;
    virtual int canMessageHook(const char* hookText, const char* typeName, int channel,
                               uint32_t identifier, uint32_t mask, int filterToken) = 0;
    virtual int canMessageNameFdHook(const char* hookText, int channel, uint32_t mask,
                                     int filterToken, int fd) = 0;
    virtual int canMessageFdHook(const char* hookText, const char* typeName, int channel,
                                 uint32_t identifier, uint32_t mask, int filterToken, int fd) = 0;
    virtual int canTpHook(const char* name) = 0;
    virtual int ioEventHook(int pin, int event, double value, int valueGiven) = 0;

    // ---- Compilation.

    // Compiles the current input: -1 without symbol table, emitter or input,
    // -1 with "Unable to open source" when the input cannot be opened; else
    // the grammar's result: 0 accepted, 1 syntax error, 2 "memory exhausted",
    // -1 (or a hook's result) after an action reported an error.
    int parse();

    // The lexer on its own (token dumps and tests): beginTokens builds the
    // keyword table, sets the line to 1 and opens the input (0, or -1 when
    // there is no input or it cannot be opened); endTokens closes the input
    // and releases the keyword table.
    int beginTokens();
    void endTokens();

    // The next token, its value in *value. Called by the grammar.
    int nextToken(ScValue* value);

    // ---- Attachments (owned by the pipeline).

    void setInput(Input* input) { input_ = input; }
    Input* input() const { return input_; }
    void setSymtab(Symtab* symtab) { symtab_ = symtab; }
    Symtab* symtab() const { return symtab_; }
    void setPCode(PCode* pcode) { pcode_ = pcode; }
    PCode* pcode() const { return pcode_; }
    // Read for -L, -g (file-change report) and -dx; without a record the
    // defaults apply.
    void setOptions(const ScOptions* options) { options_ = options; }
    const ScOptions& options() const;

    // ---- Files read: newest first, each name once (exact comparison).

    void addSourceFile(const char* name);
    const std::vector<std::string>& sourceFiles() const { return sourceFiles_; }

    // ---- Position and scopes.

    int line() const { return line_; }
    void setLine(int line) { line_ = line; }
    int blockNumber() const { return blockNumber_; }
    void setBlockNumber(int block) { blockNumber_ = block; }
    int functionDepth() const { return functionDepth_; }
    void setFunctionDepth(int depth) { functionDepth_ = depth; }
    // Labels are unique within a compilation: the counter starts at 1.
    int nextLabel() { return labelCounter_++; }
    int labelCounter() const { return labelCounter_; }

    // The first variable or constant of that name from the current block down
    // to block 0, or none.
    SymtabEntry* lookupVisible(const char* name) const;
    // The first entry of any kind of that name from the current block down to
    // block 0, or none.
    SymtabEntry* lookupAny(const char* name) const;

    // ---- Internal mode: 0 before the first __pragma_internal, 1 while the
    // text that starts with it is parsed, 2 afterwards.

    int internalMode() const { return internalMode_; }
    // The step at "__pragma_internal ;": false (with the message reported and
    // the mode at 2) unless this is the first one of the compilation.
    bool enterInternalMode();
    // The internal text has been parsed completely.
    void leaveInternalMode() { internalMode_ = 2; }

    // ---- Results for the grammar's actions.

    // An action reported an error: the parse ends with this result.
    void failParse(int result = -1) {
        actionFailed_ = true;
        actionResult_ = result;
    }

    // Reports seen by the base error and warning operations in this object's
    // life; the parse result stays the failure signal.
    int errorCount() const { return errorCount_; }
    int warningCount() const { return warningCount_; }

    // Sizes of the grammar's tables.
    struct GrammarSizes {
        int terminals;
        int nonterminals;
        int rules;
        int states;
    };
    static GrammarSizes grammarSizes();

    // Preprocessor state (for tests and tools).
    bool conditionalActive() const { return conditionalActive_; }

    // ---- Declarations, types and constant expressions.

    // Blocks and scopes. beginBlock is the opening "{" (with its line
    // instruction), beginScope the same without one (a for statement's
    // declarations); endBlock closes either.
    void beginBlock();
    void beginScope();
    int endBlock();
    // Destructor calls for the struct variables of one block.
    int emitBlockDestructors(int block);
    // Storage: the data offset at function depth 0, else the local frame
    // offset. Temporaries of a statement are released by restoring its mark.
    int storageMark() const;
    void restoreStorageMark(int mark);
    // The local frame of a function or hook body: restart at 0, and the
    // largest size it reached (the word of OP_RESERVE_LOC_MEMORY).
    void resetFrame() {
        frameOffset_ = 0;
        largestFrame_ = 0;
    }
    int frameOffset() const { return frameOffset_; }
    int largestFrame() const { return largestFrame_; }
    // OP_LINE with the current line, when line numbers are on.
    void emitLineInstruction();
    // The function whose body is being compiled, or none (hooks, top level).
    SymtabEntryFunction* currentFunction() const { return currentFunction_; }
    void beginDeclaration(const ScTypeDesc& type) { declType_ = type; }
    void endDeclaration() {}

    // ---- Expressions, calls and assignments.

    // ---- Statements, control flow and hook bodies.
    //
    // The grammar's actions call these; each returns 0, or -1 after reporting
    // an error (the action then ends the parse).

    // A hook body is compiled like a function body: its own frame, a line
    // instruction and the frame reservation before the block, OP_END_PROG after.
    void beginHookBody();
    void endHookBody();
    // The end of a variables or envvar section.
    void endSection();

    // The end of an assignment, increment, decrement or call statement: its
    // temporaries are released (the storage mark taken when it began) and a
    // line instruction follows.
    void endSimpleStatement(int storageMark);

    // if (condition) then-part [else else-part]
    int beginIf();
    int ifCondition();
    int ifElse();
    int endIf();
    // while (condition) body
    int beginWhile();
    int whileCondition();
    int endWhile();
    // do body while (condition);
    int beginDo();
    int doCondition();
    int endDo();
    // for (init; condition; increment) body. A for with declarations opens
    // their block first (beginScope) and closes it before endFor's steps.
    int beginFor();
    int forCondition();
    int forIncrement();
    int endFor(bool withDeclarations);
    // switch (value) { case ...: ... default: ... }
    int beginSwitch(const ScExprDesc& value);
    int caseLabel(const ScConstValue& value);
    int defaultLabel();
    int endSwitch();
    int breakStatement();
    int continueStatement();
    int returnValue(const ScExprDesc& value);
    int returnNothing();

    // Hook options of the grammar: the channel, identifier, flags and mask of
    // a CAN hook, the text of "[name]", and the options of an IoEvent hook.
    int canMessageHookOptions(int filterToken, bool fd, int channel, bool hasIdentifier,
                              uint32_t identifier, int nameKind, const std::string& name,
                              bool hasMask, uint32_t mask);
    int hookNameConstant(const std::string& name, std::string& text);
    int ioEventOption(int kind, const ScValue& option, ScConstValue& value);
    int ioEventOptions(int count, const ScConstValue& option, ScValue& options);

    // The control stack: the control statements and the short-circuit
    // operators, innermost on top.
    static constexpr int kControlDepth = 65;
    struct ControlCase {
        int32_t value;
        int position;
    };
    struct ControlEntry {
        int kind = 0;   // token of the keyword: T_IF, T_WHILE, T_DO, T_FOR, T_SWITCH, || or &&
        int start = 0;  // where its code starts (a short-circuit operator: its jump's word)
        int labelA = 0; // end: the target of break
        int labelB = 0; // if: else; switch: default; 0 once placed
        int continueTarget = 0; // while: the loop top; do and for: the continue label
        int incrementStart = 0;
        int incrementLength = 0;
        int switchWord = 0; // position of the OP_SWITCH word
        int block = 0;      // block number when the statement started
        std::vector<ControlCase> cases;
    };
    // Pushes an entry of that kind starting at the current position in the
    // current block; none after reporting that the nesting is too deep.
    ControlEntry* pushControl(int kind);
    // Pops the top entry into *entry; -1 after reporting bad nesting (check
    // identifies the caller) when the top is not of that kind.
    int popControl(int kind, int check, ControlEntry* entry);
    int controlDepth() const { return controlDepth_; }

  protected:
    // Formats and prints one error or warning line.
    void report(bool isError, const char* format, va_list args);

  private:
    int runGrammar();

    // Lexer.
    int scanIdentifier(int first, ScValue* value, bool internalName, bool* marker);
    int scanNumber(int first, ScValue* value);
    int scanCharConst(int quote, ScValue* value);
    int scanString(ScValue* value);
    int readEscape(int* character);
    void storeTokenPosition();

    // Preprocessor: each returns 0 to go on lexing or T_ERROR.
    int directive();
    int includeDirective(const char* rest);
    enum class Conditional { If, Ifdef, Ifndef };
    int conditionalDirective(Conditional kind, const char* rest);
    int elseDirective(const char* rest);
    int endifDirective(const char* rest);
    int skipLines();
    // Reads the rest of a line into the directive buffer; true when a newline ended it.
    bool readLine(std::string& line);
    // 1 with the folder for <...> includes, 0 when there is none, -1 after an error.
    int findIncludeDir(std::string& dir);
    // The condition of #if NAME: 1 true, 0 false, -1 after an error.
    int constantCondition(const char* name);

    // Attachments.
    Input* input_ = nullptr;
    Symtab* symtab_ = nullptr;
    PCode* pcode_ = nullptr;
    const ScOptions* options_ = nullptr;
    std::vector<std::string> sourceFiles_;

    // Lexer.
    ScKeywordTable keywords_;
    std::string name_;      // identifier being read
    std::string number_;    // number being read
    std::string directive_; // directive line being handled

    // Position.
    int line_ = 0;
    int lineAfterDirective_ = 0;
    int blockNumber_ = 0;
    int functionDepth_ = 0;
    int labelCounter_ = 1;

    // Preprocessor.
    bool conditionalActive_ = false;
    bool elseSeen_ = false;

    int internalMode_ = 0;
    int envvarCount_ = 0;
    int errorCount_ = 0;
    int warningCount_ = 0;
    bool actionFailed_ = false;
    int actionResult_ = 0;

  protected:
    // ---- State of the declaration actions.

    ScTypeDesc declType_;
    SymtabEntryFunction* currentFunction_ = nullptr;
    int frameOffset_ = 0;
    int largestFrame_ = 0;
    std::vector<int> blockMarks_;

    // ---- State of the expression actions.

    // ---- State of the statement actions.

    ControlEntry control_[kControlDepth];
    int controlDepth_ = 0;
    // The reservation word of the hook body being compiled.
    int hookReservePosition_ = -1;
};
