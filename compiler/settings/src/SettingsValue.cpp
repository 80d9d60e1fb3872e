#include "SettingsValue.h"

#include <cstdio>
#include <vector>

#include "SettingsList.h"
#include "SettingsText.h"

using namespace settings_detail;

namespace {

// Process-wide conversion buffers: a converted integer or real stays valid
// until the next conversion of the same kind.
char gIntegerBuffer[kConversionBufferSize];
char gRealBuffer[kConversionBufferSize];

const char* intoBuffer(char* buffer, const std::string& text) {
    size_t n = text.size() < kConversionBufferSize - 1 ? text.size() : kConversionBufferSize - 1;
    text.copy(buffer, n);
    buffer[n] = '\0';
    return buffer;
}

constexpr int kWrapColumn = 100;

// The written form of a value that is not a list; returns the characters written.
int writeScalar(const SettingsValue& value, std::string& out) {
    const size_t before = out.size();
    switch (value.kind()) {
    case SettingsValue::kText: {
        static const char kHex[] = "0123456789abcdef";
        out += '"';
        const char* text = value.asText();
        for (const char* p = text ? text : ""; *p; ++p) {
            auto byte = static_cast<unsigned char>(*p);
            if (byte < 0x20 || byte > 0x7E || byte == '"' || byte == '=') {
                out += '=';
                out += kHex[byte >> 4];
                out += kHex[byte & 15];
            } else {
                out += static_cast<char>(byte);
            }
        }
        out += '"';
        break;
    }
    case SettingsValue::kInteger:
        appendInteger(out, value.asInteger());
        break;
    case SettingsValue::kBoolean:
        out += value.asBoolean() ? "true" : "false";
        break;
    case SettingsValue::kReal:
        appendRealExact(out, value.asReal());
        break;
    case SettingsValue::kNone:
    case SettingsValue::kList:
        break;
    }
    return static_cast<int>(out.size() - before);
}

void printScalar(const SettingsValue& value, std::string& out) {
    switch (value.kind()) {
    case SettingsValue::kText: {
        const char* text = value.asText();
        out += '"';
        out += text ? text : "";
        out += '"';
        break;
    }
    case SettingsValue::kInteger:
        appendInteger(out, value.asInteger());
        break;
    case SettingsValue::kBoolean:
        out += value.asBoolean() ? "true" : "false";
        break;
    case SettingsValue::kReal:
        appendRealFixed(out, value.asReal());
        break;
    case SettingsValue::kNone:
    case SettingsValue::kList:
        break;
    }
}

} // namespace

void writeBlanks(std::string& out, int count) {
    if (count > 0)
        out.append(static_cast<size_t>(count), ' ');
}

SettingsValue::SettingsValue() = default;
SettingsValue::SettingsValue(const char* text) {
    setText(text);
}
SettingsValue::SettingsValue(int32_t value) {
    setInteger(value);
}
SettingsValue::SettingsValue(bool value) {
    setBoolean(value);
}
SettingsValue::SettingsValue(double value) {
    setReal(value);
}
SettingsValue::SettingsValue(std::unique_ptr<SettingsList> list) {
    setList(std::move(list));
}
SettingsValue::~SettingsValue() = default;

SettingsValue::SettingsValue(SettingsValue&& other) noexcept {
    *this = std::move(other);
}

SettingsValue& SettingsValue::operator=(SettingsValue&& other) noexcept {
    if (this != &other) {
        clear();
        kind_ = other.kind_;
        hasText_ = other.hasText_;
        text_ = std::move(other.text_);
        integer_ = other.integer_;
        boolean_ = other.boolean_;
        real_ = other.real_;
        list_ = std::move(other.list_);
        other.clear();
    }
    return *this;
}

void SettingsValue::clear() {
    kind_ = kNone;
    hasText_ = false;
    text_.clear();
    integer_ = 0;
    boolean_ = false;
    real_ = 0.0;
    list_.reset();
}

void SettingsValue::setText(const char* text) {
    // Copy first: the text may belong to this very value.
    std::string copy = text ? text : "";
    clear();
    kind_ = kText;
    hasText_ = text != nullptr;
    text_ = std::move(copy);
}

void SettingsValue::setInteger(int32_t value) {
    clear();
    kind_ = kInteger;
    integer_ = value;
}

void SettingsValue::setBoolean(bool value) {
    clear();
    kind_ = kBoolean;
    boolean_ = value;
}

void SettingsValue::setReal(double value) {
    clear();
    kind_ = kReal;
    real_ = value;
}

