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
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Input.h"
#include "ScKeywords.h"
#include "ScTokens.h"
#include "ScValue.h"
#include "SymtabEntry.h"

struct ScOptions;
class PCode;
class Symtab;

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

    // The next token, its value in *value. Called by the grammar. Its text
    // stays valid until the end of the parse (for the lexer on its own, as
    // long as the Parser lives).
    int nextToken(ScValue* value);
    // Keeps a text for the rest of the parse, as token texts are kept.
    ScText keepText(std::string_view text) { return texts_.keep(text); }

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
    SymtabEntry* lookupVisible(std::string_view name) const;
    SymtabEntry* lookupVisible(const char* name) const;
    // The first entry of any kind of that name from the current block down to
    // block 0, or none.
    SymtabEntry* lookupAny(std::string_view name) const;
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
    //
    // The grammar's actions call these; each operation that can fail reports
    // its error and returns -1 (or none), and the action then ends the parse.

    // Static guards: the pipeline hands over the prelude's flag bytes after
    // the " static_initialized" array header, and how many are free (32).
    void setStaticGuardArea(int address, int freeCount) {
        staticGuardAddress_ = address;
        staticGuardFree_ = freeCount;
    }
    int staticGuardFree() const { return staticGuardFree_; }

    // Type rules: the struct types named by CanMessage, Timer, ... and by a
    // user's name, searched from the current block down.
    int predefinedType(const char* name, ScTypeDesc& type);
    int userdefinedType(const std::string& name, ScTypeDesc& type);
    // `static` before a type: takes a guard byte and emits the guard's test.
    int beginStatic(ScTypeDesc& type);

    // A variable definition: its type is the declaration in progress until
    // endDeclaration, which closes a static declaration's guard.
    void beginDeclaration(const ScTypeDesc& type);
    void endDeclaration();
    const ScTypeDesc& declarationType() const { return declType_; }
    // Declares a variable: checks the name, gives it storage, emits its
    // initial code and enters it. None after an error.
    SymtabEntryVariable* declareVariable(const std::string& name, int type,
                                         SymtabEntryStruct* structType, int arrayCount,
                                         bool reference, bool isStatic);
    // The initial code of a new variable or struct element: array headers,
    // external storage contents, member defaults.
    int emitVariableInit(SymtabEntryVariable* entry, bool local, int address);
    // A variable of the declaration in progress, scalar or array.
    int declareScalar(const std::string& name);
    int declareArray(const std::string& name, int count);
    // The count in brackets (converted to int, at least 1) and a second one.
    int arrayDimension(const ScConstValue& value, int& count);
    int secondDimension(const ScConstValue& value);
    // "= expression" after a scalar name.
    int initializeScalar(const ScExprDesc& value);
    // Array initialisers: braces, values, nested braces, strings.
    int beginArrayInitializer();
    int arrayInitializerValue(const ScConstValue& value);
    int arrayInitializerString(const std::string& text);
    int openNestedInitializer();
    void closeNestedInitializer();
    int endArrayInitializer();
    int initializeArrayFromString(const std::string& text);
    int initializeArrayFromConstant(const std::string& name);
    // auto name = &pvalue;
    int declareAuto(const std::string& name, const ScExprDesc& target);

    // Constants.
    void beginConstDefinition(int type) { constType_ = type; }
    int defineConstant(const std::string& name, const ScConstValue& value);
    int defineStringConstant(const std::string& name, const std::string& text);

    // Struct types.
    void beginStruct();
    int addStructComponent(const ScTypeDesc& type, const std::string& name, int count,
                           bool hasDefault, const ScConstValue& value);
    int structArrayCount(const ScConstValue& value, int& count);
    int endStruct(const std::string& name, bool hasNumber, int number);

    // Environment variables: the envvarHook result, -1 ends the parse.
    void beginEnvvars(int type) { envvarType_ = type; }
    int declareEnvvar(const std::string& name);
    int declareEnvvarArray(const std::string& name, const ScConstValue& count);

    // Functions. beginFunction at the name and "(", then one addParameter per
    // parameter, then one of declarePrototype, declareDestructor or (for a
    // body) declareFunction + beginFunctionBody ... endFunctionBody.
    int beginFunction(const std::string& name);
    int addParameter(const ScTypeDesc& type, const std::string& name, bool array);
    void setVarargs() { funcVarargs_ = true; }
    // opt_addr: a function or destructor number, allowed in internal mode only.
    int functionNumber(const ScConstValue& value, int& number);
    // Enters or merges the function under construction; number 0 takes the
    // next free one. Sets declaredFunction().
    int declareFunction(const char* name, int number);
    int declarePrototype(bool hasNumber, int number);
    int declareDestructor(const ScTypeDesc& type);
    int beginFunctionBody();
    int endFunctionBody();
    const std::string& functionName() const { return funcName_; }
    SymtabEntryFunction* declaredFunction() const { return funcDeclared_; }
    // The function whose body is being compiled, or none (hooks, top level).
    SymtabEntryFunction* currentFunction() const { return currentFunction_; }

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
    // Is the variable in a frame (a local or a parameter) rather than in the
    // data area? Entries that other code inserts directly (a hook's `this`)
    // are global.
    bool isLocal(const SymtabEntry* entry) const;
    // isLocal by the entry's serial number, inline for the variable lookups.
    bool isLocalSerial(int serial) const {
        return serial >= 0 && static_cast<size_t>(serial) < localSerials_.size() &&
               localSerials_[static_cast<size_t>(serial)];
    }

    // OP_LINE with the current line, when line numbers are on.
    void emitLineInstruction();

    // Constant expressions: the compile-time evaluator.
    int constName(const std::string& name, ScConstValue& value);
    int constCount(const std::string& name, const std::string& member, ScConstValue& value);
    int constSizeof(const std::string& name, ScConstValue& value);
    int constSizeofType(const char* name, ScConstValue& value);
    int constUnary(int op, ScConstValue& value);
    void constCast(int type, ScConstValue& value);
    int constBinary(int op, ScConstValue& left, const ScConstValue& right);

    // ---- Expressions, calls and assignments.

    // Loads and stores (see the load modes below); both return the type, or
    // 0 when the type cannot be loaded or stored.
    enum LoadMode { kLoad = 0, kPostIncrement, kPostDecrement, kPreIncrement, kPreDecrement };
    int emitLoad(int address, int type, bool local, int mode, bool onStack, bool reference,
                 ScStorageTag tag);
    int emitStore(int address, int valueType, int targetType, bool local, bool onStack,
                  ScStorageTag tag, bool reference);
    // The result type of a binary operator's operands.
    static int resultType(int left, int right);
    // The int-to-float (or float-to-int) group inserted at a code position.
    void insertConversion(bool toFloat, int at);

    // Leaves of expressions.
    void literalInt(int32_t value, ScExprDesc& out);
    void literalFloat(double value, ScExprDesc& out);
    int simpleVariable(std::string_view name, ScExprDesc& out);
    void stringLiteral(const std::string& text, ScExprDesc& out);
    int loadValue(ScExprDesc& expr);
    int sizeofValue(const std::string& name, ScExprDesc& out);
    int sizeofTypeValue(const char* name, ScExprDesc& out);
    void sizeofBaseValue(int size, ScExprDesc& out);
    int memberAccess(ScExprDesc& expr, const std::string& member);
    int beginIndex(ScExprDesc& array);
    int indexRange(int kind, ScExprDesc& first, const ScExprDesc& second);
    int endIndex(const ScExprDesc& array, const ScValue& index, ScExprDesc& out);
    int checkLvalue(ScExprDesc& expr, bool closed);
    int checkPvalue(const ScExprDesc& expr, bool closed);

    // Operators.
    int unaryOperator(int op, ScExprDesc& expr);
    int castOperator(int type, ScExprDesc& expr);
    int beginSum(ScExprDesc& left, int op);
    int binaryOperator(int op, ScExprDesc& left, const ScExprDesc& right);
    int beginLogical(int op, const ScExprDesc& left);
    int endLogical(int op, ScExprDesc& left, const ScExprDesc& right);
    int checkCondition(const ScExprDesc& expr);
    int incrementDecrement(ScExprDesc& lvalue, int mode);

    // Calls: beginCall at "(", one argument per argument, endCall at ")".
    int beginCall(std::string_view name);
    int argument(const ScExprDesc& arg, bool byReference);
    int endCall(ScExprDesc& out);
    // Argument info and overload resolution.
    struct CallArgument {
        int type = 0;
        int elementType = 0;
        SymtabEntryStruct* structType = nullptr;
        bool byReference = false;
        bool readOnly = false; // a string, or a loaded or const array or struct
    };
    struct CallRecord {
        SymtabEntryFunction* function = nullptr; // head of the overload chain
        std::vector<CallArgument> arguments;
        std::vector<bool> ruledOut; // one per overload, in chain order
        uint32_t variadicBits = 0;
        int storageMark = 0;
    };
    static int scoreParameter(const SymtabEntryFunction* candidate, int index,
                              const CallArgument& argument);
    int matchArgument(CallRecord& call, int index, const CallArgument& argument);
    SymtabEntryFunction* resolveOverload(CallRecord& call);

    // Assignments; the statement's storage mark is taken at the operator.
    int assign(const ScExprDesc& target, const ScExprDesc& value);
    int compoundAssign(int op, const ScExprDesc& target, const ScExprDesc& value);
    // Appends the serialisation descriptor of a struct type and returns its
    // length, or -1.
    int buildSerialization(const SymtabEntry* variable, const SymtabEntryStruct* type);
    static constexpr int kMaxSerialization = 1024;
    static constexpr int kMaxFreeArguments = 24;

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
    // The check number of the short-circuit operators' closing action.
    static constexpr int kCheckLogicalEnd = 20;
    int controlDepth() const { return controlDepth_; }

  protected:
    // Formats and prints one error or warning line.
    void report(bool isError, const char* format, va_list args);

  private:
    int runGrammar();

    // Lexer.
    // The token loop behind nextToken's first look: comments, directives, the
    // end of a buffer or of an include, literals and everything else.
    // internalName: __internal came before.
    int scanToken(ScValue* value, bool internalName);
    int scanIdentifier(int first, ScValue* value, bool internalName, bool* marker);
    int scanNumber(int first, ScValue* value);
    // The token of a name read whole from the buffer (no internal blank).
    int identifierToken(std::string_view name, ScValue* value, bool* marker);
    // The same for nextToken's first look, which goes on after __internal.
    int nameToken(std::string_view name, ScValue* value);
    // T_IDENT for a name that is no keyword, with its text kept.
    int plainName(std::string_view name, ScValue* value);
    int plainNameInNewBlock(std::string_view name, ScValue* value);
    // The token of a decimal integer read whole from the buffer.
    int decimalToken(std::string_view digits, ScValue* value);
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
    std::string literal_;   // string or character literal being read
    std::string number_;    // number being read
    ScTextStore texts_;     // texts of the tokens of this parse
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

    struct PendingParameter {
        int type = 0;
        SymtabEntryStruct* structType = nullptr;
        bool isConst = false;
        bool reference = false;
        bool array = false;
        std::string name;
    };
    static constexpr int kMaxParameters = 64;

    ScTypeDesc declType_;                         // declaration in progress
    SymtabEntryVariable* lastDeclared_ = nullptr; // target of its initialiser
    int constType_ = 0;
    int envvarType_ = 0;
    std::unique_ptr<SymtabEntryStruct> structInProgress_;
    // The function under construction.
    std::string funcName_;
    int funcReturnType_ = 0;
    bool funcVarargs_ = false;
    std::vector<PendingParameter> funcParams_;
    SymtabEntryFunction* funcDeclared_ = nullptr;
    SymtabEntryFunction* currentFunction_ = nullptr;
    int funcReservePosition_ = -1;
    int functionBodies_ = 0;
    // Local frame of the function or hook being compiled.
    int frameOffset_ = 0;
    int largestFrame_ = 0;
    // Static guards.
    int staticGuardAddress_ = 0;
    int staticGuardFree_ = 0;
    // Array initialiser being written.
    SymtabEntryVariable* initArray_ = nullptr;
    int initLengthPosition_ = -1;
    int initCount_ = 0;
    int initLevel_ = 0;
    // Storage marks of the open blocks, innermost last.
    std::vector<int> blockMarks_;
    // Serial numbers of the variables that live in a frame, and of the
    // parameters of the function body being compiled.
    // Indexed by serial number.
    std::vector<bool> localSerials_;
    std::vector<int> paramSerials_;

    // ---- State of the expression actions.

    // Calls being parsed, innermost last (nested calls in arguments): the
    // first callDepth_ records. The records behind them keep their lists'
    // room for the next call at that depth.
    std::vector<CallRecord> calls_;
    size_t callDepth_ = 0;
    // Scratch lists of overload resolution.
    std::vector<SymtabEntryFunction*> overloadChain_;
    std::vector<int> overloadScores_;

    // ---- State of the statement actions.

    ControlEntry control_[kControlDepth];
    int controlDepth_ = 0;
    // The reservation word of the hook body being compiled.
    int hookReservePosition_ = -1;

  private:
    // Action state that does not survive a parse that was abandoned.
    void resetActionState();
    int allocateStorage(SymtabEntryVariable* entry, bool global);
    void markLocal(int serial, bool local);
    int emitElementInit(SymtabEntryVariable* entry, int type, SymtabEntryStruct* structType,
                        bool local, int address);
    int emitStructDestructors(SymtabEntryStruct* type, bool local, int address, int depth);
    int emitInitializerElement(uint32_t value, int size);
    int pushAddress(ScExprDesc& expr);
    int temporaryHeader();
    int emitStringTemporary(const std::string& text, ScExprDesc& out);
    void describeVariable(SymtabEntryVariable* v, ScExprDesc& out) const;
    int emitSerializationDescriptor(const SymtabEntry* variable, const SymtabEntryStruct* type);
};
