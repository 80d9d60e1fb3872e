// One loaded CAN database: nodes, messages, environment variables, attribute
// definitions and network attribute values, with an index of messages by identifier.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "CANdbAttribute.h"
#include "CANdbMessage.h"
#include "CANdbNode.h"
#include "CANdbTypes.h"
#include "CANdbValueDescription.h"
#include "CANdbVariable.h"

// A named, ordered group of messages; not filled by the DBC reader.
class CANdbMessageGroup {
  public:
    struct Entry {
        Entry(CANdbMessage* m, double v) : message(m), value(v) {}
        CANdbMessage* message;
        double value;
        Entry* next() const { return next_; }
        Entry* next_ = nullptr;
    };

    CANdbMessageGroup() = default;
    CANdbMessageGroup(const CANdbMessageGroup&) = delete;
    CANdbMessageGroup& operator=(const CANdbMessageGroup&) = delete;

    const char* name() const { return name_.get(); }
    void setName(const char* name) { name_.set(name); }
    const CANdbList<Entry>& entries() const { return entries_; }
    int32_t count() const { return entries_.count(); }
    void addEntry(CANdbMessage* message, double value) {
        entries_.append(new Entry(message, value));
    }
    CANdbMessageGroup* next() const { return next_; }
    // The first entry of the message, or null.
    Entry* findEntry(const CANdbMessage* message) const;
    // Unlinks every entry of the message; returns how many.
    int removeMessage(const CANdbMessage* message);

  private:
    template <class> friend class CANdbList;
    friend class CANdbDatabase;
    CANdbText name_;
    CANdbList<Entry> entries_;
    CANdbMessageGroup* next_ = nullptr;
};

// A named value table; not filled by the DBC reader.
class CANdbValueTable {
  public:
    struct Range {
        Range(int32_t a, int32_t b, double c, double d) : first(a), second(b), low(c), high(d) {}
        int32_t first, second;
        double low, high;
        Range* next() const { return next_; }
        Range* next_ = nullptr;
    };

    CANdbValueTable() = default;
    CANdbValueTable(const CANdbValueTable&) = delete;
    CANdbValueTable& operator=(const CANdbValueTable&) = delete;

    const char* name() const { return name_.get(); }
    void setName(const char* name) { name_.set(name); }
    // The second text, which findValueTable compares.
    const char* text() const { return text_.get(); }
    void setText(const char* text) { text_.set(text); }
    CANdbValueDescriptionList& descriptions() { return descriptions_; }
    const CANdbValueDescriptionList& descriptions() const { return descriptions_; }
    const CANdbList<Range>& ranges() const { return ranges_; }
    void addRange(int32_t first, int32_t second, double low, double high) {
        ranges_.append(new Range(first, second, low, high));
    }
    CANdbValueTable* next() const { return next_; }
    // The first range with that first word, or null.
    Range* findRange(int32_t first) const;

  private:
    template <class> friend class CANdbList;
    friend class CANdbDatabase;
    CANdbText name_;
    CANdbText text_;
    CANdbValueDescriptionList descriptions_;
    CANdbList<Range> ranges_;
    CANdbValueTable* next_ = nullptr;
};

// Address ranges [start, end), sorted by start; ranges closer than 256 bytes are
// merged.
class CANdbAllocationRanges {
  public:
    struct Range {
        uintptr_t start, end;
        Range* next;
    };
    CANdbAllocationRanges() = default;
    CANdbAllocationRanges(const CANdbAllocationRanges&) = delete;
    CANdbAllocationRanges& operator=(const CANdbAllocationRanges&) = delete;
    ~CANdbAllocationRanges() { clear(); }

    void add(const void* start, size_t size);
    // Merges neighbours whose gap is below 256 bytes.
    void mergeNeighbours();
    void clear();
    const Range* first() const { return first_; }
    const Range* last() const { return last_; }
    int32_t count() const { return count_; }

  private:
    Range* first_ = nullptr;
    Range* last_ = nullptr;
    int32_t count_ = 0;
};

class CANdbDatabase {
  public:
    static constexpr uint32_t kIndexSize = 2048;

    // An empty database with 2048 empty index buckets.
    CANdbDatabase();
    CANdbDatabase(const CANdbDatabase&) = delete;
    CANdbDatabase& operator=(const CANdbDatabase&) = delete;
    ~CANdbDatabase();

    // Frees everything the database holds; the database itself stays usable.
    void clear();

    int32_t messageCount() const { return messages_.count(); }
    int32_t nodeCount() const { return nodes_.count(); }
    const char* logicName() const { return logicName_.get(); }
    void setLogicName(const char* name) { logicName_.set(name); }
    const char* comment() const { return comment_.get(); }
    void setComment(const char* text) { comment_.set(text); }
    void setComment(std::string_view text) { comment_.set(text); }
    const char* fileName() const { return fileName_.get(); }
    void setFileName(const char* name) { fileName_.set(name); }
    // 0 plain CAN, 1 J1939 with parameter group numbers, 2 J1939 with 29-bit identifiers.
    int32_t protocolKind() const { return protocolKind_; }
    void setProtocolKind(int32_t kind) { protocolKind_ = kind; }
    uint32_t indexSize() const { return kIndexSize; }
    CANdbDatabase* next() const { return next_; }

