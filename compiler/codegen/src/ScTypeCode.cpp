#include "ScTypeCode.h"

const char* ScTypeName(int type) {
    switch (type) {
    case kTypeUndefined:
        return "(undefined)";
    case kTypeVoid:
        return "void";
    case kTypeDouble:
        return "double";
    case kTypeFloat:
        return "float";
    case kTypeInt:
        return "int";
    case kTypeChar:
        return "char";
    case kTypeByte:
        return "byte";
    case kTypeString:
        return "string";
    case kTypeStruct:
        return "struct";
    case kTypeArray:
        return "array";
    default:
        return "(unknown)";
    }
}
