/* The grammar of the script language. The actions generate code while they
   parse; there is no syntax tree.

   Every symbol carries one ScValue (ScValue.h). A rule without an action takes
   the value of its first symbol. Empty braces mark the points inside a rule
   where an action runs before the rest of the rule is parsed; they stay in
   place (empty or not), because each one is a grammar symbol of its own.

   An action that reports an error ends the parse with SC_FAIL(result):
   the parse then returns that result (-1, or a hook's result).

   Named tokens are declared in the lexer's order (258 up); the rules keep
   their order, which fixes the order of the character tokens in the
   "expecting" lists of syntax errors. The one conflict is the dangling else,
   resolved by shifting. */

%require "3.8"
%define api.pure full
%define api.prefix {scyy}
%define api.token.prefix {TOK_}
%define parse.error custom
%define parse.trace
%parse-param {Parser* parser}
%lex-param {Parser* parser}
%expect 1

%code requires {
#include "ScValue.h"
class Parser;
// The value record is copied by assignment: no stack relocation by memcpy.
#define SCYYSTYPE ScValue
}

%code top {
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "PCode.h"
#include "Parser.h"
#include "ScFrontMessages.h"
#include "ScOptions.h"
#include "ScTypeCode.h"

// 200 places for states and values, never enlarged: filling the last one
// reports "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 200
// The stacks live in the parse function's frame and never grow: nothing is
// ever allocated for them or freed.
#define YYSTACK_ALLOC(size) nullptr

// The -dx trace goes to standard error in the compiler's own wording.
#ifndef SC_GRAMMAR_QUIET
#define YYFPRINTF scTracePrint
static int scTracePrint(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif
}

%code {
static int scyylex(ScValue* value, Parser* parser) { return parser->nextToken(value); }

static void scyyerror(Parser* parser, const char* message) { parser->error("%s", message); }

#define SC_FAIL(result)                                                                            \
    do {                                                                                           \
        parser->failParse(result);                                                                 \
        YYABORT;                                                                                   \
    } while (0)

// An action step that reports its own error: the parse ends when it fails.
#define SC_TRY(call)                                                                               \
    do {                                                                                           \
        if ((call) != 0)                                                                           \
            SC_FAIL(-1);                                                                           \
    } while (0)

// A hook registered through generalHook, then its body's prologue; the parse
// ends when the hook is refused.
#define SC_GENERAL_HOOK(text, argument)                                                            \
    do {                                                                                           \
        if (parser->generalHook(text, argument) != 0) {                                            \
            parser->error(kMsgInvalidHook, text);                                                  \
            SC_FAIL(-1);                                                                           \
        }                                                                                          \
        parser->beginHookBody();                                                                   \
    } while (0)
}

%token T_KEY T_ACTION T_EXCEPTION T_TIMER T_CANMESSAGE T_CANMESSAGEFD T_CANTPMESSAGE
%token T_PREFILTER T_POSTFILTER T_STOPPED T_IOEVENT T_EXTERN T_CONST T_RETURN T_VARARG
%token T_DOUBLE_CONST T_INT_CONST T_STRING_CONST T_CHAR_CONST T_IDENT
%token T_DOUBLE T_FLOAT T_INT T_CHAR T_BYTE T_STRING T_VOID
%token T_EQ T_NE T_GE T_GT T_LE T_LT T_LOGICAL_OR T_LOGICAL_AND T_LSHIFT T_RSHIFT T_INC T_DEC
%token T_TYPEDEF T_STRUCT T_FOR T_WHILE T_DO T_SWITCH T_CASE T_DEFAULT T_RANGE T_STATIC T_AUTO
%token T_RESERVED T_ERROR
%token T_ADD_ASSIGN T_MUL_ASSIGN T_SUB_ASSIGN T_DIV_ASSIGN T_MOD_ASSIGN T_OR_ASSIGN
%token T_XOR_ASSIGN T_AND_ASSIGN T_LSHIFT_ASSIGN T_RSHIFT_ASSIGN
%token T_IF T_BREAK T_CONTINUE T_VARIABLES T_ENVVAR T_ON T_ELSE T_INIT T_STARTUP T_START
%token T_STOP T_INPUT T_OUTPUT T_SIGNAL T_PRAGMA_INTERNAL T_SIZEOF

%start start

%%

start
    : script_body
    | T_PRAGMA_INTERNAL ';'
        { if (!parser->enterInternalMode()) SC_FAIL(-1); }
      internal_body
        { parser->leaveInternalMode(); }
    ;

script_body
    : script_body function_definition_with_type
    | script_body hook
    | %empty
    ;

internal_body
    : internal_body internal_definition
    | internal_body typedeclaration
    | internal_body code_or_block
    | internal_body const_definition
    | internal_body hook
    | %empty
    ;

const_numeric_expr
    : const_shift
    ;

const_expr
    : const_logical_or
    ;

/* The value of a constant expression is $$.constant. */
const_logical_or
    : const_logical_or T_LOGICAL_OR const_logical_and
        { SC_TRY(parser->constBinary(T_LOGICAL_OR, $$.constant, $3.constant)); }
    | const_logical_and
    ;

const_logical_and
    : const_logical_and T_LOGICAL_AND const_comparison
        { SC_TRY(parser->constBinary(T_LOGICAL_AND, $$.constant, $3.constant)); }
    | const_comparison
    ;

const_comparison
    : const_comparison comparison_operator const_shift
        { SC_TRY(parser->constBinary($2.i, $$.constant, $3.constant)); }
    | const_shift
    ;

const_shift
    : const_shift T_LSHIFT const_bw_or
        { SC_TRY(parser->constBinary(T_LSHIFT, $$.constant, $3.constant)); }
    | const_shift T_RSHIFT const_bw_or
        { SC_TRY(parser->constBinary(T_RSHIFT, $$.constant, $3.constant)); }
    | const_bw_or
    ;

const_bw_or
    : const_bw_or '|' const_bw_and
        { SC_TRY(parser->constBinary('|', $$.constant, $3.constant)); }
    | const_bw_or '^' const_bw_and
        { SC_TRY(parser->constBinary('^', $$.constant, $3.constant)); }
    | const_bw_and
    ;

const_bw_and
    : const_bw_and '&' const_sum
        { SC_TRY(parser->constBinary('&', $$.constant, $3.constant)); }
    | const_sum
    ;

const_sum
    : const_sum '+' const_prod
        { SC_TRY(parser->constBinary('+', $$.constant, $3.constant)); }
    | const_sum '-' const_prod
        { SC_TRY(parser->constBinary('-', $$.constant, $3.constant)); }
    | const_prod
    ;

const_prod
    : const_prod '*' number
        { SC_TRY(parser->constBinary('*', $$.constant, $3.constant)); }
    | const_prod '/' number
        { SC_TRY(parser->constBinary('/', $$.constant, $3.constant)); }
    | const_prod '%' number
        { SC_TRY(parser->constBinary('%', $$.constant, $3.constant)); }
    | number
    ;

/* Literals carry their constant from the lexer. */
number
    : T_INT_CONST
    | T_DOUBLE_CONST
    | T_CHAR_CONST
    | '-' number                { $$ = $2; SC_TRY(parser->constUnary('-', $$.constant)); }
    | '~' number                { $$ = $2; SC_TRY(parser->constUnary('~', $$.constant)); }
    | '!' number                { $$ = $2; SC_TRY(parser->constUnary('!', $$.constant)); }
    | '(' T_BYTE ')' number     { $$ = $4; parser->constCast(kTypeByte, $$.constant); }
    | '(' T_CHAR ')' number     { $$ = $4; parser->constCast(kTypeChar, $$.constant); }
    | '(' T_INT ')' number      { $$ = $4; parser->constCast(kTypeInt, $$.constant); }
    | '(' T_FLOAT ')' number    { $$ = $4; parser->constCast(kTypeFloat, $$.constant); }
    | T_SIZEOF '(' ident ')'    { SC_TRY(parser->constSizeof($3.text, $$.constant)); }
    | T_SIZEOF '(' T_CANMESSAGE ')'
        { SC_TRY(parser->constSizeofType("CanMessage", $$.constant)); }
    | T_SIZEOF '(' T_CANMESSAGEFD ')'
        { SC_TRY(parser->constSizeofType("CanMessageFd", $$.constant)); }
    | T_SIZEOF '(' T_CANTPMESSAGE ')'
        { SC_TRY(parser->constSizeofType("CanTpMessage", $$.constant)); }
    | T_SIZEOF '(' T_TIMER ')'
        { SC_TRY(parser->constSizeofType("Timer", $$.constant)); }
    | T_SIZEOF '(' T_IOEVENT ')'
        { SC_TRY(parser->constSizeofType("IoEvent", $$.constant)); }
    | T_SIZEOF '(' T_INT ')'    { $$.constant = ScConstValue{4, 0.0, kTypeInt}; }
    | T_SIZEOF '(' T_CHAR ')'   { $$.constant = ScConstValue{1, 0.0, kTypeInt}; }
    | T_SIZEOF '(' T_BYTE ')'   { $$.constant = ScConstValue{1, 0.0, kTypeInt}; }
    | T_SIZEOF '(' T_FLOAT ')'  { $$.constant = ScConstValue{4, 0.0, kTypeInt}; }
    | ident                     { SC_TRY(parser->constName($1.text, $$.constant)); }
    | '(' const_expr ')'        { $$ = $2; }
    | ident '.' ident           { SC_TRY(parser->constCount($1.text, $3.text, $$.constant)); }
    ;

opt_msg_filter
    : T_PREFILTER       { $$.i = TOK_T_PREFILTER; }
    | T_POSTFILTER      { $$.i = TOK_T_POSTFILTER; }
    | %empty            { $$.i = 0; }
    ;

opt_canch
    : '<' const_numeric_expr '>'    { $$.i = $2.constant.toInt(); }
    | T_LT const_numeric_expr T_GT  { $$.i = $2.constant.toInt(); }
    | '<' '*' '>'                   { $$.i = -2; }
    | T_LT '*' T_GT                 { $$.i = -2; }
    | %empty                        { $$.i = -1; }
    ;

opt_canid
    : T_INT_CONST           { $$.i = 1; $$.constant = $1.constant; }
    | '(' const_expr ')'    { $$.i = 1; $$.constant = $2.constant; }
    | %empty                { $$.i = 0; }
    ;

opt_ident_or_flags
    : ident                 { $$.i = 1; }
    | '*'                   { $$.i = 1; $$.text = "*"; }
    | '[' '*' ']'           { $$.i = 1; $$.text = "[*]"; }
    | %empty                { $$.i = 0; }
    | '[' ident ']'
        {
            $$.i = 2;
            std::string text;
            SC_TRY(parser->hookNameConstant($2.text, text));
            $$.text = parser->keepText(text);
        }
    ;

opt_canmask
    : '&' T_INT_CONST           { $$.i = 1; $$.constant = $2.constant; }
    | '&' '(' const_expr ')'    { $$.i = 1; $$.constant = $3.constant; }
    | %empty                    { $$.i = 0; }
    ;

message_term
    : T_CANMESSAGE      { $$.i = TOK_T_CANMESSAGE; }
    | T_CANMESSAGEFD    { $$.i = TOK_T_CANMESSAGEFD; }
    ;

timerident
    : ident
    | T_STRING_CONST
    ;

validkeys
    : T_CHAR_CONST      { $$.i = 0; }
    | T_STRING_CONST    { $$.i = 0; }
    | '*'               { $$.i = '*'; $$.text = "any key"; }
    | '[' '*' ']'       { $$.i = '*'; $$.text = "boxed key"; }
    ;

io_pin
    : '<' const_numeric_expr '>'    { $$.i = $2.constant.toInt(); }
    | T_LT const_numeric_expr T_GT  { $$.i = $2.constant.toInt(); }
    ;

/* constant: the option's value, as an int or a double. */
io_pin_option
    : ident                 { SC_TRY(parser->ioEventOption(0, $1, $$.constant)); }
    | T_INT_CONST           { SC_TRY(parser->ioEventOption(1, $1, $$.constant)); }
    | T_DOUBLE_CONST        { SC_TRY(parser->ioEventOption(2, $1, $$.constant)); }
    | '(' const_expr ')'    { SC_TRY(parser->ioEventOption(3, $2, $$.constant)); }
    ;

/* i counts the options; pos holds the event, constant.dval the threshold. */
io_pin_options
    : io_pin_options io_pin_option
        { SC_TRY(parser->ioEventOptions($1.i, $2.constant, $$)); }
    | %empty
        { $$.i = 0; $$.pos = -1; $$.constant.dval = -1.0; }
    ;

hook
    : T_VARIABLES
        { parser->generalHook(" variables", nullptr); }
      '{' definitions '}'
        { parser->endSection(); }
    | T_ENVVAR
        {
            int result = parser->generalHook(" envvar", nullptr);
            if (result != 0) {
                parser->error("%s", kMsgInvalidEnvvarHook);
                SC_FAIL(result);
            }
        }
      '{' envvar_definitions '}'
        { parser->endSection(); }
    | T_ON T_KEY validkeys
        {
            if (parser->keyHook($3.text.c_str(), $3.i) != 0) {
                parser->error("%s", kMsgInvalidKeyHook);
                SC_FAIL(-1);
            }
            parser->beginHookBody();
        }
      block
        { parser->endHookBody(); }
    | T_ON T_START
        { SC_GENERAL_HOOK("on start", ""); }
      block
        { parser->endHookBody(); }
    | T_ON T_STOP
        { SC_GENERAL_HOOK("on stop", ""); }
      block
        { parser->endHookBody(); }
    | T_ON T_EXCEPTION
        { SC_GENERAL_HOOK("on exception", ""); }
      block
        { parser->endHookBody(); }
    | T_ON T_ENVVAR ident
        { SC_GENERAL_HOOK("on envvar", $3.text.c_str()); }
      block
        { parser->endHookBody(); }
    | T_ON T_TIMER timerident
        { SC_GENERAL_HOOK("on timer", $3.text.c_str()); }
      block
        { parser->endHookBody(); }
    | T_ON T_ACTION T_STRING_CONST
        { SC_GENERAL_HOOK("on action", $3.text.c_str()); }
      block
        { parser->endHookBody(); }
    | T_ON opt_msg_filter message_term opt_canch opt_canid opt_ident_or_flags opt_canmask
        {
            SC_TRY(parser->canMessageHookOptions(
                $2.i, $3.i == TOK_T_CANMESSAGEFD, $4.i, $5.i != 0,
                static_cast<uint32_t>($5.constant.toInt()), $6.i, $6.text, $7.i != 0,
                static_cast<uint32_t>($7.constant.toInt())));
            parser->beginHookBody();
        }
      block
        { parser->endHookBody(); }
    | T_ON T_CANTPMESSAGE T_STRING_CONST
        {
            if (parser->canTpHook($3.text.c_str()) != 0) {
                parser->error("%s", kMsgInvalidCanTpHook);
                SC_FAIL(-1);
            }
            parser->beginHookBody();
        }
      block
        { parser->endHookBody(); }
    | T_ON T_INIT
        { SC_GENERAL_HOOK("on init", ""); }
      block
        { parser->endHookBody(); }
    | T_ON T_IOEVENT io_pin io_pin_options
        {
            if (parser->ioEventHook($3.i, $4.pos, $4.constant.dval, $4.i >= 2) != 0) {
                parser->error("%s", kMsgInvalidIoEventHook);
                SC_FAIL(-1);
            }
            parser->beginHookBody();
        }
      block
        { parser->endHookBody(); }
    ;

function_definition_with_type
    : datatype
        { parser->beginDeclaration($1.typeDesc); }
      function_definition
    | T_VOID
        { parser->beginDeclaration(ScTypeDesc{kTypeVoid}); }
      function_definition
    ;

envvar_definitions
    : envvar_definitions envvar_definitions_part
    | %empty
    ;

envvar_definitions_part
    : envvar_type
        { parser->beginEnvvars($1.i); }
      envvar_definition_list ';'
    ;

envvar_definition_list
    : envvar_definition
    | envvar_definition_list ',' envvar_definition
    ;

envvar_definition
    : ident                     { SC_TRY(parser->declareEnvvar($1.text)); }
    | ident '[' const_expr ']'  { SC_TRY(parser->declareEnvvarArray($1.text, $3.constant)); }
    ;

envvar_type
    : T_FLOAT   { $$.i = kTypeFloat; }
    | T_INT     { $$.i = kTypeInt; }
    | T_CHAR    { $$.i = kTypeChar; }
    ;

definitions
    : definitions definition
    | definitions const_definition
    | definitions typedeclaration
    | %empty
    ;

struct_types
    : ident
    | T_TIMER           { $$.text = "Timer"; }
    | T_CANTPMESSAGE    { $$.text = "CanTpMessage"; }
    | T_IOEVENT         { $$.text = "IoEvent"; }
    ;

typedeclaration
    : T_TYPEDEF T_STRUCT
        { parser->beginStruct(); }
      '{' struct_body '}' struct_types opt_addr ';'
        { SC_TRY(parser->endStruct($7.text, $8.i != 0, $8.pos)); }
    ;

const_definition
    : T_CONST const_type
        { parser->beginConstDefinition($2.i); }
      const_definition_list ';'
    | T_CONST T_CHAR ident '[' ']' '=' T_STRING_CONST ';'
        { SC_TRY(parser->defineStringConstant($3.text, $7.text)); }
    ;

const_type
    : T_FLOAT   { $$.i = kTypeFloat; }
    | T_INT     { $$.i = kTypeInt; }
    ;

const_definition_list
    : const_definition_item
    | const_definition_item ',' const_definition_list
    ;

const_definition_item
    : ident '=' const_expr
        { SC_TRY(parser->defineConstant($1.text, $3.constant)); }
    ;

definition
    : type
        { parser->beginDeclaration($1.typeDesc); }
      var_definition_list ';'
        { parser->endDeclaration(); }
    | T_AUTO ident '=' '&' pvalue ';'
        { SC_TRY(parser->declareAuto($2.text, $5.expr)); }
    ;

internal_definition
    : type
        { parser->beginDeclaration($1.typeDesc); }
      var_or_fun_definition
        { parser->endDeclaration(); }
    | T_VOID
        { parser->beginDeclaration(ScTypeDesc{kTypeVoid}); }
      function_definition
    ;

var_or_fun_definition
    : function_definition
    | var_definition_list ';'
    ;

var_definition_list
    : var_definition
    | var_definition_list ',' var_definition
    ;

var_definition
    : ident
        { SC_TRY(parser->declareScalar($1.text)); }
      opt_initializer
    | ident '[' const_expr_or_array_count ']' {} opt_next_dimension
        { SC_TRY(parser->declareArray($1.text, $3.i)); }
      opt_array_initializer
    ;

const_expr_or_array_count
    : const_expr    { SC_TRY(parser->arrayDimension($1.constant, $$.i)); }
    ;

opt_next_dimension
    : '[' const_expr ']'    { SC_TRY(parser->secondDimension($2.constant)); }
    | %empty
    ;

opt_initializer
    : '=' expr      { SC_TRY(parser->initializeScalar($2.expr)); }
    | %empty
    ;

opt_array_initializer
    : '=' '{'
        { SC_TRY(parser->beginArrayInitializer()); }
      array_initializer_list opt_comma '}'
        { SC_TRY(parser->endArrayInitializer()); }
    | '=' T_STRING_CONST    { SC_TRY(parser->initializeArrayFromString($2.text)); }
    | '=' ident             { SC_TRY(parser->initializeArrayFromConstant($2.text)); }
    | %empty
    ;

opt_comma
    : ','
    | %empty
    ;

array_initializer_value
    : const_expr            { SC_TRY(parser->arrayInitializerValue($1.constant)); }
    | T_STRING_CONST        { SC_TRY(parser->arrayInitializerString($1.text)); }
    | '{'
        { SC_TRY(parser->openNestedInitializer()); }
      array_initializer_list opt_comma '}'
        { parser->closeNestedInitializer(); }
    ;

array_initializer_list
    : array_initializer_value
    | array_initializer_list ',' array_initializer_value
    ;

function_definition
    : ident '('
        { SC_TRY(parser->beginFunction($1.text)); }
      funparam_decl ')' fun_def
    | ident '(' T_VOID ')'
        { SC_TRY(parser->beginFunction($1.text)); }
      fun_def
    ;

fun_def
    :   {
            SC_TRY(parser->declareFunction(parser->functionName().c_str(), 0));
            SC_TRY(parser->beginFunctionBody());
        }
      block
        { SC_TRY(parser->endFunctionBody()); }
    | opt_addr ';'                      { SC_TRY(parser->declarePrototype($1.i != 0, $1.pos)); }
    | T_STRUCT userdefined_type ';'     { SC_TRY(parser->declareDestructor($2.typeDesc)); }
    ;

/* i: whether a number is given; pos: the number. */
opt_addr
    : ':' const_expr    { $$.i = 1; SC_TRY(parser->functionNumber($2.constant, $$.pos)); }
    | %empty            { $$.i = 0; $$.pos = 0; }
    ;

opt_funparam_decl
    : ',' funparam_decl
    | %empty
    ;

funparam_decl
    : datatype_funparm ident
        { SC_TRY(parser->addParameter($1.typeDesc, $2.text, false)); }
      opt_funparam_decl
    | datatype_funparm ident '[' ']'
        { SC_TRY(parser->addParameter($1.typeDesc, $2.text, true)); }
      opt_funparam_decl
    | T_VARARG      { parser->setVarargs(); }
    | %empty
    ;

block
    : '{' { parser->beginBlock(); } code '}'
        { SC_TRY(parser->endBlock()); }
    ;

code
    : code definition
    | code assignment ';'
        { parser->endSimpleStatement($2.expr.storageMark); }
    | code statement
    | code block
    | code ';'
    | code const_definition
    | %empty
    ;

code_or_block
    : assignment ';'
        { parser->endSimpleStatement($1.expr.storageMark); }
    | statement
    | block
    | ';'
    ;

st_code_or_block
    : code_or_block
    | definition
        {
            parser->error("%s", kMsgUselessDefinition);
            SC_FAIL(-1);
        }
    ;

statement
    : T_IF { SC_TRY(parser->beginIf()); } '(' cond_expr ')' { SC_TRY(parser->ifCondition()); }
      st_code_or_block opt_else
        { SC_TRY(parser->endIf()); }
    | T_WHILE { SC_TRY(parser->beginWhile()); } '(' cond_expr ')'
        { SC_TRY(parser->whileCondition()); }
      st_code_or_block
        { SC_TRY(parser->endWhile()); }
    | T_DO { SC_TRY(parser->beginDo()); } st_code_or_block T_WHILE
        { SC_TRY(parser->doCondition()); }
      '(' cond_expr ')' ';'
        { SC_TRY(parser->endDo()); }
    | T_FOR '(' opt_assignment ';' { SC_TRY(parser->beginFor()); }
      cond_expr ';' { SC_TRY(parser->forCondition()); }
      opt_assignment { SC_TRY(parser->forIncrement()); } ')' {}
      st_code_or_block
        { SC_TRY(parser->endFor(false)); }
    | T_FOR '(' basetype
        {
            parser->beginScope();
            parser->beginDeclaration($3.typeDesc);
        }
      var_definition_list ';'
        {
            parser->endDeclaration();
            SC_TRY(parser->beginFor());
        }
      cond_expr ';' { SC_TRY(parser->forCondition()); }
      opt_assignment { SC_TRY(parser->forIncrement()); } ')' {}
      st_code_or_block
        { SC_TRY(parser->endFor(true)); }
    | T_RETURN expr ';'
        { SC_TRY(parser->returnValue($2.expr)); }
    | T_RETURN ';'
        { SC_TRY(parser->returnNothing()); }
    | T_BREAK ';'
        { SC_TRY(parser->breakStatement()); }
    | T_CONTINUE ';'
        { SC_TRY(parser->continueStatement()); }
    | T_SWITCH '(' expr ')' { SC_TRY(parser->beginSwitch($3.expr)); } '{' case_body '}'
        { SC_TRY(parser->endSwitch()); }
    ;

case_body
    : case_body case_label
    | case_label
    ;

case_label
    : T_CASE const_expr ':' { SC_TRY(parser->caseLabel($2.constant)); } code
    | T_DEFAULT ':' { SC_TRY(parser->defaultLabel()); } code
    ;

opt_else
    : T_ELSE { SC_TRY(parser->ifElse()); } st_code_or_block
    | %empty
    ;

op_and_assignment
    : T_ADD_ASSIGN      { $$.i = TOK_T_ADD_ASSIGN; }
    | T_MUL_ASSIGN      { $$.i = TOK_T_MUL_ASSIGN; }
    | T_SUB_ASSIGN      { $$.i = TOK_T_SUB_ASSIGN; }
    | T_DIV_ASSIGN      { $$.i = TOK_T_DIV_ASSIGN; }
    | T_MOD_ASSIGN      { $$.i = TOK_T_MOD_ASSIGN; }
    | T_OR_ASSIGN       { $$.i = TOK_T_OR_ASSIGN; }
    | T_XOR_ASSIGN      { $$.i = TOK_T_XOR_ASSIGN; }
    | T_AND_ASSIGN      { $$.i = TOK_T_AND_ASSIGN; }
    | T_LSHIFT_ASSIGN   { $$.i = TOK_T_LSHIFT_ASSIGN; }
    | T_RSHIFT_ASSIGN   { $$.i = TOK_T_RSHIFT_ASSIGN; }
    ;

opt_assignment
    : assignment
    | %empty
    ;

/* An assignment's $$.expr.storageMark is the storage offset when the statement
   began; the statement releases the temporaries above it. */
assignment
    : lvalue '='
        { $$.i = parser->storageMark(); }
      expr
        {
            SC_TRY(parser->assign($1.expr, $4.expr));
            $$.expr = ScExprDesc{};
            $$.expr.storageMark = $3.i;
        }
    | lvalue op_and_assignment
        { $$.i = parser->storageMark(); }
      expr
        {
            SC_TRY(parser->compoundAssign($2.i, $1.expr, $4.expr));
            $$.expr = ScExprDesc{};
            $$.expr.storageMark = $3.i;
        }
    | side_effect_value
        {
            // The value of a call, increment or decrement used as a statement.
            parser->pcode()->emitOpcode(OP_DROP);
        }
    ;

/* The value of the expression rules is $$.expr. */
expr
    : logical_or
    ;

cond_expr
    : logical_or    { SC_TRY(parser->checkCondition($1.expr)); }
    ;

logical_or
    : logical_or T_LOGICAL_OR
        { SC_TRY(parser->beginLogical(TOK_T_LOGICAL_OR, $1.expr)); }
      logical_and
        { SC_TRY(parser->endLogical(TOK_T_LOGICAL_OR, $$.expr, $4.expr)); }
    | logical_and
    ;

logical_and
    : logical_and T_LOGICAL_AND
        { SC_TRY(parser->beginLogical(TOK_T_LOGICAL_AND, $1.expr)); }
      comparison
        { SC_TRY(parser->endLogical(TOK_T_LOGICAL_AND, $$.expr, $4.expr)); }
    | comparison
    ;

comparison
    : comparison comparison_operator shift_expr
        { SC_TRY(parser->binaryOperator($2.i, $$.expr, $3.expr)); }
    | shift_expr
    ;

shift_expr
    : shift_expr shift_operator bitwise_or
        { SC_TRY(parser->binaryOperator($2.i, $$.expr, $3.expr)); }
    | bitwise_or
    ;

bitwise_or
    : bitwise_or '|' bitwise_xor    { SC_TRY(parser->binaryOperator('|', $$.expr, $3.expr)); }
    | bitwise_xor
    ;

bitwise_xor
    : bitwise_xor '^' bitwise_and   { SC_TRY(parser->binaryOperator('^', $$.expr, $3.expr)); }
    | bitwise_and
    ;

bitwise_and
    : bitwise_and '&' sum           { SC_TRY(parser->binaryOperator('&', $$.expr, $3.expr)); }
    | sum
    ;

sum
    : sum sum_operator
        { $$ = $1; SC_TRY(parser->beginSum($$.expr, $2.i)); }
      prod
        { $$ = $3; SC_TRY(parser->binaryOperator($2.i, $$.expr, $4.expr)); }
    | prod
    ;

prod
    : prod prod_operator castedvalue
        { SC_TRY(parser->binaryOperator($2.i, $$.expr, $3.expr)); }
    | castedvalue
    ;

castedvalue
    : unary
    | '(' T_FLOAT ')' unary     { $$ = $4; SC_TRY(parser->castOperator(kTypeFloat, $$.expr)); }
    | '(' T_INT ')' unary       { $$ = $4; SC_TRY(parser->castOperator(kTypeInt, $$.expr)); }
    | '(' T_CHAR ')' unary      { $$ = $4; SC_TRY(parser->castOperator(kTypeChar, $$.expr)); }
    | '(' T_BYTE ')' unary      { $$ = $4; SC_TRY(parser->castOperator(kTypeByte, $$.expr)); }
    ;

unary
    : '-' unary     { $$ = $2; SC_TRY(parser->unaryOperator('-', $$.expr)); }
    | '+' unary     { $$ = $2; SC_TRY(parser->unaryOperator('+', $$.expr)); }
    | '!' unary     { $$ = $2; SC_TRY(parser->unaryOperator('!', $$.expr)); }
    | '~' unary     { $$ = $2; SC_TRY(parser->unaryOperator('~', $$.expr)); }
    | value
    ;

value
    : T_DOUBLE_CONST    { parser->literalFloat($1.constant.dval, $$.expr); }
    | T_CHAR_CONST      { parser->literalInt($1.constant.ival, $$.expr); }
    | T_INT_CONST       { parser->literalInt($1.constant.ival, $$.expr); }
    | variable          { SC_TRY(parser->loadValue($$.expr)); }
    | closed_expr
    | T_SIZEOF '(' ident ')'            { SC_TRY(parser->sizeofValue($3.text, $$.expr)); }
    | T_SIZEOF '(' T_CANMESSAGE ')'     { SC_TRY(parser->sizeofTypeValue("CanMessage", $$.expr)); }
    | T_SIZEOF '(' T_CANTPMESSAGE ')'
        { SC_TRY(parser->sizeofTypeValue("CanTpMessage", $$.expr)); }
    | T_SIZEOF '(' T_TIMER ')'          { SC_TRY(parser->sizeofTypeValue("Timer", $$.expr)); }
    | T_SIZEOF '(' T_IOEVENT ')'        { SC_TRY(parser->sizeofTypeValue("IoEvent", $$.expr)); }
    | T_SIZEOF '(' T_INT ')'            { parser->sizeofBaseValue(4, $$.expr); }
    | T_SIZEOF '(' T_CHAR ')'           { parser->sizeofBaseValue(1, $$.expr); }
    | T_SIZEOF '(' T_BYTE ')'           { parser->sizeofBaseValue(1, $$.expr); }
    | T_SIZEOF '(' T_FLOAT ')'          { parser->sizeofBaseValue(4, $$.expr); }
    | side_effect_value
    ;

side_effect_value
    : T_INC lvalue
        {
            $$ = $2;
            SC_TRY(parser->incrementDecrement($$.expr, Parser::kPreIncrement));
            $$.expr.storageMark = parser->storageMark();
        }
    | T_DEC lvalue
        {
            $$ = $2;
            SC_TRY(parser->incrementDecrement($$.expr, Parser::kPreDecrement));
            $$.expr.storageMark = parser->storageMark();
        }
    | lvalue T_INC
        {
            SC_TRY(parser->incrementDecrement($$.expr, Parser::kPostIncrement));
            $$.expr.storageMark = parser->storageMark();
        }
    | lvalue T_DEC
        {
            SC_TRY(parser->incrementDecrement($$.expr, Parser::kPostDecrement));
            $$.expr.storageMark = parser->storageMark();
        }
    | ident '('
        { SC_TRY(parser->beginCall($1.text)); }
      funparams ')'
        { SC_TRY(parser->endCall($$.expr)); }
    ;

funparams
    : funparam_list
    | %empty
    ;

funparam_list
    : funparam_list ',' funparam
    | funparam
    ;

funparam
    : expr          { SC_TRY(parser->argument($1.expr, false)); }
    | '&' lvalue    { SC_TRY(parser->argument($2.expr, true)); }
    ;

closed_expr
    : '(' expr ')'  { $$ = $2; }
    ;

array_start
    : simple_variable
    | closed_expr
    ;

/* range_or_expr: i is 0 for an index, 1 for a range i..j, 2 for "start, count". */
variable
    : simple_variable
    | array_start '['
        { $$ = $1; SC_TRY(parser->beginIndex($$.expr)); }
      range_or_expr ']'
        { SC_TRY(parser->endIndex($3.expr, $4, $$.expr)); }
      opt_index
        { $$ = $6; }
    ;

range_or_expr
    : expr                  { $$.i = 0; }
    | expr T_RANGE expr     { SC_TRY(parser->indexRange(1, $$.expr, $3.expr)); $$.i = 1; }
    | expr ',' expr         { SC_TRY(parser->indexRange(2, $$.expr, $3.expr)); $$.i = 2; }
    ;

opt_index
    : '[' expr ']'
        {
            parser->error("%s", kMsgMultipleDimensions);
            SC_FAIL(-1);
        }
    | %empty
    ;

simple_variable
    : ident                 { SC_TRY(parser->simpleVariable($1.text, $$.expr)); }
    | T_STRING_CONST        { parser->stringLiteral($1.text, $$.expr); }
    | variable '.' ident    { SC_TRY(parser->memberAccess($$.expr, $3.text)); }
    ;

pvalue
    : variable      { SC_TRY(parser->checkPvalue($1.expr, false)); }
    | closed_expr   { SC_TRY(parser->checkPvalue($1.expr, true)); }
    ;

lvalue
    : variable      { SC_TRY(parser->checkLvalue($$.expr, false)); }
    | closed_expr   { SC_TRY(parser->checkLvalue($$.expr, true)); }
    ;

/* The value of the type rules is $$.typeDesc. */
datatype_funparm
    : datatype
    | datatype '&'              { $$.typeDesc.reference = true; }
    | T_CONST datatype          { $$ = $2; $$.typeDesc.isConst = true; }
    | T_CONST datatype '&'
        {
            $$ = $2;
            $$.typeDesc.isConst = true;
            $$.typeDesc.reference = true;
        }
    ;

type
    : T_STATIC datatype         { $$ = $2; SC_TRY(parser->beginStatic($$.typeDesc)); }
    | datatype
    ;

datatype
    : basetype
    | predefined_type
    | userdefined_type
    ;

userdefined_type
    : ident     { SC_TRY(parser->userdefinedType($1.text, $$.typeDesc)); }
    ;

predefined_type
    : T_CANMESSAGE      { SC_TRY(parser->predefinedType("CanMessage", $$.typeDesc)); }
    | T_CANMESSAGEFD    { SC_TRY(parser->predefinedType("CanMessageFd", $$.typeDesc)); }
    | T_CANTPMESSAGE    { SC_TRY(parser->predefinedType("CanTpMessage", $$.typeDesc)); }
    | T_TIMER           { SC_TRY(parser->predefinedType("Timer", $$.typeDesc)); }
    | T_IOEVENT         { SC_TRY(parser->predefinedType("IoEvent", $$.typeDesc)); }
    ;

basetype
    : T_FLOAT   { $$.typeDesc = ScTypeDesc{kTypeFloat}; }
    | T_INT     { $$.typeDesc = ScTypeDesc{kTypeInt}; }
    | T_CHAR    { $$.typeDesc = ScTypeDesc{kTypeChar}; }
    | T_BYTE    { $$.typeDesc = ScTypeDesc{kTypeByte}; }
    ;

struct_body
    : struct_body struct_component
    | %empty
    ;

/* i: whether a default is given; constant: its value. */
opt_default
    : '=' const_expr    { $$ = $2; $$.i = 1; }
    | %empty            { $$.i = 0; }
    ;

struct_component
    : datatype ident opt_default ';'
        { SC_TRY(parser->addStructComponent($1.typeDesc, $2.text, -1, $3.i != 0, $3.constant)); }
    | datatype ident '[' const_expr ']' ';'
        {
            int count = 0;
            SC_TRY(parser->structArrayCount($4.constant, count));
            SC_TRY(parser->addStructComponent($1.typeDesc, $2.text, count, false, $4.constant));
        }
    ;

ident
    : T_IDENT
    ;

/* The operators give their character or token number in $$.i. */
sum_operator
    : '+'   { $$.i = '+'; }
    | '-'   { $$.i = '-'; }
    ;

shift_operator
    : T_LSHIFT  { $$.i = TOK_T_LSHIFT; }
    | T_RSHIFT  { $$.i = TOK_T_RSHIFT; }
    ;

prod_operator
    : '*'   { $$.i = '*'; }
    | '/'   { $$.i = '/'; }
    | '%'   { $$.i = '%'; }
    ;

comparison_operator
    : T_EQ  { $$.i = TOK_T_EQ; }
    | T_NE  { $$.i = TOK_T_NE; }
    | T_GE  { $$.i = TOK_T_GE; }
    | T_GT  { $$.i = TOK_T_GT; }
    | '>'   { $$.i = TOK_T_GT; }
    | T_LE  { $$.i = TOK_T_LE; }
    | T_LT  { $$.i = TOK_T_LT; }
    | '<'   { $$.i = TOK_T_LT; }
    ;

%%

// The named tokens of the grammar are those of the lexer, number for number.
#define SC_CHECK_TOKEN(name) static_assert(static_cast<int>(TOK_##name) == name, #name);
SC_TOKEN_LIST(SC_CHECK_TOKEN)
#undef SC_CHECK_TOKEN

static const char* scSymbolName(yysymbol_kind_t symbol) {
    switch (symbol) {
    case YYSYMBOL_YYEOF:
        return "$end";
    case YYSYMBOL_YYUNDEF:
        return "$undefined";
    case YYSYMBOL_YYerror:
        return "error";
    default:
        return yysymbol_name(symbol);
    }
}

// "syntax error, unexpected X", with the expected tokens when there are at
// most four. No recovery follows: the parse ends.
static int yyreport_syntax_error(const yypcontext_t* context, Parser* parser) {
    yysymbol_kind_t lookahead = yypcontext_token(context);
    if (lookahead == YYSYMBOL_YYEMPTY) {
        parser->error("%s", kMsgSyntaxError);
        return 0;
    }
    yysymbol_kind_t expected[4];
    int count = yypcontext_expected_tokens(context, expected, 4);
    std::string message;
    try {
        message = "syntax error, unexpected ";
        message += scSymbolName(lookahead);
        for (int i = 0; i < count; ++i) {
            message += i == 0 ? ", expecting " : " or ";
            message += scSymbolName(expected[i]);
        }
    } catch (const std::bad_alloc&) {
        parser->error("%s", kMsgSyntaxError);
        return YYENOMEM;
    }
    parser->error("%s", message.c_str());
    return 0;
}

#ifndef SC_GRAMMAR_QUIET
static int scTracePrint(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n;
    if (std::strcmp(format, "Reading a token\n") == 0) {
        // The token read and the token itself go on one line.
        n = std::fputs("Reading a token: ", stream);
    } else if (std::strcmp(format, "%s %s (") == 0) {
        // A symbol: "token NAME (" or "nterm NAME (", with the compiler's names
        // for the end and for unknown characters.
        const char* kind = va_arg(args, const char*);
        const char* name = va_arg(args, const char*);
        if (std::strcmp(name, yysymbol_name(YYSYMBOL_YYEOF)) == 0) {
            name = "$end";
        } else if (std::strcmp(name, yysymbol_name(YYSYMBOL_YYUNDEF)) == 0) {
            name = "$undefined";
        }
        n = std::fprintf(stream, "%s %s (", kind, name);
    } else {
        n = std::vfprintf(stream, format, args);
    }
    va_end(args);
    return n;
}

// The parse without the trace: the same tables and actions, compiled a
// second time without the trace's checks (ScGrammarQuiet.cpp).
int scyyparseQuiet(Parser* parser);

int Parser::runGrammar() {
    int result;
    if (options().parserTrace) {
        scyydebug = 1;
        result = scyyparse(this);
        scyydebug = 0;
    } else {
        result = scyyparseQuiet(this);
    }
    return actionFailed_ ? actionResult_ : result;
}

Parser::GrammarSizes Parser::grammarSizes() { return {YYNTOKENS, YYNNTS, YYNRULES, YYNSTATES}; }
#endif
