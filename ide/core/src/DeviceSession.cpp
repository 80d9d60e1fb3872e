#include "zide/DeviceSession.h"

#include <cstring>

#include "zide/ChannelLibrary.h"
#include "zide/Global.h"
#include "zide/Settings.h"
#include "zide/vyr_feature_definitions.h"
#include "zplat/cformat.h"

namespace zide {

namespace {

constexpr uint32_t kTextBuffer = 1025;
constexpr uint32_t kUserNameBuffer = 257;

// One channel-data read; a failure writes the debug line and leaves the
// buffer as it was.
void readItem(IChannelLibrary& lib, int32_t channel, int32_t item, void* buffer, uint32_t size) {
    if (lib.canGetChannelData(channel, item, buffer, size) != 0)
        DebugLine("canGetchannelData");
}

} // namespace

std::string TDeviceSession::ChannelIdentity(uint32_t eanLow, uint32_t eanHigh, uint32_t serial,
                                            uint32_t chanOnCard) {
    return UIntToStr(eanLow) + UIntToStr(eanHigh) + UIntToStr(serial) + UIntToStr(chanOnCard);
}

TErrorReport TDeviceSession::report(std::vector<std::string> lines, std::string func,
                                    std::vector<std::string> params, int32_t status) {
    TErrorReport r;
    r.ErrorMsg = std::move(lines);
    r.FuncName = std::move(func);
    r.Params = std::move(params);
    r.RetValue = GetOstrelErrorText(lib_, status);
    r.HelpLocation = settings_.Fmanual_path;
    return r;
}

void TDeviceSession::openReport() {
    view_.ShowErrorReport(report(
        {"Failed to toggle online mode"}, "canOpenChannel",
        {"CAN channel " + IntToStr(settings_.Fchannel), "Slot " + IntToStr(slot())}, OstrelHnd));
}

void TDeviceSession::setStartFace(bool stop) {
    access_.startShowsStop = stop;
    view_.DeviceAccessChanged();
}

void TDeviceSession::PopulateInterfaceCombo() {
    lib_.canUnloadLibrary();
    lib_.canInitializeLibrary();
    entries_.clear();
    selected_ = -1;
    int32_t count = 0;
    lib_.canGetNumberOfChannels(&count);
    for (int32_t ch = 0; ch < count; ++ch) {
        uint32_t ean[2] = {0, 0};
        readItem(lib_, ch, kItemEan, ean, sizeof ean);
        if (!IsScriptCapableDevice(ean[1], ean[0]))
            continue;
        char description[kTextBuffer] = {};
        uint32_t serial = 0, chanOnCard = 0;
        char userName[kUserNameBuffer] = {};
        readItem(lib_, ch, kItemDescription, description, sizeof description);
        readItem(lib_, ch, kItemSerial, &serial, sizeof serial);
        readItem(lib_, ch, kItemEan, ean, sizeof ean);
        readItem(lib_, ch, kItemChannelOnCard, &chanOnCard, sizeof chanOnCard);
        readItem(lib_, ch, kItemUserName, userName, sizeof userName);
        TInterfaceEntry e;
        e.description = BufferText(description, sizeof description);
        e.userName = BufferText(userName, sizeof userName);
        e.caption = UIntToStr(chanOnCard) + " - " + e.description + " #" + UIntToStr(serial);
        if (!e.userName.empty())
            e.caption += ", (" + e.userName + ")";
        e.channel = ch;
        if (ChannelIdentity(ean[0], ean[1], serial, chanOnCard) == Fchan_info)
            selected_ = static_cast<int>(entries_.size());
        entries_.push_back(e);
    }
    if (entries_.empty()) {
        TInterfaceEntry none;
        none.caption = "No channels available";
        none.channel = -1;
        entries_.push_back(none);
        DebugLine("No channels available");
        Fdeviceonline = false;
        selectorEnabled_ = false;
        selected_ = -1;
    } else {
        DebugLine("A device is online");
        selectorEnabled_ = true;
        Fdeviceonline = true;
        if (selected_ < 0)
            selected_ = 0;
    }
    view_.InterfacesChanged();
    Fchan_info.clear();
    ComboBoxInterfacesChange();
}

void TDeviceSession::SelectInterface(int index) {
    if (index >= -1 && index < static_cast<int>(entries_.size()))
        selected_ = index;
    ComboBoxInterfacesChange();
}

void TDeviceSession::ComboBoxInterfacesChange() {
    int32_t channel = -1;
    if (!entries_.empty() && selected_ >= 0)
        channel = entries_[static_cast<size_t>(selected_)].channel;
    uint32_t serial = 0, chanOnCard = 0;
    uint32_t ean[2] = {0, 0};
    bool failed = lib_.canGetChannelData(channel, kItemSerial, &serial, sizeof serial) != 0;
    failed = lib_.canGetChannelData(channel, kItemEan, ean, sizeof ean) != 0 || failed;
    failed =
        lib_.canGetChannelData(channel, kItemChannelOnCard, &chanOnCard, sizeof chanOnCard) != 0 ||
        failed;
    if (failed) {
        view_.SetStatusSerial("");
        Fchan_info.clear();
    } else {
        view_.SetStatusSerial("Serial Number: " + UIntToStr(serial));
        Fchan_info = ChannelIdentity(ean[0], ean[1], serial, chanOnCard);
    }
    settings_.Fchannel = channel;
}

void TDeviceSession::RefreshChannelIdentity() {
    char name[kTextBuffer] = {};
    if (lib_.canGetChannelData(settings_.Fchannel, kItemName, name, sizeof name) != 0)
        DebugLine("canGetchannelData");
    DebugLine("canGetchannelData" + BufferText(name, sizeof name));
    uint32_t ean[2] = {settings_.FEanlo, settings_.FEanhi};
    readItem(lib_, settings_.Fchannel, kItemEan, ean, sizeof ean);
    settings_.FEanlo = ean[0];
    settings_.FEanhi = ean[1];
    readItem(lib_, settings_.Fchannel, kItemSerial, &settings_.Fsn, sizeof settings_.Fsn);
    readItem(lib_, settings_.Fchannel, kItemChannelOnCard, &settings_.Fchanoncard,
             sizeof settings_.Fchanoncard);
}

bool TDeviceSession::SetOnline() {
    if (isHwOnline()) {
        if (lib_.canClose(OstrelHnd) < 0)
            DebugLine("Failed to close connection with device");
        view_.EnvvarMarkOnline(false);
        OstrelHnd = -1;
        FHwScriptRunning = false;
    } else {
        OstrelHnd = lib_.canOpenChannel(settings_.Fchannel, slot());
        if (OstrelHnd >= 0) {
            view_.EnvvarMarkOnline(true);
            UpdateSubscriptions();
        }
    }
    ToggleDeviceAccess();
    return isHwOnline();
}

void TDeviceSession::ToggleOnline() {
    bool before = isHwOnline();
    if (SetOnline() == before)
        openReport();
}

void TDeviceSession::ToggleDeviceAccess() {
    bool online = isHwOnline();
    access_.download = Fdeviceonline;
    access_.goOnline = Fdeviceonline && !online;
    access_.goOffline = Fdeviceonline && online;
    access_.runAndStop = online;
    access_.startButton = Fdeviceonline;
    access_.selectorAndRescan = !online;
    access_.online = online;
    if (!Fdeviceonline || !online)
        access_.startShowsStop = false;
    view_.DeviceAccessChanged();
}

int32_t TDeviceSession::DownloadScript() {
    std::string path = view_.ContainerPath();
    int32_t status = lib_.zmScriptLoadFile(OstrelHnd, slot(), path.c_str());
    if (status == 0) {
        view_.ActivateDeviceOutputPage();
        return status;
    }
    std::vector<std::string> lines = {"Failed to download a program"};
    if (status == -34)
        lines.push_back("Unable to find compiled file to download");
    else if (status == -4)
        lines.push_back("Out of memory");
    else if (status == -39) {
        lines.push_back("Hint: the device might be busy with e.g. running a program");
        lines.push_back("Alternatively the program might be corrupted");
    }
    view_.ShowErrorReport(report(lines, "zmScriptLoadFile",
                                 {"Ostrel Handle", "Slot " + IntToStr(slot()), path}, status));
    return status;
}

bool TDeviceSession::DownloadProgram() {
    if (!isHwOnline() && !SetOnline())
        openReport();
    if (!isHwOnline())
        return false;
    return DownloadScript() == 0;
}

int32_t TDeviceSession::StartSlotProgram() {
    int32_t status = lib_.zmScriptStart(OstrelHnd, slot());
    if (status != 0)
        view_.ShowErrorReport(report(
            {"Failed to start program", "Hint: the chosen slot might be e.g. running a program"},
            "zmScriptStart", {"Ostrel Handle", "Slot " + IntToStr(slot())}, status));
    return status;
}

void TDeviceSession::Run() {
    if (StartSlotProgram() != 0)
        return;
    FHwScriptRunning = true;
    setStartFace(true);
    view_.ActivateDeviceOutputPage();
}

void TDeviceSession::Stop(bool fromMenu) {
    int32_t status = lib_.zmScriptStop(OstrelHnd, slot(), kScriptStopNormal);
    if (status != 0 && fromMenu) {
        view_.ShowErrorReport(
            report({"Failed to stop program",
                    "Hint: check that the chosen slot is valid and actually running a program"},
                   "zmScriptStop",
                   {"Ostrel Handle", "Slot " + IntToStr(slot()), "zmSCRIPT_STOP_NORMAL"}, status));
        DebugLine("Program stop failed!");
    }
    FHwScriptRunning = false;
    setStartFace(false);
}

void TDeviceSession::Start(bool fromMenu) {
    if (FHwScriptRunning) {
        Stop(fromMenu);
        setStartFace(false);
        return;
    }
    if (isHwOnline() || SetOnline()) {
        Stop(fromMenu);
        if (view_.Compile() == 0) {
            view_.ActivateDeviceOutputPage();
            UpdateSubscriptions();
            if (DownloadProgram())
                Run();
        }
        return;
    }
    openReport();
}

void TDeviceSession::SendKey(const std::string& editText, uint16_t key,
                             const std::string& keyText) {
    if (editText.empty() || !isHwOnline())
        return;
    int32_t status = lib_.zmScriptSendEvent(OstrelHnd, slot(), kEventTypeKey, key, 0);
    if (status != 0)
        view_.ShowErrorReport(report(
            {"Failed to send event", "Hint: Check that the chosen slot and device are available"},
            "zmScriptSendEvent",
            {"Ostrel Handle", "Slot" + IntToStr(slot()), "zmEVENT_TYPE_KEY", keyText, "0"},
            status));
}

void TDeviceSession::UpdateSubscriptions() {
    view_.UpdateOutputButtons();
    RefreshChannelIdentity();
    DebugLine("SetUpSubscriptions canOpenChannel -> " + IntToStr(OstrelHnd));
    if (!isHwOnline())
        SetOnline();
    for (int s = 0; s < 4; ++s) {
        uint32_t mode = settings_.FActiveSlots[size_t(s)] ? kTextSubscribe : kTextUnsubscribe;
        int32_t status = lib_.zmScriptRequestText(OstrelHnd, static_cast<uint32_t>(s), mode);
        if (status != 0) {
            DebugLine("zmScriptRequestText slot: " + IntToStr(s));
            DebugLine("Error: " + IntToStr(status));
        }
    }
    int32_t status = lib_.zmScriptRequestText(
        OstrelHnd, kTextErrors, settings_.Fsubscribe_err ? kTextSubscribe : kTextUnsubscribe);
    if (status != 0) {
        DebugLine(settings_.Fsubscribe_err ? "zmScriptRequestText err"
                                           : "zmScriptRequestText err unsub");
        DebugLine("Error: " + IntToStr(status));
    }
    status = lib_.zmScriptRequestText(
        OstrelHnd, kTextDebug, settings_.Fsubscribe_debug ? kTextSubscribe : kTextUnsubscribe);
    if (status != 0) {
        DebugLine(settings_.Fsubscribe_debug ? "zmScriptRequestText dbg"
                                             : "zmScriptRequestText dbg unsub");
        DebugLine("Error: " + IntToStr(status));
    }
}

void TDeviceSession::Timer1Timer() {
    if (!isHwOnline())
        return;
    char buffer[1024] = {};
    int32_t textSlot = 0;
    uint32_t time = 0, flags = 0;
    if (lib_.zmScriptGetText(OstrelHnd, &textSlot, &time, &flags, buffer, sizeof buffer) == 0) {
        TDeviceOutputRow row;
        row.number = UIntToStr(fcntr);
        row.slot = textSlot == kSystemSlot ? "System" : IntToStr(textSlot);
        row.time = zplat::cformat("%10.4f", time / 1000.0);
        row.text = BufferText(buffer, sizeof buffer);
        view_.AddOutputRow(row);
        ++fcntr;
    }
    if (view_.OutputRowCount() > 1 && settings_.fautoscroll)
        view_.ScrollOutputToEnd();
}

void TDeviceSession::ToggleErrorSubscription() {
    settings_.Fsubscribe_err = !settings_.Fsubscribe_err;
    UpdateSubscriptions();
}

void TDeviceSession::ToggleAutoscroll() {
    settings_.fautoscroll = !settings_.fautoscroll;
    view_.UpdateOutputButtons();
}

void TDeviceSession::SlotPopupClick(int slot, bool ticked) {
    if (slot >= 0 && slot < 4)
        settings_.FActiveSlots[size_t(slot)] = ticked;
    UpdateSubscriptions();
}

} // namespace zide
