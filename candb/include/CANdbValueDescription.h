// Value descriptions (VAL_ entries) of signals and environment variables.
#pragma once
#include <cstdint>

#include "CANdbTypes.h"

class CANdbValueDescription : public CANdbPooled {
  public:
    using DestroyHook = void (*)(CANdbValueDescription*);

    CANdbValueDescription(int32_t value, std::string_view text) : value_(value) { text_.set(text); }
    CANdbValueDescription(const CANdbValueDescription&) = delete;
    CANdbValueDescription& operator=(const CANdbValueDescription&) = delete;
    ~CANdbValueDescription();

    static void setDestroyHook(DestroyHook hook);

    int32_t value() const { return value_; }
    const char* text() const { return text_.get(); }
    void setText(const char* text) { text_.set(text); }
    CANdbValueDescription* next() const { return next_; }

  private:
    template <class> friend class CANdbList;
    friend class CANdbDatabase;
    CANdbText text_;
    int32_t value_;
    CANdbValueDescription* next_ = nullptr;
};

using CANdbValueDescriptionList = CANdbList<CANdbValueDescription>;

// Appends {value, text} unless the text is null or the first entry with that value
// already has a text: -1 then, else 0.
int CANdbAddValueDescription(CANdbValueDescriptionList& list, int32_t value, std::string_view text);
int CANdbAddValueDescription(CANdbValueDescriptionList& list, int32_t value, const char* text);
// Text of the first entry with that value, or null.
const char* CANdbValueTextOf(const CANdbValueDescriptionList& list, int32_t value);
