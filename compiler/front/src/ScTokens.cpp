#include "ScTokens.h"

const char* ScTokenName(int token) {
    static constexpr const char* kNames[] = {
#define SC_TOKEN_NAME(name) #name,
        SC_TOKEN_LIST(SC_TOKEN_NAME)
#undef SC_TOKEN_NAME
    };
    if (token <= T_FIRST_NAMED || token >= T_AFTER_LAST_NAMED)
        return nullptr;
    return kNames[token - T_KEY];
}
