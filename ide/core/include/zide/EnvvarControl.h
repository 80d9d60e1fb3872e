// The logic of the environment-variable window: reading the project's
// variables from the device, writing a typed value, adding and removing
// names, and the change notification that refreshes the list.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "zide/ZmEnvvar.h"

namespace zide {

class IChannelLibrary;
class TZmProject;

extern const char* const kEnvvarWindowCaption; // "Zelmar VYR: Environment Variables"

// What the logic needs of the window.
class IEnvvarView {
  public:
    virtual ~IEnvvarView() = default;
    virtual void ShowError(const std::string& text) = 0;
    virtual void ShowInfo(const std::string& text) = 0;
    // Refill the list from the dictionary.
    virtual void FillEnvvarList() = 0;
    virtual void SetOnlineControls(bool enabled) = 0;
    virtual void SetAutoRefreshChecked(bool checked) = 0;
    // Runs task on the window's thread; called from the channel library's
    // notification thread. A task for a window that is gone is dropped.
    virtual void PostToWindow(std::function<void()> task) = 0;
};

// Reads every variable of the dictionary from the device: type text and
// value, or "Unaccessable" / "Unreadable". Floats are written with the given
// decimal separator.
void ReadEnvvarValues(IChannelLibrary& library, int32_t handle, TZmEnvvar::Dict& dictionary,
                      char decimalSeparator);

class TEnvvarControl {
  public:
    // handle points at the main window's channel handle, so that the window
    // always sees the current state.
    TEnvvarControl(IChannelLibrary& library, TZmProject& project, const int32_t* handle,
                   IEnvvarView& view, char decimalSeparator = '.');
    // Removes the callback when it is enabled (its failure is reported).
    ~TEnvvarControl();
    TEnvvarControl(const TEnvvarControl&) = delete;
    TEnvvarControl& operator=(const TEnvvarControl&) = delete;

    void MarkOnline();
    void MarkOffline();
    // Reads all values while online; offline every value becomes "Unknown"
    // and the error message says so.
    void Refresh();
    // Adds a name; true when added (the list is then refreshed).
    bool Add(const std::string& name);
    // Writes valueText (an empty text for an integer becomes "0" first) to
    // the variable; panelType is the type text the details panel shows.
    void SetValue(const std::string& name, const std::string& panelType, std::string& valueText);
    void Remove(const std::string& name);
    // Registers or removes the change notification.
    void ToggleAutoRefresh();

    bool CallbackEnabled() const { return EnvCallbackEnabled; }
    bool Online() const { return *pOstrelHnd >= 0; }
    TZmEnvvar& Envvar() { return envvar_; }

    struct TCallbackContext;

  private:
    void registerCallback();
    void removeCallback();

    IChannelLibrary& lib_;
    TZmProject& Proj;
    const int32_t* pOstrelHnd;
    TZmEnvvar& envvar_;
    IEnvvarView& view_;
    char decimal_;
    bool EnvCallbackEnabled = false;
    std::shared_ptr<TCallbackContext> Context;
    std::shared_ptr<int> alive_;
};

} // namespace zide
