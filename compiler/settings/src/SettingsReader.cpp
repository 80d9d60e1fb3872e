#include "SettingsReader.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "SettingsList.h"
#include "SettingsText.h"

namespace settings_detail {

namespace {

constexpr int kEnd = -1;

bool isBooleanTrue(const std::string& word) {
    return word == "true" || word == "ok" || word == "on" || word == "yes";
}

bool isBooleanFalse(const std::string& word) {
    return word == "false" || word == "no" || word == "nack" || word == "off";
}

// Reads one character at a time; ch_ is the character last read, the one the
// readers look at.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    void run(SettingsList& topLevel);

  private:
    int get() {
        ch_ = pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_++]) : kEnd;
        return ch_;
    }
    void skipBlanks() {
        while (isBlank(ch_))
            get();
    }
    // Reads up to and including the next line feed, starting at the current character.
    void skipLine() {
        while (ch_ != '\n' && ch_ != kEnd)
            get();
    }
    // Reads up to the closing character, keeping the first kNameLimit
    // characters; false when the text ends first.
    bool readName(int close, std::string& name);

    void statement(SettingsList* section);
    // The value after "=": the reader is chosen by the first character.
    void readValue(SettingsValue& value);
    void readNumber(SettingsValue& value);
    void readNumbers(SettingsValue& value);
    void readWord(std::string& word);
    void readWords(SettingsValue& value);
    void readQuoted(SettingsValue& value);
    void readList(SettingsValue& value);
    // Between items of a parenthesised list; true when the list closes.
    bool afterItem() {
        skipBlanks();
        if (ch_ == '\n')
            get();
        return ch_ == ')';
    }

    std::string_view text_;
    size_t pos_ = 0;
    int ch_ = kEnd;
};

void Reader::run(SettingsList& topLevel) {
    SettingsList* section = nullptr;
    get();
    while (ch_ != kEnd) {
        skipBlanks();
        if (ch_ == '#' || ch_ == ';') {
            skipLine();
        } else if (ch_ == '[') {
            std::string name;
            if (readName(']', name)) {
                // Sections of one name are not merged: each header starts a new one.
                section = topLevel.addList(name.c_str());
                skipLine();
            }
        } else {
            statement(section);
        }
        get();
    }
}

bool Reader::readName(int close, std::string& name) {
    name.clear();
    for (;;) {
        get();
        if (ch_ == kEnd)
            return false;
        if (ch_ == close)
            return true;
        if (name.size() < kNameLimit)
            name += static_cast<char>(ch_);
    }
}

void Reader::statement(SettingsList* section) {
    std::string key;
    while (isKeyChar(ch_)) {
        if (key.size() < kNameLimit)
            key += static_cast<char>(ch_);
        get();
    }
    skipBlanks();
    // Without "=" the character reached is dropped with the statement.
    if (ch_ != '=')
        return;
    get();
    if (!section) {
        skipLine();
        return;
    }
    SettingsValue* value = section->find(key.c_str());
    if (!value)
        value = section->append(SettingsValue(), key.c_str());
    skipBlanks();
    if (value) {
        readValue(*value);
    }
    skipLine();
}

void Reader::readValue(SettingsValue& value) {
    if (isDigit(ch_) || ch_ == '-') {
        readNumbers(value);
    } else if (ch_ == '(') {
        readList(value);
    } else if (ch_ == '"') {
        readQuoted(value);
    } else {
        readWords(value);
    }
}

void Reader::readNumber(SettingsValue& value) {
    std::string text;
    while (isNumberChar(ch_)) {
        if (text.size() < kNumberLimit)
            text += static_cast<char>(ch_);
        get();
    }
    if (text.find_first_of(".eE") != std::string::npos) {
        value.setReal(parseLeadingReal(text));
    } else {
        value.setInteger(parseLeadingInteger(text));
    }
}

