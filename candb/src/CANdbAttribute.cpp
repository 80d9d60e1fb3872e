#include "CANdbAttribute.h"

#include <algorithm>

namespace {
CANdbAttributeDef::DestroyHook gDefHook = nullptr;
CANdbAttributeValue::DestroyHook gValueHook = nullptr;
constexpr std::string_view kReserved = "reserved";
} // namespace

CANdbAttributeDef::~CANdbAttributeDef() {
    if (gDefHook)
        gDefHook(this);
}

void CANdbAttributeDef::setDestroyHook(DestroyHook hook) {
    gDefHook = hook;
}

void CANdbAttributeDef::setType(int32_t type) {
    enum_.clear();
    enumCursor_ = 0;
    stringDefault_.clear();
    valueType_ = type;
    if (type >= kCANdbAttrInt && type <= kCANdbAttrString) {
        intMin_ = intMax_ = intDefault_ = 0;
        floatMin_ = floatMax_ = floatDefault_ = 0;
        enumDefault_ = 0;
    }
}

int32_t CANdbAttributeDef::enumPosition(int32_t index) const {
    auto it = std::lower_bound(enum_.begin(), enum_.end(), index,
                               [](const EnumEntry& e, int32_t i) { return e.index < i; });
    if (it == enum_.end() || it->index != index)
        return -1;
    return static_cast<int32_t>(it - enum_.begin());
}

int CANdbAttributeDef::setEnumText(const char* text, int32_t index) {
    if (!text)
        return -1;
    return setEnumText(std::string_view(text), index);
}

int CANdbAttributeDef::setEnumText(std::string_view text, int32_t index) {
    if (valueType_ != kCANdbAttrEnum || index < 0)
        return -1;
    if (enum_.empty() || enum_.back().index < index) {
        // The usual case: the enumeration grows at its end.
        int32_t from = enum_.empty() ? 0 : enum_.back().index + 1;
        for (int32_t i = from; i < index; ++i)
            enum_.push_back({i, CANdbText(kReserved.data())});
        enum_.push_back({index, CANdbText()});
        enum_.back().text.set(text);
        return 0;
    }
    // Fill every gap below the index (left by removals), then replace or insert the
    // entry itself; entries above it stay as they are.
    size_t pos = 0;
    for (int32_t i = 0; i <= index; ++i, ++pos) {
        if (pos < enum_.size() && enum_[pos].index == i)
            continue;
        enum_.insert(enum_.begin() + static_cast<std::ptrdiff_t>(pos),
                     {i, CANdbText(i == index ? "" : kReserved.data())});
        if (pos < enumCursor_)
            ++enumCursor_;
    }
    enum_[static_cast<size_t>(index)].text.set(text);
    return 0;
}

const char* CANdbAttributeDef::enumText(int32_t index) const {
    if (valueType_ != kCANdbAttrEnum)
        return nullptr;
    int32_t pos = enumPosition(index);
    return pos < 0 ? nullptr : enum_[static_cast<size_t>(pos)].text.get();
}

int32_t CANdbAttributeDef::enumIndex(const char* text) const {
    if (!text)
        return -1;
    return enumIndex(std::string_view(text));
}

int32_t CANdbAttributeDef::enumIndex(std::string_view text) const {
    if (valueType_ != kCANdbAttrEnum)
        return -1;
    for (const EnumEntry& e : enum_)
        if (e.text.equals(text))
            return e.index;
    return -1;
}

int32_t CANdbAttributeDef::enumMaxIndex() const {
    return enum_.empty() ? -1 : enum_.back().index;
}

int CANdbAttributeDef::removeEnumText(const char* text, int32_t index) {
    if (valueType_ != kCANdbAttrEnum || !text)
        return -1;
    for (size_t pos = 0; pos < enum_.size(); ++pos) {
        const EnumEntry& e = enum_[pos];
        if (!e.text.equals(text) || (index != -1 && e.index != index))
            continue;
        enum_.erase(enum_.begin() + static_cast<std::ptrdiff_t>(pos));
        if (pos < enumCursor_)
            --enumCursor_;
        return 0;
    }
    return -1;
}

int32_t CANdbAttributeDef::firstEnumIndex() {
    enumCursor_ = 0;
    return nextEnumIndex();
}

int32_t CANdbAttributeDef::nextEnumIndex() {
    if (valueType_ != kCANdbAttrEnum)
        return -1;
    while (enumCursor_ < enum_.size()) {
        const EnumEntry& e = enum_[enumCursor_++];
        if (!e.text.equals(kReserved))
            return e.index;
    }
    return -1;
}

CANdbAttributeValue::CANdbAttributeValue(CANdbAttributeDef* definition)
    : definition_(definition), valueType_(definition ? definition->valueType() : 0) {}

CANdbAttributeValue::~CANdbAttributeValue() {
    if (gValueHook)
        gValueHook(this);
}

void CANdbAttributeValue::setDestroyHook(DestroyHook hook) {
    gValueHook = hook;
}

void CANdbAttributeValue::setString(const char* text) {
    if (valueType_ == kCANdbAttrString)
        string_.set(text);
}

void CANdbAttributeValue::setString(std::string_view text) {
    if (valueType_ == kCANdbAttrString)
        string_.set(text);
}

CANdbAttributeValue* CANdbAttributeValue::find(const CANdbAttributeList& list, const char* name) {
    if (!name)
        return nullptr;
    return find(list, std::string_view(name));
}

CANdbAttributeValue* CANdbAttributeValue::find(const CANdbAttributeList& list,
                                               std::string_view name) {
    for (CANdbAttributeValue* v = list.first(); v; v = v->next())
        if (v->definition() && v->definition()->nameText().equals(name))
            return v;
    return nullptr;
}
