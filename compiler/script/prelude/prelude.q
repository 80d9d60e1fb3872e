__pragma_internal;

// Built-in declarations compiled before every script: the device's built-in
// functions with their numbers, the constants and struct types that go with
// them, and the hidden variables through which the device hands event data to
// hook bodies. Names written after __internal get a leading blank, so scripts
// can never name them. CanMessage and CanMessageFd are defined by the compiler
// itself before this text is parsed.

// ---- General ---------------------------------------------------------------

const int Q_VERSION = 0x0100;

void printf(const char fmt[], ...) : (6);
void sleep(int i) : (1);
void sleep_1ms(int i) : (2);

// ---- Mathematics -----------------------------------------------------------

const float M_PI = 3.14159265359, M_E = 2.71828182846;

float sin(float x) : (10);
float cos(float x) : (11);
float tan(float x) : (12);
float asin(float x) : (13);
float acos(float x) : (14);
float atan(float x) : (15);
float abs(float x) : (16);
float floor(float x) : (20);
float ceil(float x) : (21);
float round(float x) : (28);
int random(int x) : (22);
void randomize() : (23);
void randomize(int seed) : (99);
float sqrt(float x) : (24);
float exp10(float x) : (29);
float exp(float x) : (25);
float log10(float x) : (26);
float log(float x) : (27);

// ---- Strings ---------------------------------------------------------------

int strcpy(char dest[], const char source[]) : (30);
int strcpy(char dest[], const char source[], int length) : (100);
int strcat(char dest[], const char source[]) : (31);
int strcat(char dest[], const char source[], int length) : (101);
int strcmp(const char source[], const char dest[]) : (32);
int strcmp(const char source[], const char dest[], int length) : (102);
int strlen(const char str[]) : (33);
int strlen(const char str[], int length) : (103);
int atoi(const char str[]) : (34);
int atoi(const char str[], int base) : (130);
float atof(const char str[]) : (35);
int itoa(int number, char buffer[], int base) : (115);
int itoa(int number, char buffer[], int base, int bufferSize) : (36);

// ---- Files -----------------------------------------------------------------

const int SEEK_CUR = 1, SEEK_SET = 0, SEEK_END = 2;
const int OPEN_READ = 1, OPEN_WRITE = 2, OPEN_APPEND = 4 | 2, OPEN_TRUNCATE = 8 | 2;

// An open file; the device closes it (built-in 43) when the variable goes
// out of scope.
typedef struct {
    int __internal valid = 0;
    int __internal type;
    int __internal prev;
    int __internal next;
    int __internal fd;
} FileHandle : (43);

int fileOpen(FileHandle file, const char filename[]) : (40);
int fileOpen(FileHandle file, const char filename[], int flags) : (41);
void fileClose(FileHandle file) : (43);
int fileGets(const FileHandle file, char buffer[]) : (44);
int fileGets(const FileHandle file, char buffer[], int bufferSize) : (105);
int filePuts(const FileHandle file, const char buffer[]) : (45);
int filePuts(const FileHandle file, const char buffer[], int bufferSize) : (106);
int fileReadBlock(const FileHandle file, char buffer[]) : (48);
int fileReadBlock(const FileHandle file, char buffer[], int bufferSize) : (107);
int fileWriteBlock(const FileHandle file, const char buffer[]) : (49);
int fileWriteBlock(const FileHandle file, const char buffer[], int bufferSize) : (108);
int fileSeek(const FileHandle file, int offset, int whence) : (114);
int fileDelete(const char filename[]) : (47);

// ---- Date and time ---------------------------------------------------------

typedef struct {
    int tm_sec;
    int tm_min;
    int tm_hour;
    int tm_mday;
    int tm_mon;
    int tm_year;
    int tm_wday;
    int tm_yday;
    int tm_isdst;
} tm;

void timeGetDate(tm t) : (3);
void timeGetDate(int &time) : (7);
void timeGetDate(char s[]) : (4);
void timeGetDate(int time, char s[]) : (5);
int timeGetLocal(int scale) : (63);
int timeGetLocal(int scale, int &remainder) : (146);

