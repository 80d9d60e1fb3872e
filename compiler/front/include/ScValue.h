// The value record that every grammar symbol carries on the parser stack
// (the grammar's YYSTYPE). One record serves every symbol; which fields mean
// something depends on the symbol:
//
//   tokens          text (T_IDENT, T_STRING_CONST, T_CHAR_CONST) and constant
//                   (T_INT_CONST, T_DOUBLE_CONST, T_CHAR_CONST)
//   number, const_* constant: the value of a constant expression
//   type, datatype  typeDesc: the type descriptor of a declaration
//   expressions     expr: the expression descriptor
//   anything small  i, pos: optional hook parts, operator characters, code
//                   positions that mid-rule actions keep for later patching
//
// constant, typeDesc and expr share their place: a symbol has only one of
// them, and an action that makes one (an expression from a literal, a type
// from a name) writes it whole.
//
// A rule without an action takes the value of its first symbol. The record is
// copied on every shift and reduction, so it is a small plain record: its text
// is a view of characters kept by the parser's text store (or of a literal),
// never of a lexer buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class SymtabEntry;
class SymtabEntryStruct;

// An external storage handler with its physical/raw flag, or a signal
// descriptor word once the storage operations have replaced it.
using ScStorageTag = uintptr_t;

// The text of a token or symbol: characters that stay put until the parse
// ends (in a ScTextStore, or a literal), followed by a NUL. Copying one copies
// a pointer and a length.
class ScText {
  public:
    constexpr ScText() = default;
    // A string literal, or an array that outlives every copy of the text.
    template <size_t N> constexpr ScText(const char (&text)[N]) : data_(text), size_(N - 1) {}
    // Characters at data, NUL-terminated at data[size], that outlive every copy.
    static constexpr ScText kept(const char* data, size_t size) { return ScText(data, size); }

    const char* c_str() const { return data_; }
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](size_t i) const { return data_[i]; }
    std::string_view view() const { return {data_, size_}; }
    operator std::string_view() const { return view(); }
    // A copy, for the actions that take their names as strings.
    operator std::string() const { return std::string(data_, size_); }
    std::string str() const { return std::string(data_, size_); }

    friend bool operator==(ScText a, std::string_view b) { return a.view() == b; }

  private:
    constexpr ScText(const char* data, size_t size) : data_(data), size_(size) {}
    const char* data_ = "";
    size_t size_ = 0;
};

// Keeps the texts of tokens for one parse, in blocks that never move.
class ScTextStore {
  public:
    ScText keep(std::string_view text) {
        if (text.empty())
            return ScText();
        size_t need = text.size() + 1;
        if (need > left_)
            addBlock(need);
        char* at = next_;
        copyText(at, text.data(), text.size());
        at[text.size()] = '\0';
        next_ += need;
        left_ -= need;
        return ScText::kept(at, text.size());
    }
    // True when a text of that size goes into the current block.
    bool fits(size_t size) const { return size < left_; }
    // Starts a block with room for a text of that size.
    void makeRoom(size_t size) { addBlock(size + 1); }
    // keep for a text that is not empty and fits: no call.
    ScText keepFitting(std::string_view text) {
        char* at = next_;
        copyTextInline(at, text.data(), text.size());
        at[text.size()] = '\0';
        next_ += text.size() + 1;
        left_ -= text.size() + 1;
        return ScText::kept(at, text.size());
    }
    // Forgets every text kept: no copy of one may be used afterwards.
    void clear() {
        blocks_.clear();
        next_ = nullptr;
        left_ = 0;
    }

  private:
    // Starts a block with room for at least need bytes; out of line, so that
    // the keeping of a text stays a few instructions.
    [[gnu::noinline]] void addBlock(size_t need) {
        size_t size = need > kBlockSize ? need : kBlockSize;
        blocks_.push_back(std::unique_ptr<char[]>(new char[size]));
        next_ = blocks_.back().get();
        left_ = size;
    }

    // Most texts are names of a few bytes: those are copied in two
    // overlapping moves of fixed size instead of a call.
    static void copyText(char* to, const char* from, size_t size) {
        if (size > 16)
            std::memcpy(to, from, size);
        else
            copyShortText(to, from, size);
    }
    // The same without any call: longer texts in moves of 8 bytes.
    static void copyTextInline(char* to, const char* from, size_t size) {
        if (size > 16) {
            size_t done = 0;
            for (; done + 8 < size; done += 8)
                std::memcpy(to + done, from + done, 8);
            std::memcpy(to + size - 8, from + size - 8, 8);
        } else {
            copyShortText(to, from, size);
        }
    }
    static void copyShortText(char* to, const char* from, size_t size) {
        if (size >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + size - 8, from + size - 8, 8);
        } else if (size >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + size - 4, from + size - 4, 4);
        } else if (size > 0) {
            to[0] = from[0];
            to[size / 2] = from[size / 2];
            to[size - 1] = from[size - 1];
        }
    }

    static constexpr size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    size_t left_ = 0;
};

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

// What a run-time expression left on the evaluation stack. Kept small: the
// parser copies it with every symbol.
struct ScExprDesc {
    SymtabEntry* var = nullptr; // the variable, constant or member named; none when computed
    SymtabEntryStruct* structType = nullptr; // structs and arrays of structs
    ScStorageTag tag = 0;
    int endPosition = 0;    // code position after the code producing the value
    int address = 0;        // data or frame offset, member offsets included
    int storageMark = 0;    // storage offset saved when the statement started
    int8_t type = 0;        // 9 array, 7 string, 8 struct, else the scalar's type
    int8_t elementType = 0; // arrays: the element type (char for strings)
    bool local : 1 = false;
    bool loaded : 1 = false;         // the value, not only the address, is on the stack
    bool addressOnStack : 1 = false; // the address was computed at run time
    bool reference : 1 = false;
    bool isConst : 1 = false;
};

struct ScValue {
    ScText text;
    // A symbol carries one of these, never two at once; the parser copies
    // the record on every step, so they share their place.
    union {
        ScConstValue constant;
        ScTypeDesc typeDesc;
        ScExprDesc expr;
    };
    int i = 0;
    int pos = 0;

    // A token carries a constant, so its expr and typeDesc mean nothing: the
    // rules that make an expression or a type from a token write it whole.
    // (A computed value carries the storage mark of the record it replaces
    // along, but only a mark that a statement set itself is ever used.)
    ScValue() : expr() {}
};
static_assert(sizeof(ScValue) <= 64, "the parser copies the record on every step");
