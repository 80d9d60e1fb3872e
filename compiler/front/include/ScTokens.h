// Token numbers of the script language. Single-character tokens are their own
// character code; the named tokens count from 258 in this order (the grammar
// declares them in the same order and checks the numbers at compile time).
// Token 0 ends the token stream.
#pragma once

#define SC_TOKEN_LIST(X)                                                                           \
    X(T_KEY)                                                                                       \
    X(T_ACTION)                                                                                    \
    X(T_EXCEPTION)                                                                                 \
    X(T_TIMER)                                                                                     \
    X(T_CANMESSAGE)                                                                                \
    X(T_CANMESSAGEFD)                                                                              \
    X(T_CANTPMESSAGE)                                                                              \
    X(T_PREFILTER)                                                                                 \
    X(T_POSTFILTER)                                                                                \
    X(T_STOPPED)                                                                                   \
    X(T_IOEVENT)                                                                                   \
    X(T_EXTERN)                                                                                    \
    X(T_CONST)                                                                                     \
    X(T_RETURN)                                                                                    \
    X(T_VARARG)                                                                                    \
    X(T_DOUBLE_CONST)                                                                              \
    X(T_INT_CONST)                                                                                 \
    X(T_STRING_CONST)                                                                              \
    X(T_CHAR_CONST)                                                                                \
    X(T_IDENT)                                                                                     \
    X(T_DOUBLE)                                                                                    \
    X(T_FLOAT)                                                                                     \
    X(T_INT)                                                                                       \
    X(T_CHAR)                                                                                      \
    X(T_BYTE)                                                                                      \
    X(T_STRING)                                                                                    \
    X(T_VOID)                                                                                      \
    X(T_EQ)                                                                                        \
    X(T_NE)                                                                                        \
    X(T_GE)                                                                                        \
    X(T_GT)                                                                                        \
    X(T_LE)                                                                                        \
    X(T_LT)                                                                                        \
    X(T_LOGICAL_OR)                                                                                \
    X(T_LOGICAL_AND)                                                                               \
    X(T_LSHIFT)                                                                                    \
    X(T_RSHIFT)                                                                                    \
    X(T_INC)                                                                                       \
    X(T_DEC)                                                                                       \
    X(T_TYPEDEF)                                                                                   \
    X(T_STRUCT)                                                                                    \
    X(T_FOR)                                                                                       \
    X(T_WHILE)                                                                                     \
    X(T_DO)                                                                                        \
    X(T_SWITCH)                                                                                    \
    X(T_CASE)                                                                                      \
    X(T_DEFAULT)                                                                                   \
    X(T_RANGE)                                                                                     \
    X(T_STATIC)                                                                                    \
    X(T_AUTO)                                                                                      \
    X(T_RESERVED)                                                                                  \
    X(T_ERROR)                                                                                     \
    X(T_ADD_ASSIGN)                                                                                \
    X(T_MUL_ASSIGN)                                                                                \
    X(T_SUB_ASSIGN)                                                                                \
    X(T_DIV_ASSIGN)                                                                                \
    X(T_MOD_ASSIGN)                                                                                \
    X(T_OR_ASSIGN)                                                                                 \
    X(T_XOR_ASSIGN)                                                                                \
    X(T_AND_ASSIGN)                                                                                \
    X(T_LSHIFT_ASSIGN)                                                                             \
    X(T_RSHIFT_ASSIGN)                                                                             \
    X(T_IF)                                                                                        \
    X(T_BREAK)                                                                                     \
    X(T_CONTINUE)                                                                                  \
    X(T_VARIABLES)                                                                                 \
    X(T_ENVVAR)                                                                                    \
    X(T_ON)                                                                                        \
    X(T_ELSE)                                                                                      \
    X(T_INIT)                                                                                      \
    X(T_STARTUP)                                                                                   \
    X(T_START)                                                                                     \
    X(T_STOP)                                                                                      \
    X(T_INPUT)                                                                                     \
    X(T_OUTPUT)                                                                                    \
    X(T_SIGNAL)                                                                                    \
    X(T_PRAGMA_INTERNAL)                                                                           \
    X(T_SIZEOF)

enum ScToken : int {
    T_END = 0,
    T_FIRST_NAMED = 257, // the named tokens follow, from 258
#define SC_TOKEN_ENUM(name) name,
    SC_TOKEN_LIST(SC_TOKEN_ENUM)
#undef SC_TOKEN_ENUM
        T_AFTER_LAST_NAMED
};

static_assert(T_KEY == 258 && T_RESERVED == 308 && T_ERROR == 309 && T_SIZEOF == 335);

// Name of a named token ("T_IDENT"), or null for other numbers.
const char* ScTokenName(int token);
