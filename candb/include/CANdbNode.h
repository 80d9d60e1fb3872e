// A node of the network (BU_).
#pragma once
#include "CANdbAttribute.h"
#include "CANdbTypes.h"

class CANdbNode : public CANdbPooled {
  public:
    using DestroyHook = void (*)(CANdbNode*);

    CANdbNode() = default;
    explicit CANdbNode(std::string_view name) { name_.set(name); }
    CANdbNode(const CANdbNode&) = delete;
    CANdbNode& operator=(const CANdbNode&) = delete;
    ~CANdbNode();

    static void setDestroyHook(DestroyHook hook);

    const char* name() const { return name_.get(); }
    void setName(const char* name) { name_.set(name); }
    const char* comment() const { return comment_.get(); }
    void setComment(const char* text) { comment_.set(text); }
    void setComment(std::string_view text) { comment_.set(text); }
    CANdbAttributeList& attributes() { return attributes_; }
    const CANdbAttributeList& attributes() const { return attributes_; }
    CANdbDatabase* database() const { return database_; }
    CANdbNode* next() const { return next_; }

    const CANdbText& nameText() const { return name_; }

  private:
    template <class> friend class CANdbList;
    friend class CANdbDatabase;
    CANdbText name_;
    CANdbText comment_;
    CANdbNode* next_ = nullptr;
    CANdbAttributeList attributes_;
    CANdbDatabase* database_ = nullptr;
};
