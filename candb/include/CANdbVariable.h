// An environment variable (EV_).
#pragma once
#include <cstdint>

#include "CANdbAttribute.h"
#include "CANdbTypes.h"
#include "CANdbValueDescription.h"

// Variable types.
constexpr int32_t kCANdbVarInteger = 1;
constexpr int32_t kCANdbVarFloat = 2;
constexpr int32_t kCANdbVarData = 3;

class CANdbVariable {
  public:
    CANdbVariable() = default;
    CANdbVariable(const CANdbVariable&) = delete;
    CANdbVariable& operator=(const CANdbVariable&) = delete;
    ~CANdbVariable() = default;

    const char* name() const { return name_.get(); }
    void setName(const char* name) { name_.set(name); }
    void setName(std::string_view name) { name_.set(name); }
    const char* comment() const { return comment_.get(); }
    void setComment(const char* text) { comment_.set(text); }
    void setComment(std::string_view text) { comment_.set(text); }
    const char* unit() const { return unit_.get(); }
    void setUnit(const char* text) { unit_.set(text); }
    void setUnit(std::string_view text) { unit_.set(text); }
    // The access-type word as read, for example "DUMMY_NODE_VECTOR0".
    const char* accessText() const { return accessText_.get(); }
    void setAccessText(const char* text) { accessText_.set(text); }
    void setAccessText(std::string_view text) { accessText_.set(text); }

    // 1 integer, 2 float, 3 data.
    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    // 0 not given, 1 unrestricted, 2 read, 3 write, 4 read and write.
    int32_t access() const { return access_; }
    void setAccess(int32_t access) { access_ = access; }
    double minimum() const { return minimum_; }
    void setMinimum(double value) { minimum_ = value; }
    double maximum() const { return maximum_; }
    void setMaximum(double value) { maximum_ = value; }
    double initialValue() const { return initialValue_; }
    void setInitialValue(double value) { initialValue_ = value; }
    double dataSize() const { return dataSize_; }
    bool hasDataSize() const { return hasDataSize_ != 0; }
    void setDataSize(double size) {
        dataSize_ = size;
        hasDataSize_ = 1;
    }
    int32_t identifier() const { return identifier_; }
    void setIdentifier(int32_t id) { identifier_ = id; }

    // Access nodes; null is ignored, duplicates are kept.
    const CANdbNodeRefList& accessNodes() const { return accessNodes_; }
    void addAccessNode(CANdbNode* node);
    const CANdbValueDescriptionList& valueDescriptions() const { return valueDescriptions_; }
    CANdbValueDescriptionList& valueDescriptions() { return valueDescriptions_; }
    int addValueDescription(int32_t value, const char* text);
    int addValueDescription(int32_t value, std::string_view text);
    const char* valueText(int32_t value) const;

    CANdbAttributeList& attributes() { return attributes_; }
    const CANdbAttributeList& attributes() const { return attributes_; }
    CANdbDatabase* database() const { return database_; }
    CANdbVariable* next() const { return next_; }

    // "logic.variable" into the buffer (see CANdbSignal::qualifiedName).
    bool qualifiedName(char* buffer, size_t size) const;
    void removeAccessNode(const CANdbNode* node);

  private:
    template <class> friend class CANdbList;
    friend class CANdbDatabase;
    CANdbText name_;
    CANdbText comment_;
    CANdbText unit_;
    CANdbText accessText_;
    int32_t type_ = 0;
    int32_t access_ = 0;
    double minimum_ = 0;
    double maximum_ = 0;
    double initialValue_ = 0;
    double dataSize_ = 0;
    uint8_t hasDataSize_ = 0;
    int32_t identifier_ = 0;
    CANdbNodeRefList accessNodes_;
    CANdbValueDescriptionList valueDescriptions_;
    CANdbVariable* next_ = nullptr;
    CANdbDatabase* database_ = nullptr;
    CANdbAttributeList attributes_;
};
