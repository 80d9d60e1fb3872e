// The Control Panel applet's classes and the messages the Control Panel sends.
// The applet is a 32-bit Windows library: its records have the 32-bit layout
// of the Control Panel's CPLINFO and NEWCPLINFOA in every build.
#pragma once
#include <cstdint>

#include "ConfigLauncher.h"

namespace launchers {

// The Control Panel's message numbers.
enum : uint32_t {
    kCplInit = 1,
    kCplGetCount = 2,
    kCplInquire = 3,
    kCplSelect = 4,
    kCplDblClk = 5,
    kCplStop = 6,
    kCplExit = 7,
    kCplNewInquire = 8,
};

// The answer to CPL_INQUIRE: resource numbers of the item's icon, name and
// description, and the value passed back with later messages for the item.
struct CplInfo {
    int32_t iconId;
    int32_t nameId;
    int32_t infoId;
    int32_t itemData;
};
static_assert(sizeof(CplInfo) == 16);

// The answer to CPL_NEWINQUIRE: the same with the texts and the icon themselves.
struct NewCplInfo {
    uint32_t size;
    uint32_t flags;
    uint32_t helpContext;
    int32_t itemData;
    uint32_t icon; // an icon handle
    char name[32];
    char info[64];
    char helpFile[128];
};
static_assert(sizeof(NewCplInfo) == 244);

// The applet base class. Its constructor makes the object the current panel,
// the one CPlApplet dispatches to; the destructor withdraws it.
class CControlPanel {
  public:
    CControlPanel();
    virtual ~CControlPanel();
    CControlPanel(const CControlPanel&) = delete;
    CControlPanel& operator=(const CControlPanel&) = delete;

    virtual int32_t DblClk(void* window, intptr_t item, intptr_t itemData);
    virtual int32_t Exit();
    virtual int32_t GetCount();
    virtual int32_t Init();
    virtual int32_t Inquire(intptr_t item, CplInfo* info);
    virtual int32_t NewInquire(intptr_t item, NewCplInfo* info);
    virtual int32_t Select(intptr_t item, intptr_t itemData);
    virtual int32_t Stop(intptr_t item, intptr_t itemData);

    // The current panel; null when none exists.
    static CControlPanel* current();
};

// The resources of the applet's one item.
enum : int32_t {
    kItemIconId = 1,
    kItemNameId = 3,
    kItemInfoId = 4,
};
inline constexpr char kItemName[] = "Zelmar Hardware";
inline constexpr char kItemInfo[] = "Configure and troubleshoot your Zelmar hardware";

// The applet's panel: its item starts the configuration program.
class CMyPanel : public CControlPanel {
  public:
    // installFolderKey: where to read the install folder (tests point it elsewhere).
    explicit CMyPanel(const RegLocation& installFolderKey = kInstallFolderKey);

    int32_t DblClk(void* window, intptr_t item, intptr_t itemData) override;
    int32_t Inquire(intptr_t item, CplInfo* info) override;
    int32_t NewInquire(intptr_t item, NewCplInfo* info) override;

  private:
    RegLocation installFolderKey_;
};

// What CPlApplet answers to one message, dispatched to the current panel.
int32_t CPlDispatch(void* window, uint32_t message, intptr_t param1, intptr_t param2);

} // namespace launchers
