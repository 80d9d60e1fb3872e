// Messages and traces of the script parser's hook and signal operations and of
// the pipeline. Texts are the compiler's own, printed byte for byte; the ones
// with conversions are printf formats.
#pragma once

// Hooks (errors, through the parser's error operation)
inline constexpr const char kMsgActionNeedsString[] = "Expected string after a action hook";
inline constexpr const char kMsgActionInfoNotStruct[] = "XXX ActionInfoData not a struct !!\n";
inline constexpr const char kMsgTriggerInfoNotStruct[] = "XXX TriggerInfoData not a struct !!\n";
inline constexpr const char kMsgEnvVarNotFound[] = "EnvVar '%s' not found";
inline constexpr const char kMsgExceptionDataNotFound[] = "XXX Struct ExceptionData not found\n";
inline constexpr const char kMsgExceptionDataNotStruct[] = "XXX ExceptionData not a struct !!\n";
inline constexpr const char kMsgTimerNotVariable[] = "Timer %s is not a variable";
inline constexpr const char kMsgTimerStructUndefined[] = "Internal timer struct not defined";
inline constexpr const char kMsgNotTimerType[] = "Variable '%s' is not of type 'Timer'";
inline constexpr const char kMsgTimerNotFound[] = "XXX Struct Timer not found\n";
inline constexpr const char kMsgTimerNotStruct[] = "XXX Timer not a struct !!\n";
inline constexpr const char kMsgEnvVarTooLarge[] =
    "EnvVar '%s' is larger than ENVVAR_MAX_SIZE. %d > %d ";
inline constexpr const char kMsgEnvVarOtherType[] =
    "EnvVar '%s' already defined with different type.";
inline constexpr const char kMsgEnvVarStructMissing[] =
    "Internal compiler error: Could not find the definition of 'EnvVar'\n";
inline constexpr const char kMsgKeyMissingPlus[] = "Key code missing '+'.";
inline constexpr const char kMsgBadKeyCode[] = "Bad key code.'%s'";
inline constexpr const char kMsgInvalidKeyCode[] = "Invalid key code '%s'.";
inline constexpr const char kMsgJ1939ExplicitMask[] =
    "Explicit mask not allowed with J1939 messages";
inline constexpr const char kMsgErrorFramesNeedCan[] =
    "Error frames can only be obtained with on CanMessage hook\n";
inline constexpr const char kMsgHookCanIdRange[] = "CAN identifier [0x%x] out of range";
inline constexpr const char kMsgHookIllegalType[] = "Illegal type for '%s' in \"on CanMessage\"";
inline constexpr const char kMsgNotCanHook[] = "'%s' is not a valid CanMessage hook.\n";
// A hook text that looks like a qualified message type name while no
// database with that logic name holds the message.
inline constexpr const char kMsgQualifiedMessageMissing[] =
    "'%s' names no message of a database with that logic name.";
inline constexpr const char kMsgCanTypeMissing[] =
    "Could not find '%s'. Try adding the\n database name to the CanMessage hook if multiple "
    "databases are used.\n";
inline constexpr const char kMsgCanFdTypeMissing[] =
    "Could not find '%s'. Try adding the\n database name to the CanMessageFd hook if multiple "
    "databases are used.\n";
inline constexpr const char kMsgTypeNotStruct[] = "XXX %s is not a struct !!\n";
inline constexpr const char kMsgHookChannelRange[] = "CAN channel [%d] out of range";
inline constexpr const char kMsgCanTpNotFound[] = "XXX Struct CanTpMessage not found\n";
inline constexpr const char kMsgCanTpNotStruct[] = "XXX CanTpMessage not a struct!\n";
inline constexpr const char kMsgIoNegativePin[] =
    "IoEvent <io_pin> %s used with negative io_pin number.\n";
inline constexpr const char kMsgIoUnknownEvent[] = "IoEvent <%d> UNKNOWN_EVENT is not supported.\n";
inline constexpr const char kMsgIoNeedsValue[] = "IoEvent <%d> %s requires event value.\n";
inline constexpr const char kMsgIoNoValues[] = "IoEvent <%d> %s doesn't support event values.\n";
// A signal with factor 0 has no raw value for a physical one.
inline constexpr const char kMsgSignalFactorZero[] =
    "Signal '%s' has factor 0: the value is stored without division.";

// Traces on standard output (hook verbosity)
inline constexpr const char kTraceUnknownHook[] = "unknown hook '%s', args '%s', r = %d\n";
inline constexpr const char kTraceTimer[] = "Hook: timer=%s\n";
inline constexpr const char kTraceEnvvar[] = "ENVVAR HOOK : type = %d, name = '%s', size = %d\n";
inline constexpr const char kTraceHash[] = "HASH: name = '%s', hash = %x\n";
inline constexpr const char kTracePLoadSignal[] =
    "ESH_PLOAD: signal='%s', phys=%d, sbit=%d, blen=%d, dt=%d\n";
inline constexpr const char kTracePLoadMessage[] = "ESH_PLOAD: message='%s', dt=%d\n";
inline constexpr const char kTraceCLoadSignal[] =
    "ESH_CLOAD: signal='%s', phys=%d, factor=%lf, offset=%lf, dt=%d\n";
inline constexpr const char kTraceCLoadMessage[] = "ESH_CLOAD: message='%s', dt=%d\n";
inline constexpr const char kTraceStoreSignal[] =
    "ESH_STORE: signal='%s', phys=%d, sbit=%d, blen=%d, dt=%d -> %d\n";
inline constexpr const char kTraceStoreMessage[] = "ESH_STORE: message='%s', %d -> %d\n";

// Pipeline (through the message sink)
inline constexpr const char kMsgNoProgramFile[] = "Error: No program file specified\n";
inline constexpr const char kMsgReadingDbc[] = "Reading DBC file '%s'.\n";
inline constexpr const char kMsgReadingDbcFailed[] = "Error: Reading DBC file '%s' failed\n";
inline constexpr const char kMsgBadConstants[] = "Bad syntax among command line constants.\n";
inline constexpr const char kMsgReadingFile[] = "Reading file '%s' ... \n";
inline constexpr const char kMsgLibInitFailed[] = "lib_init: parse() failed - check syntax.\n";
inline constexpr const char kMsgCanMessageUndefined[] = "Error: CanMessage not defined.\n";
inline constexpr const char kMsgCanMessageFdUndefined[] = "Error: CanMessageFd not defined.\n";
inline constexpr const char kMsgDuplicateMessage[] =
    "Warning: Removing duplicated CanMessage name '%s'.\n";
inline constexpr const char kMsgDuplicateMessageHint[] =
    "         Use a database qualifier to access this type from scripts.\n\n";
inline constexpr const char kMsgBadFloatSignal[] = "Error: Bad size for floating point signal.\n";
// A signal named like a fixed member of the frame types cannot be a member
// of its message type: the frame's layout must stay as it is.
inline constexpr const char kMsgSignalHidesFrameMember[] =
    "Warning: Signal '%s' of message '%s' has the name of a CanMessage member and is left out.\n";
