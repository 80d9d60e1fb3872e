// Type codes shared by the lexer, the grammar's actions and the symbol table:
// the types of variables, members, parameters, return values and constants.
#pragma once

enum ScTypeCode : int {
    kTypeUndefined = 0,
    kTypeVoid = 1,
    kTypeDouble = 2, // floating literals and constants only
    kTypeFloat = 3,
    kTypeInt = 4,
    kTypeChar = 5,
    kTypeByte = 6,
    kTypeString = 7,
    kTypeStruct = 8,
    kTypeArray = 9,
};

// The name of a type code in messages: "(undefined)", "void", ..., "array";
// "(unknown)" for any other code.
const char* ScTypeName(int type);
