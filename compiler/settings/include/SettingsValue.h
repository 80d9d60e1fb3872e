// One typed value of a settings file: nothing, a text, an integer, a boolean,
// a real or a list of named or unnamed values.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class SettingsList;

class SettingsValue {
  public:
    enum Kind : int32_t {
        kNone = 0,
        kText = 1,
        kInteger = 2,
        kBoolean = 3,
        kReal = 4,
        kList = 5,
    };

    SettingsValue();
    // Copies the text; a null text is stored as an absent text.
    explicit SettingsValue(const char* text);
    explicit SettingsValue(int32_t value);
    explicit SettingsValue(bool value);
    explicit SettingsValue(double value);
    // Takes the list over; a null list gives an empty list.
    explicit SettingsValue(std::unique_ptr<SettingsList> list);
    ~SettingsValue();

    SettingsValue(SettingsValue&& other) noexcept;
    SettingsValue& operator=(SettingsValue&& other) noexcept;
    SettingsValue(const SettingsValue&) = delete;
    SettingsValue& operator=(const SettingsValue&) = delete;

    Kind kind() const { return kind_; }

    // Each setter releases what the value held before storing the new payload.
    void setText(const char* text);
    void setInteger(int32_t value);
    void setBoolean(bool value);
    void setReal(double value);
    void setList(std::unique_ptr<SettingsList> list);
    void clear();

    SettingsList* asList() const;

    // Conversions to the wanted type. Integers and reals given as text come
    // from two process-wide buffers of 48 characters: the result stays valid
    // until the next conversion of the same kind. None and lists give an
    // absent text.
    const char* asText() const;
    // Texts give their leading decimal number; reals are truncated toward zero
    // and saturate at the limits of 32 bits (a NaN gives 0).
    int32_t asInteger() const;
    bool asBoolean() const;
    double asReal() const;

    // Appends the written form to out and returns a column count: the number
    // of characters for a scalar; for a list the running column minus column,
    // where long lists wrap onto indented lines. Lists are walked through
    // their current entry and left with none.
    int write(std::string& out, int column);
    // Writes a debug form to standard output.
    void print();

  private:
    friend class SettingsList;

    Kind kind_ = kNone;
    bool hasText_ = false;
    std::string text_;
    int32_t integer_ = 0;
    bool boolean_ = false;
    double real_ = 0.0;
    std::unique_ptr<SettingsList> list_;
};

// Appends count blanks; nothing for a count of 0 or less.
void writeBlanks(std::string& out, int count);
