#include "CANdbDatabaseList.h"

namespace {
CANdbDatabaseList::DestroyHook gDestroyHook = nullptr;
}

CANdbDatabaseList::~CANdbDatabaseList() {
    clear();
}

void CANdbDatabaseList::setDestroyHook(DestroyHook hook) {
    gDestroyHook = hook;
}

int CANdbDatabaseList::add(CANdbDatabase* database) {
    if (!database)
        return -1;
    databases_.append(database);
    return 0;
}

void CANdbDatabaseList::clear() {
    messageCursor_ = nullptr;
    nodeCursor_ = nullptr;
    databases_.deleteAll();
    if (gDestroyHook)
        gDestroyHook(this);
}

CANdbDatabase* CANdbDatabaseList::firstDatabase() {
    messageCursor_ = databases_.first();
    return messageCursor_;
}

CANdbDatabase* CANdbDatabaseList::nextDatabase() {
    if (messageCursor_)
        messageCursor_ = messageCursor_->next();
    return messageCursor_;
}

CANdbMessage* CANdbDatabaseList::firstMessage() {
    for (messageCursor_ = databases_.first(); messageCursor_;
         messageCursor_ = messageCursor_->next()) {
        if (CANdbMessage* m = messageCursor_->firstMessage())
            return m;
    }
    return nullptr;
}

CANdbMessage* CANdbDatabaseList::nextMessage() {
    if (!messageCursor_)
        return nullptr;
    if (CANdbMessage* m = messageCursor_->nextMessage())
        return m;
    for (messageCursor_ = messageCursor_->next(); messageCursor_;
         messageCursor_ = messageCursor_->next()) {
        if (CANdbMessage* m = messageCursor_->firstMessage())
            return m;
    }
    return nullptr;
}

CANdbNode* CANdbDatabaseList::firstNode() {
    for (nodeCursor_ = databases_.first(); nodeCursor_; nodeCursor_ = nodeCursor_->next()) {
        if (CANdbNode* n = nodeCursor_->firstNode())
            return n;
    }
    return nullptr;
}

CANdbNode* CANdbDatabaseList::nextNode() {
    if (!nodeCursor_)
        return nullptr;
    if (CANdbNode* n = nodeCursor_->nextNode())
        return n;
    for (nodeCursor_ = nodeCursor_->next(); nodeCursor_; nodeCursor_ = nodeCursor_->next()) {
        if (CANdbNode* n = nodeCursor_->firstNode())
            return n;
    }
    return nullptr;
}

CANdbMessage* CANdbDatabaseList::findMessage(const char* name) const {
    for (CANdbDatabase* d = databases_.first(); d; d = d->next())
        if (CANdbMessage* m = d->findMessage(name))
            return m;
    return nullptr;
}

bool CANdbDatabaseList::messageUsesIdMask(const char* name) const {
    const CANdbMessage* m = findMessage(name);
    return m && m->usesIdMask();
}

CANdbMessage* CANdbDatabaseList::findMessageById(uint32_t key) const {
    for (CANdbDatabase* d = databases_.first(); d; d = d->next())
        if (CANdbMessage* m = d->findMessageById(key))
            return m;
    return nullptr;
}

CANdbNode* CANdbDatabaseList::findNode(const char* name) const {
    for (CANdbDatabase* d = databases_.first(); d; d = d->next())
        if (CANdbNode* n = d->findNode(name))
            return n;
    return nullptr;
}

CANdbMessage* CANdbDatabaseList::findMessageForFrame(uint32_t frame) const {
    for (CANdbDatabase* d = databases_.first(); d; d = d->next())
        if (CANdbMessage* m = d->findMessageForFrame(frame))
            return m;
    return nullptr;
}

CANdbDatabase* CANdbDatabaseList::databaseOf(const CANdbMessage* message) const {
    for (CANdbDatabase* d = databases_.first(); d; d = d->next())
        if (d->containsMessage(message))
            return d;
    return nullptr;
}