void Reader::readNumbers(SettingsValue& value) {
    SettingsValue first;
    readNumber(first);
    skipBlanks();
    if (ch_ != ',') {
        value = std::move(first);
        return;
    }
    auto list = std::make_unique<SettingsList>();
    list->append(std::move(first), nullptr);
    while (ch_ == ',') {
        get();
        skipBlanks();
        SettingsValue item;
        readNumber(item);
        list->append(std::move(item), nullptr);
        skipBlanks();
    }
    value.setList(std::move(list));
}

void Reader::readWord(std::string& word) {
    word.clear();
    while (isWordChar(ch_)) {
        if (word.size() < kTextLimit)
            word += static_cast<char>(ch_);
        get();
    }
}

void Reader::readWords(SettingsValue& value) {
    std::string word;
    readWord(word);
    if (ch_ != ',') {
        if (isBooleanTrue(word)) {
            value.setBoolean(true);
        } else if (isBooleanFalse(word)) {
            value.setBoolean(false);
        } else {
            value.setText(word.c_str());
        }
        return;
    }
    // The items of a comma list stay texts, boolean words included.
    auto list = std::make_unique<SettingsList>();
    list->append(SettingsValue(word.c_str()), nullptr);
    while (ch_ == ',') {
        get();
        readWord(word);
        list->append(SettingsValue(word.c_str()), nullptr);
    }
    value.setList(std::move(list));
}

void Reader::readQuoted(SettingsValue& value) {
    std::string text;
    get();
    while (ch_ != '"' && ch_ != '\n' && ch_ != kEnd) {
        int byte = ch_;
        if (ch_ == '=') {
            // "=" and the two characters after it, whatever they are, give one
            // byte from the hexadecimal digits among them.
            byte = 0;
            for (int i = 0; i < 2; ++i) {
                if (get() == kEnd)
                    break;
                int digit = hexValue(ch_);
                if (digit >= 0)
                    byte = byte * 16 + digit;
            }
        }
        if (text.size() < kTextLimit)
            text += static_cast<char>(byte);
        get();
    }
    if (ch_ == '"')
        get();
    // Texts end at a NUL byte, so an escape that gives 0 ends the text there.
    value.setText(text.c_str());
}

void Reader::readList(SettingsValue& value) {
    // Nested lists are kept on an explicit stack: nesting depth is bounded by
    // the input only, never by the call stack.
    auto root = std::make_unique<SettingsList>();
    std::vector<SettingsList*> open{root.get()};
    get();
    bool closing = ch_ == ')';
    std::string name;
    while (!open.empty()) {
        if (!closing) {
            if (ch_ == kEnd) {
                closing = true;
                continue;
            }
            skipBlanks();
            name.clear();
            if (ch_ == '{') {
                if (readName('}', name))
                    get();
            }
            const char* itemName = name.empty() ? nullptr : name.c_str();
            SettingsList* list = open.back();
            if (ch_ == '(') {
                SettingsValue* nested =
                    list->append(SettingsValue(std::make_unique<SettingsList>()), itemName);
                if (nested)
                    open.push_back(nested->asList());
                get();
                closing = ch_ == ')';
                continue;
            }
            SettingsValue item;
            bool read = true;
            if (isDigit(ch_) || ch_ == '-' || ch_ == '.') {
                readNumbers(item);
            } else if (ch_ == '"') {
                readQuoted(item);
            } else if (isLetter(ch_) || isWordSpecial(ch_)) {
                readWords(item);
            } else {
                // A character that begins no item: the name before it is
                // dropped, and the character is passed over so the reader
                // always moves on.
                read = false;
                if (ch_ != ')' && ch_ != '{' && ch_ != '\n' && ch_ != kEnd && !isBlank(ch_)) {
                    get();
                }
            }
            if (read)
                list->append(std::move(item), itemName);
            closing = afterItem();
            continue;
        }
        if (ch_ == ')')
            get();
        open.pop_back();
        closing = !open.empty() && afterItem();
    }
    value.setList(std::move(root));
}

} // namespace

void readSettings(std::string_view text, SettingsList& topLevel) {
    Reader(text).run(topLevel);
}

} // namespace settings_detail
