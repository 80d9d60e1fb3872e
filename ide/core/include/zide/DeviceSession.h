// The environment's work with one device channel: the device selector and
// its filter of script-capable devices, going online and offline, Download,
// Run, Stop, Start (compile, download and run), key events, the text
// subscriptions and the poll of the script's text output.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "zide/ErrorFrm.h"

namespace zide {

class IChannelLibrary;
struct TIdeSettings;

struct TInterfaceEntry {
    std::string caption;     // channel, " - ", description, " #", serial [", (" user name ")"]
    std::string description; // in the system code page
    std::string userName;    // UTF-8
    int32_t channel = -1;    // channel index, -1 for "No channels available"
};

// Enabling and faces of the device controls.
struct TDeviceAccess {
    bool download = false;
    bool goOnline = false;
    bool goOffline = false;
    bool runAndStop = false;
    bool startButton = false;
    bool selectorAndRescan = true;
    bool startShowsStop = false; // the Start button's face: "&Stop" or "&Start"
    bool online = false;         // the indicator: "ONLINE" or "OFFLINE"
};

struct TDeviceOutputRow {
    std::string number; // "#"
    std::string slot;   // slot number or "System"
    std::string time;   // seconds, "%10.4f"
    std::string text;
};

// What the session needs of the main window.
class IDeviceView {
  public:
    virtual ~IDeviceView() = default;
    virtual void InterfacesChanged() = 0;
    virtual void SetStatusSerial(const std::string& text) = 0;
    virtual void DeviceAccessChanged() = 0;
    virtual void ShowErrorReport(const TErrorReport& report) = 0;
    virtual void ActivateDeviceOutputPage() = 0;
    virtual void EnvvarMarkOnline(bool online) = 0;
    virtual void UpdateOutputButtons() = 0;
    virtual int Compile() = 0;
    virtual int ProjectSlot() = 0;
    // The container that Download sends.
    virtual std::string ContainerPath() = 0;
    virtual void AddOutputRow(const TDeviceOutputRow& row) = 0;
    virtual int OutputRowCount() = 0;
    virtual void ScrollOutputToEnd() = 0;
};

class TDeviceSession {
  public:
    TDeviceSession(IChannelLibrary& library, TIdeSettings& settings, IDeviceView& view)
        : lib_(library), settings_(settings), view_(view) {}

    int32_t OstrelHnd = -1;
    std::string Fchan_info;
    bool Fdeviceonline = false;
    bool FHwScriptRunning = false;
    uint32_t fcntr = 0;

    bool isHwOnline() const { return OstrelHnd >= 0; }

    void PopulateInterfaceCombo();
    // The user picked entry index in the selector.
    void SelectInterface(int index);
    void ComboBoxInterfacesChange();
    void RefreshChannelIdentity();
    bool SetOnline();
    // The action "ToggleOnline": SetOnline, with the open's report when it failed.
    void ToggleOnline();
    void ToggleDeviceAccess();
    int32_t DownloadScript();
    bool DownloadProgram();
    int32_t StartSlotProgram();
    void Run();
    // fromMenu: the command came through a menu item, which reports a failure.
    void Stop(bool fromMenu);
    void Start(bool fromMenu = false);
    // The send-key panel: the edit's text and its first character.
    void SendKey(const std::string& editText, uint16_t key, const std::string& keyText);

    void UpdateSubscriptions();
    void Timer1Timer();
    void ToggleErrorSubscription();
    void ToggleAutoscroll();
    void SlotPopupClick(int slot, bool ticked);
    void ClearOutput() { fcntr = 0; }

    const std::vector<TInterfaceEntry>& Entries() const { return entries_; }
    int SelectedIndex() const { return selected_; }
    bool SelectorEnabled() const { return selectorEnabled_; }
    const TDeviceAccess& Access() const { return access_; }
    // The channel identity: EAN low, EAN high, serial and channel on card in decimal.
    static std::string ChannelIdentity(uint32_t eanLow, uint32_t eanHigh, uint32_t serial,
                                       uint32_t chanOnCard);

  private:
    TErrorReport report(std::vector<std::string> lines, std::string func,
                        std::vector<std::string> params, int32_t status);
    void openReport();
    void setStartFace(bool stop);
    int slot() { return view_.ProjectSlot(); }

    IChannelLibrary& lib_;
    TIdeSettings& settings_;
    IDeviceView& view_;
    std::vector<TInterfaceEntry> entries_;
    int selected_ = -1;
    bool selectorEnabled_ = true;
    TDeviceAccess access_;
};

} // namespace zide
