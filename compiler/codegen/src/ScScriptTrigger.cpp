#include "ScScriptTrigger.h"

const char* ScSectionKindName(int kind) {
    switch (kind) {
    case kSectionParam: return "PARAM";
    case kSectionVariables: return "VARIABLES";
    case kSectionOnInit: return "ON_INIT";
    case kSectionOnStart: return "ON_START";
    case kSectionOnTimer: return "ON_TIMER";
    case kSectionOnStop: return "ON_STOP";
    case kSectionOnAction: return "ON_ACTION";
    case kSectionOnKey: return "ON_KEY";
    case kSectionOnEnvvar: return "ON_ENVVAR";
    case kSectionOnCan: return "ON_CAN";
    case kSectionOnSignal: return "ON_SIGNAL";
    case kSectionOnUdp: return "ON_UDP";
    case kSectionOnCanTp: return "ON_CANTP";
    case kSectionOnException: return "ON_EXCEPTION";
    case kSectionSignal: return "SIGNAL";
    case kSectionEnvvar: return "ENVVAR";
    case kSectionOnCanPre: return "ON_CAN_PRE";
    case kSectionOnCanFd: return "ON_CANFD";
    case kSectionOnCanFdPre: return "ON_CANFD_PRE";
    case kSectionOnIoEvent: return "ON_IO_EVENT";
    default: return "UNDEF";
    }
}
