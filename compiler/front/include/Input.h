// Character sources of the compiler: the built-in prelude and the command-line
// constants come from memory (InputString), the script and its includes from
// disk (InputFile, which also keeps the include stack).
//
// Every source is read into memory once; the lexer walks that buffer through
// the inline fast path next() and only falls back to the virtual getChar() at
// the end of the buffer or after a push-back.
#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class Input {
  public:
    // End of input. Every byte of a source, 0xFF included, is an ordinary character.
    static constexpr int kEnd = -1;

    Input() = default;
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    virtual ~Input();

    // Next character (0 to 255), or kEnd.
    virtual int getChar() = 0;
    // Gives one character back.
    virtual void ungetChar(int c) = 0;
    // Opens the current source: 0, or negative on failure.
    virtual int open();
    // Closes the source; returns 0.
    virtual int close();
    // Name of the current source (a copy is stored; null clears it).
    virtual void setName(const char* name);
    // Name used in messages, or null when the source has none.
    virtual const char* getName() const;
    // Enters one include level, remembering the includer's line: 0, or -1.
    virtual int pushInclude(int savedLine);
    // Leaves one include level: the includer's remembered line, or -1 at the
    // outermost level.
    virtual int popInclude();

    int next() {
        if (pos_ < limit_)
            return *pos_++;
        return getChar();
    }
    // The next character without taking it: what next() would return.
    int peek() {
        if (pos_ < limit_)
            return *pos_;
        int c = getChar();
        ungetChar(c);
        return c;
    }
    // Takes the characters from here on for which inRun holds, as far as the
    // buffer reaches without a push-back; the run may go on beyond (read on
    // with peek and next).
    template <class Pred> std::string_view takeRun(Pred inRun) {
        const unsigned char* start = pos_;
        while (pos_ < limit_ && inRun(*pos_))
            ++pos_;
        return {reinterpret_cast<const char*>(start), static_cast<size_t>(pos_ - start)};
    }

    // The unread part of the buffer, up to where next() leaves its fast path:
    // the lexer scans whole tokens in it and then moves the read position.
    const unsigned char* cursor() const { return pos_; }
    const unsigned char* limit() const { return limit_; }
    // Moves the read position to p, between cursor() and limit().
    void advanceTo(const unsigned char* p) { pos_ = p; }

  protected:
    const unsigned char* pos_ = nullptr;
    const unsigned char* limit_ = nullptr;
};

// Files from disk, with one level per nested #include.
class InputFile : public Input {
  public:
    static constexpr int kLevels = 8; // the main file and 7 nested includes
    static constexpr int kPushBack = 30;

    explicit InputFile(const char* name);
    ~InputFile() override;

    int getChar() override;
    void ungetChar(int c) override;
    int open() override;
    // Closes every include level and returns to the main file, so that an
    // aborted compilation keeps nothing of the included files.
    int close() override;
    void setName(const char* name) override;
    const char* getName() const override;
    int pushInclude(int savedLine) override;
    int popInclude() override;

    int level() const { return level_; }

  private:
    struct Level {
        std::string name;
        bool hasName = false;
        std::string data; // the whole file, CR LF read as LF
        bool isOpen = false;
        size_t position = 0; // read offset while a deeper level is current
        int savedLine = 0;
    };

    void closeLevel(Level& level);
    void enterWindow(Level& level, size_t position);
    size_t windowOffset() const;
    void clearPushBack();

    std::array<Level, kLevels> levels_;
    int level_ = 0;
    std::array<int, kPushBack> pushBack_{};
    int pushBackTop_ = -1;
    const unsigned char* end_ = nullptr; // end of the current level's data
};

// A text held in memory; it has no name and cannot include files.
class InputString : public Input {
  public:
    InputString() = default;
    explicit InputString(const char* text) { setText(text); }

    // Copies the text and reads from its start; null leaves no text.
    void setText(const char* text);
    const std::string& text() const { return text_; }

    int getChar() override;
    // Steps back over the last character read; the given character is not used.
    // Giving back the end of input changes nothing: the next read is the end again.
    void ungetChar(int c) override;

  private:
    std::string text_;
    bool hasText_ = false;
};