void SettingsValue::setList(std::unique_ptr<SettingsList> list) {
    if (!list)
        list = std::make_unique<SettingsList>();
    clear();
    kind_ = kList;
    list_ = std::move(list);
}

SettingsList* SettingsValue::asList() const {
    return kind_ == kList ? list_.get() : nullptr;
}

const char* SettingsValue::asText() const {
    switch (kind_) {
    case kText:
        return hasText_ ? text_.c_str() : nullptr;
    case kInteger: {
        std::string text;
        appendInteger(text, integer_);
        return intoBuffer(gIntegerBuffer, text);
    }
    case kBoolean:
        return boolean_ ? "true" : "false";
    case kReal: {
        std::string text;
        appendRealShort(text, real_);
        return intoBuffer(gRealBuffer, text);
    }
    case kNone:
    case kList:
        break;
    }
    return nullptr;
}

int32_t SettingsValue::asInteger() const {
    switch (kind_) {
    case kText:
        return parseLeadingInteger(skipSpace(text_));
    case kInteger:
        return integer_;
    case kBoolean:
        return boolean_ ? 1 : 0;
    case kReal:
        return realToInteger(real_);
    case kNone:
    case kList:
        break;
    }
    return 0;
}

bool SettingsValue::asBoolean() const {
    switch (kind_) {
    case kText:
        return equalsIgnoringCase(text_.c_str(), "true") ||
               equalsIgnoringCase(text_.c_str(), "yes") ||
               equalsIgnoringCase(text_.c_str(), "on") || equalsIgnoringCase(text_.c_str(), "ok");
    case kInteger:
        return integer_ != 0;
    case kBoolean:
        return boolean_;
    case kReal:
        return real_ != 0.0;
    case kNone:
    case kList:
        break;
    }
    return false;
}

double SettingsValue::asReal() const {
    switch (kind_) {
    case kText:
        return parseLeadingReal(skipSpace(text_));
    case kInteger:
        return integer_;
    case kBoolean:
        return boolean_ ? 1.0 : 0.0;
    case kReal:
        return real_;
    case kNone:
    case kList:
        break;
    }
    return 0.0;
}

int SettingsValue::write(std::string& out, int column) {
    if (kind_ != kList)
        return writeScalar(*this, out);

    // Nested lists are walked with an explicit stack, so that a deeply nested
    // tree (which the reader accepts) cannot exhaust the call stack.
    struct Frame {
        SettingsList* list;
        int start;  // start column c
        int column; // running count r
    };
    std::vector<Frame> frames;
    auto open = [&](SettingsList* list, int start) {
        out += "( ";
        frames.push_back({list, start, start + 2});
        return list->first();
    };
    // After each item: wrap once the running count passes the limit.
    auto separate = [&](Frame& frame) {
        if (frame.column > kWrapColumn) {
            out += '\n';
            writeBlanks(out, frame.start + 2);
            frame.column = frame.start;
        } else {
            out += ' ';
            frame.column += 1;
        }
    };

    SettingsValue* item = open(list_.get(), column);
    for (;;) {
        if (!item) {
            out += ')';
            int count = frames.back().column + 1 - frames.back().start;
            frames.pop_back();
            if (frames.empty())
                return count;
            frames.back().column += count;
            separate(frames.back());
            item = frames.back().list->next();
            continue;
        }
        Frame& frame = frames.back();
        if (const char* name = frame.list->currentName()) {
            const size_t before = out.size();
            out += '{';
            out += name;
            out += '}';
            frame.column += static_cast<int>(out.size() - before);
        }
        if (item->kind_ == kList) {
            item = open(item->list_.get(), frame.start + 2);
            continue;
        }
        frame.column += writeScalar(*item, out);
        separate(frame);
        item = frame.list->next();
    }
}

void SettingsValue::print() {
    std::string out;
    if (kind_ != kList) {
        printScalar(*this, out);
    } else {
        std::vector<SettingsList*> lists{list_.get()};
        SettingsValue* item = list_->first();
        for (;;) {
            if (!item) {
                lists.pop_back();
                if (lists.empty())
                    break;
                out += '\n';
                item = lists.back()->next();
                continue;
            }
            if (const char* name = lists.back()->currentName()) {
                out += name;
                out += '=';
            }
            if (item->kind_ == kList) {
                lists.push_back(item->list_.get());
                item = lists.back()->first();
                continue;
            }
            printScalar(*item, out);
            out += '\n';
            item = lists.back()->next();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}
