#include "QLexer.h"

#include <QColor>
#include <QFont>
#include <QSet>
#include <Qsci/qsciscintilla.h>

namespace zide {

namespace {

// clang-format off
const char* const kWords[] = {
    // language
    "float", "int", "char", "byte", "string", "void", "typedef", "struct", "for", "while", "do",
    "if", "else", "return", "break", "switch", "case", "default", "continue", "const",
    "variables", "on", "signal", "start", "startup", "stop", "input", "output", "extern",
    "envvar", "static", "sizeof", "Timer", "key", "CanMessage", "CanMessageFd", "CanTpMessage",
    "stopped", "action", "exception", "prefilter", "postfilter", "IoEvent", "enum", "long",
    "short", "signed", "unsigned", "union", "volatile", "bool", "true", "false", "this",
    // built-in functions
    "abs", "acos", "asin", "atan", "atof", "atoi", "canBusOff", "canBusOn",
    "canGetBusOutputControl", "canGetBusParams", "canGetBusParamsFd", "canGetBusStatus",
    "canGetCommunicationMode", "canGetTimestamp", "canReceive", "canSetBitrate",
    "canSetBitrateFd", "canSetBusOutputControl", "canSetBusParams", "canSetBusParamsFd",
    "canSetCommunicationMode", "canTpAbort", "canTpClose", "canTpGetAttr", "canTpOpen",
    "canTpSetAttr", "canTpSetHandler", "canTpTransmit", "canWrite", "ceil", "cos",
    "cryptoDecipher", "cryptoEncipher", "cryptoHash", "cryptoRandom", "customerdataGetLength",
    "customerdataGetValue", "envvarGetValue", "envvarSetValue", "exp", "fileClose", "fileDelete",
    "fileGets", "fileOpen", "filePuts", "fileReadBlock", "fileSeek", "fileWriteBlock",
    "filterDropMessage", "floor", "itoa", "ledClose", "ledOpen", "ledSet", "log",
    "loggerSetPretrigger", "loggerStart", "loggerStatus", "loggerStop", "printf", "random",
    "randomize", "round", "scriptException", "scriptLoad", "scriptStart", "scriptStop",
    "scriptUnload", "sin", "sleep", "sprintf", "sqrt", "strcat", "strcmp", "strcpy", "strlen",
    "sysGetValue", "tan", "timeGetDate", "timeGetLocal", "timerCancel", "timerIsPending",
    "timerSetHandler", "timerStart",
    // constants
    "FOREVER", "Q_VERSION", "SEEK_CUR", "SEEK_SET", "SEEK_END", "OPEN_READ", "OPEN_WRITE",
    "canBITRATE_1M", "canBITRATE_500K", "canBITRATE_250K", "canBITRATE_125K", "canDRIVER_NORMAL",
    "canDRIVER_SILENT", "canMSG_EXT", "canMSG_STD", "canMSG_RTR", "canMSG_ERROR_FRAME",
};

const char* const kDirectives[] = {"if", "ifdef", "endif", "else", "using", "include",
                                   "define", "undef", "pragma"};
// clang-format on

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isSymbol(char c) {
    switch (c) {
    case '[':
    case ']':
    case '{':
    case '}':
    case '(':
    case ')':
    case '<':
    case '>':
    case '-':
    case ':':
    case '?':
    case '~':
    case '=':
    case '+':
    case '!':
    case '^':
    case ';':
    case ',':
        return true;
    default:
        return false;
    }
}

} // namespace

TQLexer::TQLexer(QObject* parent) : QsciLexerCustom(parent) {}

const QStringList& TQLexer::Keywords() {
    static const QStringList list = [] {
        QStringList l;
        for (const char* w : kWords)
            l << w;
        l.sort(Qt::CaseSensitive);
        return l;
    }();
    return list;
}

QString TQLexer::description(int style) const {
    static const char* names[StyleCount] = {
        "Default",    "Comment",      "Number",           "String", "Escape",
        "Bad string", "Preprocessor", "Bad preprocessor", "Symbol", "Keyword"};
    return style >= 0 && style < StyleCount ? names[style] : QString();
}

QColor TQLexer::defaultColor(int style) const {
    switch (style) {
    case Comment:
        return QColor(0, 128, 0);
    case Number:
    case Symbol:
        return QColor(0, 0, 255);
    case String:
    case BadString:
    case BadPreprocessor:
        return QColor(255, 0, 0);
    case Escape:
    case Keyword:
        return QColor(0, 0, 128);
    case Preprocessor:
        return QColor(0, 128, 128);
    default:
        return QColor(0, 0, 0);
    }
}

QFont TQLexer::defaultFont(int style) const {
    QFont f("Courier New", 10);
    f.setStyleHint(QFont::Monospace);
    if (style == Keyword)
        f.setBold(true);
    return f;
}

const char* TQLexer::wordCharacters() const {
    return "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
}

void TQLexer::styleText(int, int) {
    QsciScintilla* ed = editor();
    if (!ed)
        return;
    // Scripts are small: the whole text is styled again, so that a block
    // comment opened anywhere is always seen.
    const QByteArray text = ed->text().toUtf8();
    static const QSet<QByteArray> words = [] {
        QSet<QByteArray> s;
        for (const char* w : kWords)
            s.insert(w);
        return s;
    }();
    static const QSet<QByteArray> directives = [] {
        QSet<QByteArray> s;
        for (const char* w : kDirectives)
            s.insert(w);
        return s;
    }();

    startStyling(0);
    const int n = text.size();
    int i = 0;
    int line = 0;
    int level = QsciScintilla::SC_FOLDLEVELBASE;
    int lineLevel = level;
    bool lineHasText = false;
    bool headerLine = false;
    auto endLine = [&]() {
        int flags = lineLevel;
        if (headerLine)
            flags |= QsciScintilla::SC_FOLDLEVELHEADERFLAG;
        ed->SendScintilla(QsciScintilla::SCI_SETFOLDLEVEL, line, flags);
        ++line;
        lineLevel = level;
        lineHasText = false;
        headerLine = false;
    };
    auto put = [&](int length, int style) { setStyling(length, style); };

    while (i < n) {
        char c = text[i];
        if (c == '\n') {
            put(1, Default);
            ++i;
            endLine();
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            int j = i;
            while (j < n && text[j] != '\n')
                ++j;
            put(j - i, Comment);
            i = j;
            lineHasText = true;
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            int j = i + 2;
            while (j < n && !(text[j] == '*' && j + 1 < n && text[j + 1] == '/')) {
                if (text[j] == '\n') {
                    put(j + 1 - i, Comment);
                    i = j + 1;
                    endLine();
                }
                ++j;
            }
            j = j < n ? j + 2 : n;
            put(j - i, Comment);
            i = j;
            lineHasText = true;
            continue;
        }
        if (c == '#') {
            int j = i + 1;
            while (j < n && (text[j] == ' ' || text[j] == '\t'))
                ++j;
            int w = j;
            while (w < n && isWordChar(text[w]))
                ++w;
            QByteArray word = text.mid(j, w - j);
            bool good = !lineHasText && directives.contains(word);
            int e = w;
            while (e < n && text[e] != '\n')
                ++e;
            if (good) {
                put(w - i, Preprocessor);
                i = w;
                if (word == "if" || word == "ifdef") {
                    headerLine = true;
                    ++level;
                } else if (word == "endif" && level > QsciScintilla::SC_FOLDLEVELBASE) {
                    --level;
                }
            } else {
                put(e - i, BadPreprocessor);
                i = e;
            }
            lineHasText = true;
            continue;
        }
        if (c == '"' || c == '\'') {
            int j = i + 1;
            bool closed = false;
            put(1, String);
            int run = j;
            while (j < n && text[j] != '\n') {
                if (text[j] == '\\' && j + 1 < n && text[j + 1] != '\n') {
                    if (j > run)
                        put(j - run, String);
                    put(2, Escape);
                    j += 2;
                    run = j;
                    continue;
                }
                if (text[j] == c) {
                    closed = true;
                    ++j;
                    break;
                }
                ++j;
            }
            if (j > run)
                put(j - run, closed ? String : BadString);
            i = j;
            lineHasText = true;
            continue;
        }
        if (c >= '0' && c <= '9') {
            int j = i + 1;
            while (j < n && (isWordChar(text[j]) || text[j] == '.' ||
                             ((text[j] == '+' || text[j] == '-') &&
                              (text[j - 1] == 'e' || text[j - 1] == 'E'))))
                ++j;
            put(j - i, Number);
            i = j;
            lineHasText = true;
            continue;
        }
        if (isWordChar(c)) {
            int j = i;
            while (j < n && isWordChar(text[j]))
                ++j;
            put(j - i, words.contains(text.mid(i, j - i)) ? Keyword : Default);
            i = j;
            lineHasText = true;
            continue;
        }
        if (isSymbol(c)) {
            if (c == '{') {
                headerLine = true;
                ++level;
            } else if (c == '}' && level > QsciScintilla::SC_FOLDLEVELBASE) {
                --level;
            }
            put(1, Symbol);
            ++i;
            lineHasText = true;
            continue;
        }
        put(1, Default);
        if (c != ' ' && c != '\t' && c != '\r')
            lineHasText = true;
        ++i;
    }
    endLine();
}

} // namespace zide