// ---- Timers ----------------------------------------------------------------

const int FOREVER = 0, ONCE = 1;

// A timer; a pending one is cancelled (built-in 61) when the variable goes
// out of scope.
typedef struct {
    int timeout;
    int id;
    int __internal period;
    int __internal count;
    int __internal code = 0;
    int __internal start_time;
    int __internal active = 0;
    int __internal next = 0;
} Timer : (61);

void timerStart(Timer t) : (60);
void timerStart(Timer t, int periods) : (104);
int timerCancel(Timer t) : (61);
int timerIsPending(const Timer t) : (62);
int timerSetHandler(Timer t, const char hook[]) : (98);

// ---- Environment variables -------------------------------------------------

const int ENVVAR_MAX_SIZE = 4096;

// The record behind every variable of an envvar section; the compiler fills
// it in when it declares the variable.
typedef struct {
    int __internal hash0;
    int __internal hash1;
    int __internal ivalue;
    float __internal fvalue;
    int __internal dummy;
    int __internal strptr;
    int __internal const_id;
    int __internal type;
} __internal EnvVar;

int envvarSetValue(__internal EnvVar envVar, int value) : (66);
int envvarSetValue(__internal EnvVar envVar, float value) : (67);
int envvarSetValue(__internal EnvVar envVar, const char value[]) : (68);
int envvarSetValue(__internal EnvVar envVar, const char value[], int length) : (109);
int envvarGetValue(const __internal EnvVar envVar, int &value) : (69);
int envvarGetValue(const __internal EnvVar envVar, float &value) : (70);
int envvarGetValue(const __internal EnvVar envVar, char value[]) : (71);
int envvarGetValue(const __internal EnvVar envVar, char value[], int maxlen) : (110);

// ---- Scripts ---------------------------------------------------------------

int scriptLoad(int script_no, int channel, const char filename[]) : (120);
int scriptUnload(int script_no) : (122);
int scriptStart(int script_no) : (123);
int scriptStop(int script_no) : (125);
int scriptException(int exception_code) : (129);

// ---- CAN -------------------------------------------------------------------

const int canBITRATE_1M = -1, canBITRATE_500K = -2, canBITRATE_250K = -3,
          canBITRATE_125K = -4, canBITRATE_100K = -5, canBITRATE_83K = -8,
          canBITRATE_62K = -6, canBITRATE_50K = -7, canBITRATE_10K = -9,
          CAN_C200 = 0x40000000,
          canFD_BITRATE_500K_80P = -1000, canFD_BITRATE_1M_80P = -1001,
          canFD_BITRATE_2M_80P = -1002, canFD_BITRATE_2M_60P = -1007,
          canFD_BITRATE_4M_80P = -1003, canFD_BITRATE_8M_60P = -1004,
          canFD_BITRATE_8M_80P = -1005;
const int canDRIVER_NORMAL = 1, canDRIVER_SILENT = 2;
const int canSTAT_BUS_OFF = 0x01, canSTAT_ERROR_PASSIVE = 0x02, canSTAT_ERROR_WARNING = 0x04,
          canSTAT_ERROR_ACTIVE = 0x08;
const int canMSG_ERROR_FRAME = 0x01, canMSGERR_OVERRUN = 0x02, canMSG_NERR = 0x04,
          canMSG_WAKEUP = 0x08, canMSG_RTR = 0x10, canMSG_EXT = 0x20, canMSG_TXACK = 0x40;
const int canFDMSG_FDF = 0x10000, canFDMSG_BRS = 0x20000, canFDMSG_ESI = 0x40000,
          canFDMSG_SINGLE_SHOT = 0x01000000;
const int canMODE_CAN = 0, canMODE_CAN_FD = 1, canMODE_CAN_FD_NONISO = 2, canMODE_LIN = 3;

typedef struct {
    int __internal handle;
} CanHandle;

