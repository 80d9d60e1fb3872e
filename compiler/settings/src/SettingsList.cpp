#include "SettingsList.h"

#include <cstring>

#include "SettingsText.h"

using namespace settings_detail;

namespace {

bool sameName(const SettingsEntry* entry, const char* name) {
    const char* own = entry->name();
    return own && std::strcmp(own, name) == 0;
}

} // namespace

SettingsList::SettingsList() = default;
SettingsList::SettingsList(NameRule rule) : rule_(rule) {}
SettingsList::~SettingsList() {
    clear();
}

void SettingsList::releaseEntries(std::vector<std::unique_ptr<SettingsList>>& orphans) {
    SettingsEntry* entry = first_;
    while (entry) {
        SettingsEntry* next = entry->next_;
        if (entry->value_.list_)
            orphans.push_back(std::move(entry->value_.list_));
        delete entry;
        entry = next;
    }
    first_ = last_ = current_ = nullptr;
    count_ = 0;
}

void SettingsList::clear() {
    std::vector<std::unique_ptr<SettingsList>> orphans;
    releaseEntries(orphans);
    while (!orphans.empty()) {
        std::unique_ptr<SettingsList> list = std::move(orphans.back());
        orphans.pop_back();
        list->releaseEntries(orphans);
    }
}

bool SettingsList::acceptsName(const char* name) const {
    if (!name)
        return true;
    const size_t length = std::strlen(name);
    if (length > kNameLimit)
        return false;
    switch (rule_) {
    case NameRule::Section:
        return std::strchr(name, ']') == nullptr;
    case NameRule::Item:
        return std::strchr(name, '}') == nullptr;
    case NameRule::Key:
        for (const char* p = name; *p; ++p) {
            if (!isKeyChar(static_cast<unsigned char>(*p)))
                return false;
        }
        return true;
    }
    return false;
}

SettingsValue* SettingsList::append(SettingsValue value, const char* name) {
    if (!acceptsName(name))
        return nullptr;
    if (rule_ == NameRule::Section && value.kind() == SettingsValue::kList) {
        // A list becomes a section: its entries are written as keys from now on.
        SettingsList* section = value.asList();
        const NameRule before = section->rule_;
        section->rule_ = NameRule::Key;
        for (SettingsEntry* entry = section->first_; entry; entry = entry->next_) {
            if (!section->acceptsName(entry->name())) {
                section->rule_ = before;
                return nullptr;
            }
        }
    }
    auto* entry = new SettingsEntry;
    entry->setName(name);
    entry->value_ = std::move(value);
    if (last_) {
        last_->next_ = entry;
    } else {
        first_ = entry;
    }
    last_ = entry;
    ++count_;
    return &entry->value_;
}

SettingsEntry* SettingsList::findEntry(SettingsEntry* start, const char* name) const {
    if (!name)
        return nullptr;
    for (SettingsEntry* entry = start; entry; entry = entry->next_) {
        if (sameName(entry, name))
            return entry;
    }
    return nullptr;
}

SettingsValue* SettingsList::find(const char* name) {
    current_ = findEntry(first_, name);
    return current_ ? &current_->value_ : nullptr;
}

SettingsValue* SettingsList::findFromCurrent(const char* name) {
    current_ = findEntry(current_ ? current_ : first_, name);
    return current_ ? &current_->value_ : nullptr;
}

SettingsValue* SettingsList::first() {
    current_ = first_;
    return current_ ? &current_->value_ : nullptr;
}

SettingsValue* SettingsList::next() {
    if (!current_)
        return nullptr;
    current_ = current_->next_;
    return current_ ? &current_->value_ : nullptr;
}

SettingsValue* SettingsList::current() const {
    return current_ ? &current_->value_ : nullptr;
}

const char* SettingsList::currentName() const {
    return current_ ? current_->name() : nullptr;
}

SettingsList* SettingsList::firstList() {
    current_ = first_;
    while (current_ && !current_->value_.asList())
        current_ = current_->next_;
    return current_ ? current_->value_.asList() : nullptr;
}

SettingsList* SettingsList::nextList() {
    if (!current_)
        return nullptr;
    do {
        current_ = current_->next_;
    } while (current_ && !current_->value_.asList());
    return current_ ? current_->value_.asList() : nullptr;
}

SettingsList* SettingsList::getList(const char* name) {
    SettingsValue* value = find(name);
    return value ? value->asList() : nullptr;
}

SettingsList* SettingsList::addList(const char* name) {
    if (!name)
        return nullptr;
    SettingsValue* value = append(SettingsValue(std::make_unique<SettingsList>()), name);
    return value ? value->asList() : nullptr;
}

SettingsList* SettingsList::getOrAddList(const char* name) {
    if (!name)
        return nullptr;
    if (SettingsList* list = getList(name))
        return list;
    return addList(name);
}

void SettingsList::unlink(SettingsEntry* entry, SettingsEntry* previous) {
    if (previous) {
        previous->next_ = entry->next_;
    } else {
        first_ = entry->next_;
    }
    if (last_ == entry)
        last_ = previous;
    if (current_ == entry)
        current_ = entry->next_;
    --count_;
    // Release through a list, so that whatever hangs below goes without recursion.
    SettingsList doomed;
    entry->next_ = nullptr;
    doomed.first_ = doomed.last_ = entry;
    doomed.count_ = 1;
}

int SettingsList::remove(const char* name) {
    if (!name)
        return -1;
    SettingsEntry* previous = nullptr;
    for (SettingsEntry* entry = first_; entry; previous = entry, entry = entry->next_) {
        if (sameName(entry, name)) {
            unlink(entry, previous);
            return 0;
        }
    }
    return -1;
}

int SettingsList::removeValue(const SettingsValue* value) {
    if (!value)
        return -1;
    SettingsEntry* previous = nullptr;
    for (SettingsEntry* entry = first_; entry; previous = entry, entry = entry->next_) {
        if (&entry->value_ == value) {
            unlink(entry, previous);
            return 0;
        }
    }
    return -1;
}

const char* SettingsList::getText(const char* name, const char* defaultText) {
    if (name)
        find(name);
    return current_ ? current_->value_.asText() : defaultText;
}

int32_t SettingsList::getInteger(const char* name, int32_t defaultValue) {
    if (name)
        find(name);
    return current_ ? current_->value_.asInteger() : defaultValue;
}

bool SettingsList::getBoolean(const char* name, bool defaultValue) {
    if (name)
        find(name);
    return current_ ? current_->value_.asBoolean() : defaultValue;
}

double SettingsList::getReal(const char* name, double defaultValue) {
    if (name)
        find(name);
    return current_ ? current_->value_.asReal() : defaultValue;
}

SettingsValue* SettingsList::setValue(const char* name, SettingsValue value) {
    if (!name)
        return nullptr;
    if (SettingsValue* existing = find(name)) {
        *existing = std::move(value);
        return existing;
    }
    return append(std::move(value), name);
}

void SettingsList::setText(const char* name, const char* text) {
    setValue(name, SettingsValue(text));
}

void SettingsList::setInteger(const char* name, int32_t value) {
    setValue(name, SettingsValue(value));
}

void SettingsList::setBoolean(const char* name, bool value) {
    setValue(name, SettingsValue(value));
}

void SettingsList::setReal(const char* name, double value) {
    setValue(name, SettingsValue(value));
}
