#include "ControlPanel.h"

#include <cstring>

#include "zplat/ui.h"

namespace launchers {

namespace {

// The panel CPlApplet talks to: the one global panel of the applet.
CControlPanel* gCurrentPanel = nullptr;

template <size_t N> void copyText(char (&field)[N], const char* text) {
    std::strncpy(field, text, N - 1);
    field[N - 1] = '\0';
}

// The extended record with the given texts; everything else as the base class gives it.
void fillNewInquire(NewCplInfo* info, const char* name, const char* description) {
    std::memset(info, 0, sizeof *info);
    info->size = sizeof(NewCplInfo);
    info->flags = 0;
    info->helpContext = 0;
    info->itemData = 0;
    // Icon handles of a 32-bit process fit the record's 32-bit field.
    info->icon = static_cast<uint32_t>(zplat::standardApplicationIcon());
    copyText(info->name, name);
    copyText(info->info, description);
    info->helpFile[0] = '\0';
}

} // namespace

CControlPanel::CControlPanel() {
    gCurrentPanel = this;
}

CControlPanel::~CControlPanel() {
    // No dangling current panel once the object is gone.
    if (gCurrentPanel == this)
        gCurrentPanel = nullptr;
}

CControlPanel* CControlPanel::current() {
    return gCurrentPanel;
}

int32_t CControlPanel::DblClk(void* /*window*/, intptr_t /*item*/, intptr_t /*itemData*/) {
    return 0;
}

int32_t CControlPanel::Exit() {
    return 0;
}

int32_t CControlPanel::GetCount() {
    return 1;
}

int32_t CControlPanel::Init() {
    return 1;
}

int32_t CControlPanel::Inquire(intptr_t /*item*/, CplInfo* info) {
    if (info) {
        info->iconId = 0;
        info->nameId = 0;
        info->infoId = 0;
    }
    return 0;
}

int32_t CControlPanel::NewInquire(intptr_t /*item*/, NewCplInfo* info) {
    if (info)
        fillNewInquire(info, "CPlApplet", "CPlApplet");
    return 0;
}

int32_t CControlPanel::Select(intptr_t /*item*/, intptr_t /*itemData*/) {
    return 1;
}

int32_t CControlPanel::Stop(intptr_t /*item*/, intptr_t /*itemData*/) {
    return 1;
}

CMyPanel::CMyPanel(const RegLocation& installFolderKey) : installFolderKey_(installFolderKey) {}

int32_t CMyPanel::DblClk(void* /*window*/, intptr_t /*item*/, intptr_t /*itemData*/) {
    return launchFromControlPanel(installFolderKey_);
}

int32_t CMyPanel::Inquire(intptr_t /*item*/, CplInfo* info) {
    if (info) {
        info->iconId = kItemIconId;
        info->nameId = kItemNameId;
        info->infoId = kItemInfoId;
        info->itemData = 0;
    }
    return 0;
}

int32_t CMyPanel::NewInquire(intptr_t /*item*/, NewCplInfo* info) {
    // CPlApplet answers CPL_NEWINQUIRE itself, so that the Control Panel takes
    // the item from CPL_INQUIRE and its resources; this variant gives the same
    // item's texts.
    if (info)
        fillNewInquire(info, kItemName, kItemInfo);
    return 0;
}

int32_t CPlDispatch(void* window, uint32_t message, intptr_t param1, intptr_t param2) {
    CControlPanel* panel = CControlPanel::current();
    switch (message) {
    case kCplInit:
        // Without a panel the applet cannot serve: a failed CPL_INIT makes the host unload it.
        return panel ? panel->Init() : 0;
    case kCplGetCount:
        return panel ? panel->GetCount() : 0;
    case kCplInquire:
        return panel ? panel->Inquire(param1, reinterpret_cast<CplInfo*>(param2)) : 0;
    case kCplSelect:
        return panel ? panel->Select(param1, param2) : 0;
    case kCplDblClk:
        return panel ? panel->DblClk(window, param1, param2) : 0;
    case kCplStop:
        return panel ? panel->Stop(param1, param2) : 0;
    case kCplExit:
        return panel ? panel->Exit() : 0;
    case kCplNewInquire:
        return 0;
    default:
        return 1;
    }
}

} // namespace launchers