int canReceive(const CanMessage msg) : (141);
int canWrite(const CanMessage msg) : (50);
int canWrite(int channel, const CanMessage msg) : (51);
int canWrite(const CanMessageFd msg) : (170);
int canWrite(int channel, const CanMessageFd msg) : (171);
int canSetBitrate(int bitrate) : (52);
int canSetBitrate(int channel, int bitrate) : (55);
int canSetBitrateFd(int bitrate) : (180);
int canSetBitrateFd(int channel, int bitrate) : (181);
int canSetBusParams(int freq, int tseg1, int tseg2, int sjw, int samples) : (132);
int canSetBusParams(int channel, int freq, int tseg1, int tseg2, int sjw, int samples) : (131);
int canSetBusParamsFd(int freq, int tseg1, int tseg2, int sjw) : (172);
int canSetBusParamsFd(int channel, int freq, int tseg1, int tseg2, int sjw) : (173);
int canSetCommunicationMode(int canMode) : (174);
int canSetCommunicationMode(int channel, int canMode) : (175);
int canSetBusOutputControl(int mode) : (136);
int canSetBusOutputControl(int channel, int mode) : (135);
int canBusOff() : (53);
int canBusOff(int channel) : (56);
int canBusOn() : (54);
int canBusOn(int channel) : (57);
int canGetBusStatus() : (140);
int canGetBusStatus(int channel) : (139);
int canGetBusParams(int &freq, int &tseg1, int &tseg2, int &sjw, int &samples, int &mode) : (138);
int canGetBusParams(int channel, int &freq, int &tseg1, int &tseg2, int &sjw, int &samples,
                    int &mode) : (137);
int canGetBusParams(int &freq, int &tseg1, int &tseg2, int &sjw, int &samples) : (184);
int canGetBusParams(int channel, int &freq, int &tseg1, int &tseg2, int &sjw, int &samples) : (185);
int canGetBusParamsFd(int &freq, int &tseg1, int &tseg2, int &sjw) : (176);
int canGetBusParamsFd(int channel, int &freq, int &tseg1, int &tseg2, int &sjw) : (177);
int canGetCommunicationMode() : (178);
int canGetCommunicationMode(int channel) : (179);
int canGetBusOutputControl() : (186);
int canGetBusOutputControl(int channel) : (187);
int canGetTimestamp(const CanMessage msg, int scale) : (58);
int canGetTimestamp(const CanMessage msg, int scale, int &remainder) : (59);
int canGetTimestamp(const CanMessageFd msg, int scale) : (182);
int canGetTimestamp(const CanMessageFd msg, int scale, int &remainder) : (183);

// ---- Web pages -------------------------------------------------------------

// A web page access; closed (built-in 116) when the variable goes out of scope.
typedef struct {
    int __internal valid = 0;
    int __internal type;
    int __internal prev;
    int __internal next;
    int __internal handle;
} WebHandle : (116);

int webOpenAccess(WebHandle handle, const char name[], ...) : (64);
void webClose(WebHandle handle) : (116);
int webSetAction(const WebHandle handle, const char hook[]) : (117);

// ---- Formatting and arrays -------------------------------------------------

int sprintf(char buf[], const char fmt[], ...) : (65);

// The 12-byte header in front of the elements of every array; a script sees
// only its count (a.count).
typedef struct {
    int __internal addr;
    int count;
    int __internal size;
} __internal array;

// ---- CAN transport protocol ------------------------------------------------

const int canTp_OK = 0x00000000, canTp_TX_ERR_MASK = 0x00000FFF, canTp_RX_ERR_MASK = 0x00FFF000,
          canTp_GEN_ERR_MASK = 0xFF000000;
const int canTp_Id = 0;
const int iso15765_OK = canTp_OK, iso15765_TIMEOUT_A = 0x00001001,
          iso15765_TIMEOUT_Bs = 0x00000002, iso15765_TIMEOUT_Cr = 0x00002000,
          iso15765_WRONG_SN = 0x00004000, iso15765_INVALID_FS = 0x00000004,
          iso15765_UNEXP_PDU = 0x00008000, iso15765_WFT_OVRN = 0x00010010,
          iso15765_BUFFER_OVFLW = 0x00000008, iso15765_ERROR = 0x01000000;
