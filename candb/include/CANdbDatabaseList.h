// The databases of one compilation, in load order.
#pragma once
#include <cstdint>

#include "CANdbDatabase.h"

class CANdbDatabaseList {
  public:
    using DestroyHook = void (*)(CANdbDatabaseList*);

    CANdbDatabaseList() = default;
    CANdbDatabaseList(const CANdbDatabaseList&) = delete;
    CANdbDatabaseList& operator=(const CANdbDatabaseList&) = delete;
    ~CANdbDatabaseList();

    // Called after a list has been cleared; null by default.
    static void setDestroyHook(DestroyHook hook);

    // Takes ownership and appends at the tail; -1 for null.
    int add(CANdbDatabase* database);
    // Clears and frees every database.
    void clear();
    int32_t count() const { return databases_.count(); }
    const CANdbList<CANdbDatabase>& databases() const { return databases_; }

    // Database iteration, sharing its cursor with the message iteration.
    CANdbDatabase* firstDatabase();
    CANdbDatabase* nextDatabase();
    CANdbDatabase* currentDatabase() const { return messageCursor_; }

    // All messages of all databases in load order; afterwards currentDatabase is the
    // database that holds the returned message.
    CANdbMessage* firstMessage();
    CANdbMessage* nextMessage();
    // All nodes of all databases, with a second cursor.
    CANdbNode* firstNode();
    CANdbNode* nextNode();

    CANdbMessage* findMessage(const char* name) const;
    // True when the first message of that name exists and uses an identifier mask.
    bool messageUsesIdMask(const char* name) const;
    CANdbMessage* findMessageById(uint32_t key) const;
    CANdbNode* findNode(const char* name) const;
    CANdbMessage* findMessageForFrame(uint32_t frame) const;
    // The first database whose message list holds the message.
    CANdbDatabase* databaseOf(const CANdbMessage* message) const;

    // Unlinks the database (cursors on it move to its successor), then clears and
    // frees it; true when it was in the list. detachDatabase hands it to the caller.
    bool removeDatabase(CANdbDatabase* database);
    bool detachDatabase(CANdbDatabase* database);

    // dispatchFrame of every database, in load order; returns 0.
    int dispatchFrame(uint32_t frame, const uint8_t* data, int32_t length, void* context);

  private:
    CANdbList<CANdbDatabase> databases_;
    CANdbDatabase* messageCursor_ = nullptr;
    CANdbDatabase* nodeCursor_ = nullptr;
};
