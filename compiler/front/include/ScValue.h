// The value record that every grammar symbol carries on the parser stack
// (the grammar's YYSTYPE). One record serves every symbol; which fields mean
// something depends on the symbol:
//
//   tokens          text (T_IDENT, T_STRING_CONST, T_CHAR_CONST) and constant
//                   (T_INT_CONST, T_DOUBLE_CONST, T_CHAR_CONST)
//   number, const_* constant: the value of a constant expression
//   type, datatype  type: the type descriptor of a declaration
//   expressions     expr: the expression descriptor
//   anything small  i, pos: optional hook parts, operator characters, code
//                   positions that mid-rule actions keep for later patching
//
// A rule without an action takes the value of its first symbol. The record is
// copied on every shift and reduction, so it owns its text and holds no
// pointers into lexer buffers.
#pragma once
#include <cstdint>
#include <string>

class SymtabEntry;
class SymtabEntryStruct;

// An external storage handler with its physical/raw flag, or a signal
// descriptor word once the storage operations have replaced it.
using ScStorageTag = uintptr_t;

// A compile-time constant. Integer, char and byte values are held in the
// integer field (char sign-extended, byte zero-extended when widened).
struct ScConstValue {
    int32_t ival = 0;
    double dval = 0.0;
    int type = 0; // 4 int, 5 char, 6 byte, 2 double, other codes for non-numbers

    // The value as an int where one is needed: byte zero-extended, char
    // sign-extended, double truncated (a double outside the int range gives
    // INT32_MIN, as the x86 conversion does).
    int32_t toInt() const {
        switch (type) {
        case 2:
            if (!(dval > -2147483649.0 && dval < 2147483648.0))
                return INT32_MIN;
            return static_cast<int32_t>(dval);
        case 5:
            return static_cast<int8_t>(ival);
        case 6:
            return static_cast<uint8_t>(ival);
        default:
            return ival;
        }
    }
    // The value as a double: integers converted, doubles as they are.
    double toDouble() const { return type == 2 ? dval : static_cast<double>(toInt()); }
};

// Type of a declaration in progress.
struct ScTypeDesc {
    int type = 0;
    SymtabEntryStruct* structType = nullptr; // for type 8
    bool isConst = false;
    bool reference = false;
    int staticGuard = 0; // code position of the static guard's jump word, 0 when not static
};

// What a run-time expression left on the evaluation stack.
struct ScExprDesc {
    SymtabEntry* var = nullptr; // the variable, constant or member named; none when computed
    int type = 0;               // 9 array, 7 string, 8 struct, else the scalar's type
    int elementType = 0;        // arrays: the element type (char for strings)
    SymtabEntryStruct* structType = nullptr; // structs and arrays of structs
    int endPosition = 0;                     // code position after the code producing the value
    int address = 0;                         // data or frame offset, member offsets included
    int storageMark = 0;                     // storage offset saved when the statement started
    ScStorageTag tag = 0;
    bool local = false;
    bool loaded = false;         // the value, not only the address, is on the stack
    bool addressOnStack = false; // the address was computed at run time
    bool reference = false;
    bool isConst = false;
};

struct ScValue {
    std::string text;
    ScConstValue constant;
    ScTypeDesc typeDesc;
    ScExprDesc expr;
    int i = 0;
    int pos = 0;
};