const int iso15765_TxConfirmation = 0x00000001, iso15765_RxIndication = 0x00000002,
          iso15765_FfIndication = 0x00000003;
const int iso15765_BS = 0x00000001, iso15765_STmin = 0x00000002,
          iso15765_TxTimeout = 0x00000003, iso15765_RxTimeout = 0x00000004,
          iso15765_WFTmax = 0x00000005, iso15765_Mask = 0x00000006,
          iso15765_Code = 0x00000007, iso15765_Channel = 0x00000008;
const int iso15765_11bit = 0x00000100, iso15765_29bit = 0x00000200,
          iso15765_Physical = 0x00001000, iso15765_Functional = 0x00002000,
          iso15765_Normal = 0x00010000, iso15765_Fixed = 0x00020000,
          iso15765_Extended = 0x00040000, iso15765_Mixed = 0x00080000,
          iso15765_Local = 0x00100000, iso15765_Remote = 0x00200000;

// A transport-protocol connection; closed (built-in 81) when the variable
// goes out of scope.
typedef struct {
    int __internal valid = 0;
    int __internal type;
    int __internal prev;
    int __internal next;
    int __internal handle;
} CanTpHandle : (81);

int canTpOpen(CanTpHandle handle, int rxid, int txid, const char name[]) : (112);
int canTpOpen(CanTpHandle handle, int rxid, int txid, const char name[], int addr_mode_rx) : (111);
int canTpOpen(CanTpHandle handle, int rxid, int txid, const char name[], int addr_mode_rx,
              int addr_mode_tx) : (80);
void canTpClose(CanTpHandle handle) : (81);
int canTpTransmit(const CanTpHandle handle, const byte data[]) : (82);
int canTpTransmit(const CanTpHandle handle, const byte data[], int length) : (113);
int canTpAbort(const CanTpHandle handle) : (83);
int canTpSetHandler(const CanTpHandle handle, const char hook[]) : (85);
int canTpSetHandler(CanTpHandle handle, const char hook[], int event) : (84);
int canTpSetAttr(const CanTpHandle handle, int attr, int value) : (88);
int canTpGetAttr(const CanTpHandle handle, int attr) : (89);

// ---- XML files -------------------------------------------------------------

const int XML_DATA = 0x80000000, XML_ATTR = 0xc0000000, XML_TAG = 0xe0000000;

// An open XML file; closed (built-in 96) when the variable goes out of scope.
typedef struct {
    int __internal valid = 0;
    int __internal type;
    int __internal prev;
    int __internal next;
    int __internal fd;
} XmlHandle : (96);

int xmlOpen(XmlHandle handle, const char filename[]) : (95);
void xmlClose(XmlHandle handle) : (96);
int xmlGet(const XmlHandle handle, char buf[], ...) : (97);

// ---- Error results and exception codes -------------------------------------

const int ERR_GENERIC = -1, ERR_OUT_OF_RANGE = -2, ERR_OUT_OF_MEMORY = -3,
          ERR_BAD_PARAMETER_TYPE = -4, ERR_UNINITIALIZED_HANDLE = -5, ERR_NOT_FOUND = -6,
          ERR_RESOURCE_TAKEN = -7;
const int EXC_GENERIC = -1, EXC_DIVIDE_BY_ZERO = -2, EXC_OUT_OF_RANGE = -3,
          EXC_OUT_OF_MEMORY = -4, EXC_BAD_PARAMETER_TYPE = -5;

// ---- Message filter --------------------------------------------------------

int filterDropMessage(void) : (142);

// ---- Logger ----------------------------------------------------------------

const int LOGGER_STATE_UNINITIALIZED = (0), LOGGER_STATE_IDLE = (1),
          LOGGER_STATE_STORING = (2), LOGGER_STATE_LOGGING = (3),
          LOGGER_STATE_DISK_FULL = (4), LOGGER_STATE_FAULT = (5),
          LOGGER_STATE_UNKNOWN = (-1);

int loggerStatus(void) : (143);
int loggerStart(void) : (144);
int loggerStop(void) : (145);
int loggerSetPretrigger(int ms) : (147);

// ---- Cryptography ----------------------------------------------------------

