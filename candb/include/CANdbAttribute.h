// Attribute definitions (BA_DEF_ with its BA_DEF_DEF_ default) and attribute values (BA_).
#pragma once
#include <cstdint>
#include <vector>

#include "CANdbTypes.h"

class CANdbAttributeValue;
using CANdbAttributeList = CANdbList<CANdbAttributeValue>;

class CANdbAttributeDef {
  public:
    using DestroyHook = void (*)(CANdbAttributeDef*);

    CANdbAttributeDef() = default;
    CANdbAttributeDef(const CANdbAttributeDef&) = delete;
    CANdbAttributeDef& operator=(const CANdbAttributeDef&) = delete;
    ~CANdbAttributeDef();

    // Called just before any definition is freed; null by default.
    static void setDestroyHook(DestroyHook hook);

    const char* name() const { return name_.get(); }
    void setName(const char* name) { name_.set(name); }
    void setName(std::string_view name) { name_.set(name); }
    const CANdbText& nameText() const { return name_; }
    int32_t valueType() const { return valueType_; }
    // Clears the type-specific part and, for the types 1 to 5, zeroes range and default.
    void setType(int32_t type);
    uint8_t objectKind() const { return objectKind_; }
    void setObjectKind(uint8_t kind) { objectKind_ = kind; }
    CANdbAttributeDef* next() const { return next_; }

    // INT and HEX.
    int32_t intMinimum() const { return intMin_; }
    int32_t intMaximum() const { return intMax_; }
    int32_t intDefault() const { return intDefault_; }
    void setIntRange(int32_t minimum, int32_t maximum) {
        intMin_ = minimum;
        intMax_ = maximum;
    }
    void setIntDefault(int32_t value) { intDefault_ = value; }

    // FLOAT.
    double floatMinimum() const { return floatMin_; }
    double floatMaximum() const { return floatMax_; }
    double floatDefault() const { return floatDefault_; }
    void setFloatRange(double minimum, double maximum) {
        floatMin_ = minimum;
        floatMax_ = maximum;
    }
    void setFloatDefault(double value) { floatDefault_ = value; }

    // STRING.
    const char* stringDefault() const { return stringDefault_.get(); }
    void setStringDefault(const char* text) { stringDefault_.set(text); }
    void setStringDefault(std::string_view text) { stringDefault_.set(text); }

    // ENUM: the default is an index into the enumeration.
    int32_t enumDefault() const { return enumDefault_; }
    void setEnumDefault(int32_t index) { enumDefault_ = index; }
    // Sets the text of an index; missing lower indexes get the text "reserved".
    // -1 unless ENUM, index >= 0 and a text is given.
    int setEnumText(const char* text, int32_t index);
    int setEnumText(std::string_view text, int32_t index);
    // Text of an index, or null (also when the definition is not ENUM).
    const char* enumText(int32_t index) const;
    // Index of the first entry with that text; -1 when absent or not ENUM.
    int32_t enumIndex(const char* text) const;
    int32_t enumIndex(std::string_view text) const;
    // Highest index that has an entry, -1 when the enumeration is empty.
    int32_t enumMaxIndex() const;
    int32_t enumCount() const { return static_cast<int32_t>(enum_.size()); }
    // Removes the entry with that text and index (index -1 matches any index).
    int removeEnumText(const char* text, int32_t index);
    // Iterates over the indexes whose text is not "reserved"; -1 at the end.
    int32_t firstEnumIndex();
    int32_t nextEnumIndex();

  private:
    template <class> friend class CANdbList;
    struct EnumEntry {
        int32_t index;
        CANdbText text;
    };
    int32_t enumPosition(int32_t index) const;

    int32_t valueType_ = 0;
    uint8_t objectKind_ = 0;
    CANdbText name_;
    CANdbAttributeDef* next_ = nullptr;
    int32_t intMin_ = 0, intMax_ = 0, intDefault_ = 0;
    double floatMin_ = 0, floatMax_ = 0, floatDefault_ = 0;
    CANdbText stringDefault_;
    // Entries sorted by index; the last one is the entry with the highest index.
    std::vector<EnumEntry> enum_;
    size_t enumCursor_ = 0;
    int32_t enumDefault_ = 0;
};

class CANdbAttributeValue : public CANdbPooled {
  public:
    using DestroyHook = void (*)(CANdbAttributeValue*);

    // The value takes its value type from the definition.
    explicit CANdbAttributeValue(CANdbAttributeDef* definition);
    CANdbAttributeValue(const CANdbAttributeValue&) = delete;
    CANdbAttributeValue& operator=(const CANdbAttributeValue&) = delete;
    ~CANdbAttributeValue();

    static void setDestroyHook(DestroyHook hook);

    // The value in a list whose definition has that name, or null.
    static CANdbAttributeValue* find(const CANdbAttributeList& list, const char* name);
    static CANdbAttributeValue* find(const CANdbAttributeList& list, std::string_view name);

    CANdbAttributeDef* definition() const { return definition_; }
    int32_t valueType() const { return valueType_; }
    CANdbAttributeValue* next() const { return next_; }

    // INT, HEX and ENUM (an ENUM value is an index).
    int32_t intValue() const { return int_; }
    void setInt(int32_t value) { int_ = value; }
    double floatValue() const { return float_; }
    void setFloat(double value) { float_ = value; }
    const char* stringValue() const { return string_.get(); }
    // Acts only on STRING values.
    void setString(const char* text);
    void setString(std::string_view text);

    const CANdbText& stringText() const { return string_; }

  private:
    template <class> friend class CANdbList;
    CANdbAttributeDef* definition_;
    int32_t valueType_;
    CANdbAttributeValue* next_ = nullptr;
    int32_t int_ = 0;
    double float_ = 0;
    CANdbText string_;
};
