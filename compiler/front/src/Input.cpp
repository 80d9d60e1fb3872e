#include "Input.h"

#include <cstring>

#include "zplat/files.h"

// ---- Input: the base behaviour of a source without name or include stack.

Input::~Input() = default;

int Input::open() {
    return 0;
}

int Input::close() {
    return 0;
}

void Input::setName(const char*) {}

const char* Input::getName() const {
    return nullptr;
}

int Input::pushInclude(int) {
    return -1;
}

int Input::popInclude() {
    return -1;
}

// ---- InputFile

InputFile::InputFile(const char* name) {
    setName(name);
}

InputFile::~InputFile() {
    close();
}

void InputFile::clearPushBack() {
    pushBackTop_ = -1;
    limit_ = end_;
}

void InputFile::enterWindow(Level& level, size_t position) {
    auto* base = reinterpret_cast<const unsigned char*>(level.data.data());
    pos_ = base + position;
    end_ = base + level.data.size();
    limit_ = pushBackTop_ >= 0 ? pos_ : end_;
}

size_t InputFile::windowOffset() const {
    const Level& current = levels_[level_];
    if (!current.isOpen || !pos_)
        return 0;
    return static_cast<size_t>(pos_ - reinterpret_cast<const unsigned char*>(current.data.data()));
}

int InputFile::getChar() {
    if (pushBackTop_ >= 0) {
        int c = pushBack_[pushBackTop_--];
        if (pushBackTop_ < 0)
            limit_ = end_;
        return c;
    }
    if (pos_ < end_)
        return *pos_++;
    return kEnd;
}

void InputFile::ungetChar(int c) {
    // With nothing pushed back, giving back the byte just read is a step back.
    if (pushBackTop_ < 0 && c != kEnd && pos_ && levels_[level_].isOpen &&
        pos_ > reinterpret_cast<const unsigned char*>(levels_[level_].data.data()) &&
        pos_[-1] == c) {
        --pos_;
        return;
    }
    if (pushBackTop_ + 1 >= kPushBack)
        return; // full: the character is dropped
    pushBack_[++pushBackTop_] = c;
    limit_ = pos_; // the fast path must see the push-back first
}

namespace {

// A CR before an LF goes (as a text-mode read drops it); any other CR stays.
// Most scripts have none, so the search for the first one is all it costs.
void dropCarriageReturns(std::string& data) {
    char* begin = data.data();
    char* end = begin + data.size();
    char* r = static_cast<char*>(std::memchr(begin, '\r', data.size()));
    if (!r)
        return;
    char* w = r;
    while (r < end) {
        char* cr = static_cast<char*>(std::memchr(r, '\r', static_cast<size_t>(end - r)));
        char* stop = cr ? cr : end;
        if (w != r)
            std::memmove(w, r, static_cast<size_t>(stop - r));
        w += stop - r;
        if (!cr)
            break;
        if (!(cr + 1 < end && cr[1] == '\n'))
            *w++ = '\r';
        r = cr + 1;
    }
    data.resize(static_cast<size_t>(w - begin));
}

} // namespace

int InputFile::open() {
    Level& current = levels_[level_];
    closeLevel(current);
    pushBackTop_ = -1;
    if (!current.hasName || !zplat::readFile(current.name, current.data, false)) {
        current.data.clear();
        pos_ = limit_ = end_ = nullptr;
        return -1;
    }
    dropCarriageReturns(current.data);
    current.isOpen = true;
    enterWindow(current, 0);
    return 0;
}

void InputFile::closeLevel(Level& level) {
    level.isOpen = false;
    std::string().swap(level.data);
    level.position = 0;
}

int InputFile::close() {
    for (int i = kLevels - 1; i > 0; --i) {
        closeLevel(levels_[i]);
        levels_[i].name.clear();
        levels_[i].hasName = false;
        levels_[i].savedLine = 0;
    }
    closeLevel(levels_[0]);
    level_ = 0;
    pushBackTop_ = -1;
    pos_ = limit_ = end_ = nullptr;
    return 0;
}

void InputFile::setName(const char* name) {
    Level& current = levels_[level_];
    current.name.clear();
    current.hasName = name != nullptr;
    if (name)
        current.name = name;
}

const char* InputFile::getName() const {
    const Level& current = levels_[level_];
    return current.hasName ? current.name.c_str() : nullptr;
}

int InputFile::pushInclude(int savedLine) {
    if (level_ >= kLevels - 1)
        return -1;
    Level& includer = levels_[level_];
    includer.savedLine = savedLine;
    includer.position = windowOffset();
    ++level_;
    Level& next = levels_[level_];
    closeLevel(next);
    next.name.clear();
    next.hasName = false;
    pushBackTop_ = -1;
    pos_ = limit_ = end_ = nullptr;
    return 0;
}

int InputFile::popInclude() {
    if (level_ == 0)
        return -1;
    Level& current = levels_[level_];
    closeLevel(current);
    current.name.clear();
    current.hasName = false;
    --level_;
    Level& includer = levels_[level_];
    pushBackTop_ = -1;
    if (includer.isOpen) {
        enterWindow(includer, includer.position);
    } else {
        pos_ = limit_ = end_ = nullptr;
    }
    return includer.savedLine;
}

// ---- InputString

void InputString::setText(const char* text) {
    hasText_ = text != nullptr;
    if (text) {
        text_.assign(text, std::strlen(text));
    } else {
        text_.clear();
    }
    if (hasText_) {
        pos_ = reinterpret_cast<const unsigned char*>(text_.data());
        limit_ = pos_ + text_.size();
    } else {
        pos_ = limit_ = nullptr;
    }
}

int InputString::getChar() {
    if (pos_ && pos_ < limit_)
        return *pos_++;
    return kEnd;
}

void InputString::ungetChar(int c) {
    if (c == kEnd || !pos_)
        return;
    if (pos_ > reinterpret_cast<const unsigned char*>(text_.data()))
        --pos_;
}