const int CRYPTO_MD5_SIZE = 16, CRYPTO_SHA1_SIZE = 20, CRYPTO_HASH_SIZE = 32,
          CRYPTO_AES128_BLOCK = 16, CRYPTO_MD5 = 0, CRYPTO_SHA1 = 1, CRYPTO_AES128 = 100;

int cryptoHash(int type, byte digest[], const byte source[]) : (150);
int cryptoHash(int type, byte digest[], const byte source[], int length) : (151);
int cryptoEncipher(int type, byte dest[], const byte source[], const byte pwd[]) : (152);
int cryptoEncipher(int type, byte dest[], const byte source[], int length, const byte pwd[]) : (153);
int cryptoDecipher(int type, byte dest[], const byte source[], const byte pwd[]) : (154);
int cryptoDecipher(int type, byte dest[], const byte source[], int length, const byte pwd[]) : (155);
int cryptoRandom() : (156);

// ---- Device information and customer data ----------------------------------

const int SYS_EAN_LOW = 0, SYS_EAN_HIGH = 1, SYS_SERIAL_NO = 2, SYS_SD_CID = 3,
          SYS_SD_CID_SIZE = 16;
const int USER_PARAM = 4, USER_PARAM_SIZE = 5, USER_PARAM_MAX_SIZE = 20;

int customerdataGetLength(int user_id, int param_id, int &value) : (158);
int customerdataGetValue(int user_id, int param_id, byte data[]) : (159);
int sysGetValue(int type, int &value) : (160);
int sysGetValue(int type, byte data[]) : (161);

// ---- LEDs ------------------------------------------------------------------

const int LED_STATE_ON = 0xFFFFFFFF, LED_STATE_OFF = 0x00000000, LED0 = 0, LED1 = 1, LED2 = 2,
          LED3 = 3, LED4 = 4, LED5 = 5, LED6 = 6, LED7 = 7, LED8 = 8, LED9 = 9, LED10 = 10,
          LED11 = 11;

// An opened LED; closed (built-in 163) when the variable goes out of scope.
typedef struct {
    int __internal valid = 0;
    int __internal type;
    int __internal prev;
    int __internal next;
    int __internal led_index = 0;
} LedHandle : (163);

int ledOpen(LedHandle led, int ledNo) : (162);
void ledClose(LedHandle led) : (163);
int ledSet(const LedHandle led, int state) : (164);

// ---- I/O modules -----------------------------------------------------------

const int zmIO_PIN_TYPE_DIGITAL = 1, zmIO_PIN_TYPE_ANALOG = 2, zmIO_PIN_TYPE_RELAY = 3,
          zmIO_PIN_DIRECTION_IN = 4, zmIO_PIN_DIRECTION_OUT = 8;
const int zmIO_MODULE_TYPE_DIGITAL = 1, zmIO_MODULE_TYPE_ANALOG = 2, zmIO_MODULE_TYPE_RELAY = 3,
          zmIO_MODULE_TYPE_INTERNAL = 4;
const int zmIO_INFO_GET_MODULE_TYPE = 1, zmIO_INFO_GET_MODULE_NUMBER = 14,
          zmIO_INFO_GET_SERIAL_NUMBER = 15, zmIO_INFO_GET_FW_VERSION = 16,
          zmIO_INFO_GET_DIRECTION = 2, zmIO_INFO_GET_PIN_TYPE = 4,
          zmIO_INFO_GET_NUMBER_OF_BITS = 5, zmIO_INFO_GET_RANGE_MIN = 6,
          zmIO_INFO_GET_RANGE_MAX = 7, zmIO_INFO_GET_DI_LOW_HIGH_FILTER = 8,
          zmIO_INFO_SET_DI_LOW_HIGH_FILTER = 8, zmIO_INFO_GET_DI_HIGH_LOW_FILTER = 9,
          zmIO_INFO_SET_DI_HIGH_LOW_FILTER = 9, zmIO_INFO_GET_AI_LP_FILTER_ORDER = 10,
          zmIO_INFO_SET_AI_LP_FILTER_ORDER = 10, zmIO_INFO_GET_AI_HYSTERESIS = 11,
          zmIO_INFO_SET_AI_HYSTERESIS = 11;