    // Builders: each returns 0, or -1 for a null record.
    int addMessage(CANdbMessage* message);
    int addNode(CANdbNode* node);
    int addVariable(CANdbVariable* variable);
    int addAttributeDef(CANdbAttributeDef* definition);
    int addMessageGroup(CANdbMessageGroup* group);
    int addValueTable(CANdbValueTable* table);

    const CANdbList<CANdbMessage>& messages() const { return messages_; }
    const CANdbList<CANdbNode>& nodes() const { return nodes_; }
    const CANdbList<CANdbVariable>& variables() const { return variables_; }
    const CANdbList<CANdbAttributeDef>& attributeDefs() const { return attributeDefs_; }
    // The network (database-level) attribute values.
    CANdbAttributeList& attributes() { return attributes_; }
    const CANdbAttributeList& attributes() const { return attributes_; }
    const CANdbList<CANdbMessageGroup>& messageGroups() const { return groups_; }
    int32_t messageGroupCount() const { return groups_.count(); }
    const CANdbList<CANdbValueTable>& valueTables() const { return tables_; }
    int32_t valueTableCount() const { return tables_.count(); }

    // Walks with cursors held in the database.
    CANdbMessage* firstMessage();
    CANdbMessage* nextMessage();
    CANdbNode* firstNode();
    CANdbNode* nextNode();

    // Exact, case-sensitive lookups; null when nothing matches.
    CANdbMessage* findMessage(const char* name) const;
    CANdbMessage* findMessage(std::string_view name) const;
    // By index key (identifier with bit 31 set for an extended message).
    CANdbMessage* findMessageById(uint32_t key) const;
    CANdbNode* findNode(const char* name) const;
    CANdbNode* findNode(std::string_view name) const;
    CANdbVariable* findVariable(const char* name) const;
    CANdbVariable* findVariable(std::string_view name) const;
    CANdbAttributeDef* findAttributeDef(const char* name) const;
    CANdbAttributeDef* findAttributeDef(std::string_view name) const;
    CANdbMessageGroup* findMessageGroup(const char* name) const;
    // Compared with the table's second text.
    CANdbValueTable* findValueTable(const char* text) const;
    // The message that a received frame (bit 31 set for extended) matches under its
    // J1939 mask; messages of protocol kind 0 never match here.
    CANdbMessage* findMessageForFrame(uint32_t frame) const;
    bool containsMessage(const CANdbMessage* message) const;

    // Sets the protocol kind from the J1939PGN and ProtocolType attributes.
    void detectProtocol();

    // Editing. Removing frees; detaching unlinks and hands the record to the caller.
    // Both return 0, or -1 when the record is not in the database; afterwards no
    // record of the database refers to it.
    int removeMessage(CANdbMessage* message);
    int detachMessage(CANdbMessage* message);
    // Off every receiver and access-node list and as any message's sender.
    int detachNode(CANdbNode* node);
    // Attribute values of the definition go with it.
    int removeAttributeDef(CANdbAttributeDef* definition);
    // Empties the identifier index; rebuildIndex files every message again in list
    // order (after identifiers changed).
    void clearIndex();
    void rebuildIndex();
    // Adds the address range of every allocation the database holds.
    void collectAllocationRanges(CANdbAllocationRanges& ranges) const;

    // Decodes a received frame (bit 31 set for extended) for the listeners of the
    // signals of the messages it matches, honouring multiplexing; returns 0.
    int dispatchFrame(uint32_t frame, const uint8_t* data, int32_t length, void* context);

    // The last path component up to its first full stop, at most 100 characters;
    // "unkown" without a file name.
    static std::string logicNameFromFile(const char* fileName);

  private:
    template <class> friend class CANdbList;
    friend class CANdbDatabaseList;

    struct IndexEntry {
        CANdbMessage* message;
        IndexEntry* next;
    };
    struct Bucket {
        CANdbMessage* first = nullptr;
        IndexEntry* chain = nullptr;
    };
    void indexMessage(CANdbMessage* message);
    void unindexMessage(CANdbMessage* message);
    void freeIndexChains();
    int unlinkMessage(CANdbMessage* message);

    CANdbText logicName_;
    CANdbText comment_;
    CANdbText fileName_;
    CANdbList<CANdbMessage> messages_;
    CANdbMessage* messageCursor_ = nullptr;
    CANdbList<CANdbVariable> variables_;
    std::unique_ptr<Bucket[]> index_;
    CANdbList<CANdbNode> nodes_;
    CANdbNode* nodeCursor_ = nullptr;
    CANdbDatabase* next_ = nullptr;
    CANdbList<CANdbAttributeDef> attributeDefs_;
    CANdbAttributeList attributes_;
    CANdbList<CANdbMessageGroup> groups_;
    CANdbList<CANdbValueTable> tables_;
    int32_t protocolKind_ = 0;
};
