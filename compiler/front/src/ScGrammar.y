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

#include "Parser.h"
#include "ScFrontMessages.h"
#include "ScOptions.h"

// 200 places for states and values, never enlarged: filling the last one
// reports "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 200
// The stacks live in the parse function's frame and never grow: nothing is
// ever allocated for them or freed.
#define YYSTACK_ALLOC(size) nullptr

// The -dx trace goes to standard error in the compiler's own wording.
#define YYFPRINTF scTracePrint
static int scTracePrint(FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
}

%code {
static int scyylex(ScValue* value, Parser* parser) { return parser->nextToken(value); }

static void scyyerror(Parser* parser, const char* message) { parser->error("%s", message); }

#define SC_FAIL(result)                                                                            \
    do {                                                                                           \
        parser->failParse(result);                                                                 \
        YYABORT;                                                                                   \
    } while (0)

// Ends the parse when an action reports an error (a nonzero result).
#define SC_CHECK(call)                                                                             \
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

const_logical_or
    : const_logical_or T_LOGICAL_OR const_logical_and
    | const_logical_and
    ;

const_logical_and
    : const_logical_and T_LOGICAL_AND const_comparison
    | const_comparison
    ;

const_comparison
    : const_comparison comparison_operator const_shift
    | const_shift
    ;

const_shift
    : const_shift T_LSHIFT const_bw_or
    | const_shift T_RSHIFT const_bw_or
    | const_bw_or
    ;

const_bw_or
    : const_bw_or '|' const_bw_and
    | const_bw_or '^' const_bw_and
    | const_bw_and
    ;

const_bw_and
    : const_bw_and '&' const_sum
    | const_sum
    ;

const_sum
    : const_sum '+' const_prod
    | const_sum '-' const_prod
    | const_prod
    ;

const_prod
    : const_prod '*' number
    | const_prod '/' number
    | const_prod '%' number
    | number
    ;

number
    : T_INT_CONST
    | T_DOUBLE_CONST
    | T_CHAR_CONST
    | '-' number
    | '~' number
    | '!' number
    | '(' T_BYTE ')' number
    | '(' T_CHAR ')' number
    | '(' T_INT ')' number
    | '(' T_FLOAT ')' number
    | T_SIZEOF '(' ident ')'
    | T_SIZEOF '(' T_CANMESSAGE ')'
    | T_SIZEOF '(' T_CANMESSAGEFD ')'
    | T_SIZEOF '(' T_CANTPMESSAGE ')'
    | T_SIZEOF '(' T_TIMER ')'
    | T_SIZEOF '(' T_IOEVENT ')'
    | T_SIZEOF '(' T_INT ')'
    | T_SIZEOF '(' T_CHAR ')'
    | T_SIZEOF '(' T_BYTE ')'
    | T_SIZEOF '(' T_FLOAT ')'
    | ident
    | '(' const_expr ')'
    | ident '.' ident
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
            SC_CHECK(parser->hookNameConstant($2.text, $$.text));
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
    : ident                 { SC_CHECK(parser->ioEventOption(0, $1, $$.constant)); }
    | T_INT_CONST           { SC_CHECK(parser->ioEventOption(1, $1, $$.constant)); }
    | T_DOUBLE_CONST        { SC_CHECK(parser->ioEventOption(2, $1, $$.constant)); }
    | '(' const_expr ')'    { SC_CHECK(parser->ioEventOption(3, $2, $$.constant)); }
    ;

/* i counts the options; pos holds the event, constant.dval the threshold. */
io_pin_options
    : io_pin_options io_pin_option
        { SC_CHECK(parser->ioEventOptions($1.i, $2.constant, $$)); }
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
            SC_CHECK(parser->canMessageHookOptions(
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
    : datatype {} function_definition
    | T_VOID {} function_definition
    ;

envvar_definitions
    : envvar_definitions envvar_definitions_part
    | %empty
    ;

envvar_definitions_part
    : envvar_type {} envvar_definition_list ';'
    ;

envvar_definition_list
    : envvar_definition
    | envvar_definition_list ',' envvar_definition
    ;

envvar_definition
    : ident
    | ident '[' const_expr ']'
    ;

envvar_type
    : T_FLOAT
    | T_INT
    | T_CHAR
    ;

definitions
    : definitions definition
    | definitions const_definition
    | definitions typedeclaration
    | %empty
    ;

struct_types
    : ident
    | T_TIMER
    | T_CANTPMESSAGE
    | T_IOEVENT
    ;

typedeclaration
    : T_TYPEDEF T_STRUCT {} '{' struct_body '}' struct_types opt_addr ';'
    ;

const_definition
    : T_CONST const_type {} const_definition_list ';'
    | T_CONST T_CHAR ident '[' ']' '=' T_STRING_CONST ';'
    ;

const_type
    : T_FLOAT
    | T_INT
    ;

const_definition_list
    : const_definition_item
    | const_definition_item ',' const_definition_list
    ;

const_definition_item
    : ident '=' const_expr
    ;

definition
    : type {} var_definition_list ';'
    | T_AUTO ident '=' '&' pvalue ';'
    ;

internal_definition
    : type {} var_or_fun_definition
    | T_VOID {} function_definition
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
    : ident {} opt_initializer
    | ident '[' const_expr_or_array_count ']' {} opt_next_dimension {} opt_array_initializer
    ;

const_expr_or_array_count
    : const_expr
    ;

opt_next_dimension
    : '[' const_expr ']'
    | %empty
    ;

opt_initializer
    : '=' expr
    | %empty
    ;

opt_array_initializer
    : '=' '{' {} array_initializer_list opt_comma '}'
    | '=' T_STRING_CONST
    | '=' ident
    | %empty
    ;

opt_comma
    : ','
    | %empty
    ;

array_initializer_value
    : const_expr
    | T_STRING_CONST
    | '{' {} array_initializer_list opt_comma '}'
    ;

array_initializer_list
    : array_initializer_value
    | array_initializer_list ',' array_initializer_value
    ;

function_definition
    : ident '(' {} funparam_decl ')' fun_def
    | ident '(' T_VOID ')' {} fun_def
    ;

fun_def
    : {} block
    | opt_addr ';'
    | T_STRUCT userdefined_type ';'
    ;

opt_addr
    : ':' const_expr
    | %empty
    ;

opt_funparam_decl
    : ',' funparam_decl
    | %empty
    ;

funparam_decl
    : datatype_funparm ident {} opt_funparam_decl
    | datatype_funparm ident '[' ']' {} opt_funparam_decl
    | T_VARARG
    | %empty
    ;

block
    : '{' { parser->beginBlock(); } code '}'
        { SC_CHECK(parser->endBlock()); }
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
    : T_IF { SC_CHECK(parser->beginIf()); } '(' cond_expr ')' { SC_CHECK(parser->ifCondition()); }
      st_code_or_block opt_else
        { SC_CHECK(parser->endIf()); }
    | T_WHILE { SC_CHECK(parser->beginWhile()); } '(' cond_expr ')'
        { SC_CHECK(parser->whileCondition()); }
      st_code_or_block
        { SC_CHECK(parser->endWhile()); }
    | T_DO { SC_CHECK(parser->beginDo()); } st_code_or_block T_WHILE
        { SC_CHECK(parser->doCondition()); }
      '(' cond_expr ')' ';'
        { SC_CHECK(parser->endDo()); }
    | T_FOR '(' opt_assignment ';' { SC_CHECK(parser->beginFor()); }
      cond_expr ';' { SC_CHECK(parser->forCondition()); }
      opt_assignment { SC_CHECK(parser->forIncrement()); } ')' {}
      st_code_or_block
        { SC_CHECK(parser->endFor(false)); }
    | T_FOR '(' basetype
        {
            parser->beginScope();
            parser->beginDeclaration($3.typeDesc);
        }
      var_definition_list ';'
        {
            parser->endDeclaration();
            SC_CHECK(parser->beginFor());
        }
      cond_expr ';' { SC_CHECK(parser->forCondition()); }
      opt_assignment { SC_CHECK(parser->forIncrement()); } ')' {}
      st_code_or_block
        { SC_CHECK(parser->endFor(true)); }
    | T_RETURN expr ';'
        { SC_CHECK(parser->returnValue($2.expr)); }
    | T_RETURN ';'
        { SC_CHECK(parser->returnNothing()); }
    | T_BREAK ';'
        { SC_CHECK(parser->breakStatement()); }
    | T_CONTINUE ';'
        { SC_CHECK(parser->continueStatement()); }
    | T_SWITCH '(' expr ')' { SC_CHECK(parser->beginSwitch($3.expr)); } '{' case_body '}'
        { SC_CHECK(parser->endSwitch()); }
    ;

case_body
    : case_body case_label
    | case_label
    ;

case_label
    : T_CASE const_expr ':' { SC_CHECK(parser->caseLabel($2.constant)); } code
    | T_DEFAULT ':' { SC_CHECK(parser->defaultLabel()); } code
    ;

opt_else
    : T_ELSE { SC_CHECK(parser->ifElse()); } st_code_or_block
    | %empty
    ;

op_and_assignment
    : T_ADD_ASSIGN
    | T_MUL_ASSIGN
    | T_SUB_ASSIGN
    | T_DIV_ASSIGN
    | T_MOD_ASSIGN
    | T_OR_ASSIGN
    | T_XOR_ASSIGN
    | T_AND_ASSIGN
    | T_LSHIFT_ASSIGN
    | T_RSHIFT_ASSIGN
    ;

opt_assignment
    : assignment
    | %empty
    ;

assignment
    : lvalue '=' {} expr
    | lvalue op_and_assignment {} expr
    | side_effect_value
    ;

expr
    : logical_or
    ;

cond_expr
    : logical_or
    ;

logical_or
    : logical_or T_LOGICAL_OR {} logical_and
    | logical_and
    ;

logical_and
    : logical_and T_LOGICAL_AND {} comparison
    | comparison
    ;

comparison
    : comparison comparison_operator shift_expr
    | shift_expr
    ;

shift_expr
    : shift_expr shift_operator bitwise_or
    | bitwise_or
    ;

bitwise_or
    : bitwise_or '|' bitwise_xor
    | bitwise_xor
    ;

bitwise_xor
    : bitwise_xor '^' bitwise_and
    | bitwise_and
    ;

bitwise_and
    : bitwise_and '&' sum
    | sum
    ;

sum
    : sum sum_operator {} prod
    | prod
    ;

prod
    : prod prod_operator castedvalue
    | castedvalue
    ;

castedvalue
    : unary
    | '(' T_FLOAT ')' unary
    | '(' T_INT ')' unary
    | '(' T_CHAR ')' unary
    | '(' T_BYTE ')' unary
    ;

unary
    : '-' unary
    | '+' unary
    | '!' unary
    | '~' unary
    | value
    ;

value
    : T_DOUBLE_CONST
    | T_CHAR_CONST
    | T_INT_CONST
    | variable
    | closed_expr
    | T_SIZEOF '(' ident ')'
    | T_SIZEOF '(' T_CANMESSAGE ')'
    | T_SIZEOF '(' T_CANTPMESSAGE ')'
    | T_SIZEOF '(' T_TIMER ')'
    | T_SIZEOF '(' T_IOEVENT ')'
    | T_SIZEOF '(' T_INT ')'
    | T_SIZEOF '(' T_CHAR ')'
    | T_SIZEOF '(' T_BYTE ')'
    | T_SIZEOF '(' T_FLOAT ')'
    | side_effect_value
    ;

side_effect_value
    : T_INC lvalue
    | T_DEC lvalue
    | lvalue T_INC
    | lvalue T_DEC
    | ident '(' {} funparams ')'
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
    : expr
    | '&' lvalue
    ;

closed_expr
    : '(' expr ')'
    ;

array_start
    : simple_variable
    | closed_expr
    ;

variable
    : simple_variable
    | array_start '[' {} range_or_expr ']' {} opt_index
    ;

range_or_expr
    : expr
    | expr T_RANGE expr
    | expr ',' expr
    ;

opt_index
    : '[' expr ']'
    | %empty
    ;

simple_variable
    : ident
    | T_STRING_CONST
    | variable '.' ident
    ;

pvalue
    : variable
    | closed_expr
    ;

lvalue
    : variable
    | closed_expr
    ;

datatype_funparm
    : datatype
    | datatype '&'
    | T_CONST datatype
    | T_CONST datatype '&'
    ;

type
    : T_STATIC datatype
    | datatype
    ;

datatype
    : basetype
    | predefined_type
    | userdefined_type
    ;

userdefined_type
    : ident
    ;

predefined_type
    : T_CANMESSAGE
    | T_CANMESSAGEFD
    | T_CANTPMESSAGE
    | T_TIMER
    | T_IOEVENT
    ;

basetype
    : T_FLOAT
    | T_INT
    | T_CHAR
    | T_BYTE
    ;

struct_body
    : struct_body struct_component
    | %empty
    ;

opt_default
    : '=' const_expr
    | %empty
    ;

struct_component
    : datatype ident opt_default ';'
    | datatype ident '[' const_expr ']' ';'
    ;

ident
    : T_IDENT
    ;

sum_operator
    : '+'
    | '-'
    ;

shift_operator
    : T_LSHIFT
    | T_RSHIFT
    ;

prod_operator
    : '*'
    | '/'
    | '%'
    ;

comparison_operator
    : T_EQ
    | T_NE
    | T_GE
    | T_GT
    | '>'
    | T_LE
    | T_LT
    | '<'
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

int Parser::runGrammar() {
    scyydebug = options().parserTrace ? 1 : 0;
    int result = scyyparse(this);
    scyydebug = 0;
    return actionFailed_ ? actionResult_ : result;
}

Parser::GrammarSizes Parser::grammarSizes() { return {YYNTOKENS, YYNNTS, YYNRULES, YYNSTATES}; }