const int zmIO_EVENT_CONFIG_CHANGED = 2, zmIO_EVENT_VALUE_CHANGED = 3, zmIO_EVENT_VALUE_ABOVE = 4,
          zmIO_EVENT_VALUE_BELOW = 5, zmIO_EVENT_RISING_EDGE = 6, zmIO_EVENT_FALLING_EDGE = 7;

// Pin images of one module, as zmIoGetModulePins and zmIoSetModulePins
// exchange them.
typedef struct {
    int type;
    byte DO_0_7;
    byte DO_8_15;
    byte DI_0_7;
    byte DI_8_15;
} zmIoModuleDigital;

typedef struct {
    int type;
    byte RO_0_7;
    byte DI_0_7;
} zmIoModuleRelay;

typedef struct {
    int type;
    float AO1;
    float AO2;
    float AO3;
    float AO4;
    float AI1;
    float AI2;
    float AI3;
    float AI4;
} zmIoModuleAnalog;

int zmIoGetNumberOfPins(int &pinCount) : (188);
int zmIoPinGetInfo(int pin, int item, int &value) : (189);
int zmIoPinGetInfo(int pin, int item, float &value) : (191);
int zmIoPinSetInfo(int pin, int item, int value) : (190);
int zmIoPinSetInfo(int pin, int item, float value) : (192);
int zmIoPinSetDigital(int pin, int value) : (193);
int zmIoPinGetDigital(int pin, int &value) : (194);
int zmIoPinGetOutputDigital(int pin, int &value) : (200);
int zmIoPinSetAnalog(int pin, float value) : (195);
int zmIoPinGetAnalog(int pin, float &value) : (196);
int zmIoPinGetOutputAnalog(int pin, float &value) : (201);
int zmIoPinSetRelay(int pin, int value) : (197);
int zmIoPinGetOutputRelay(int pin, int &value) : (199);
int zmIoConfirmConfig(void) : (198);
int zmIoGetModulePins(int module, zmIoModuleDigital buffer, int buflen) : (202);
int zmIoGetModulePins(int module, zmIoModuleAnalog buffer, int buflen) : (202);
int zmIoGetModulePins(int module, zmIoModuleRelay buffer, int buflen) : (202);
int zmIoSetModulePins(int module, zmIoModuleDigital buffer, int buflen) : (203);
int zmIoSetModulePins(int module, zmIoModuleAnalog buffer, int buflen) : (205);
int zmIoSetModulePins(int module, zmIoModuleRelay buffer, int buflen) : (204);

// ---- Hook arguments --------------------------------------------------------

// Keeps every variable of the section below off data address 0.
int a_dummy_variable_in_order_to_have_an_offset;

// The device writes the data of the event being handled into these variables
// before it runs a hook body; the hooks' `this` names one of them.
variables {
    // One guard byte per static declaration of the script.
    int __internal static_initialized[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int __internal this_value_i;
    float __internal this_value_f;

    typedef struct {
        int id;
        int result;
        byte data[0];
    } CanTpMessage;
    CanTpMessage __internal this_can_tp_message;

    typedef struct {
        int current_thread;
        int error;
        int line;
        int pc;
        int cycle;
        int locals;
        int stack[0];
        int globals[0];
        int stack_base;
    } ExceptionData;
    ExceptionData __internal this_exception_data;

    typedef struct {
        int channel;
        int type;
        int param;
        int statement_idx;
        int action_idx;
    } __internal ActionInfoData;
    __internal ActionInfoData __internal this_action_info;

    typedef struct {
        int pin;
        int event;
        float value;
    } IoEvent;
    IoEvent __internal this_io_event_info;

    typedef struct {
        int type;
        int trigNo;
        int preTrigger;
        int postTrigger;
        int time;
    } __internal TriggerInfoData;
    __internal TriggerInfoData __internal this_trigger_info;

    CanMessage __internal this_message;
    CanMessageFd __internal this_message_fd;
}
