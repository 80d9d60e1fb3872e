#include "zide/EnvvarControl.h"

#include <mutex>
#include <vector>

#include "zide/ChannelLibrary.h"
#include "zide/Global.h"
#include "zide/ZmProject.h"

namespace zide {

const char* const kEnvvarWindowCaption = "Zelmar VYR: Environment Variables";

// What the notification thread sees: the handle at registration and how to
// reach the window. A context whose removal failed may still be called by
// the library, so it outlives its window, with onChange emptied.
struct TEnvvarControl::TCallbackContext {
    std::mutex m;
    std::function<void()> onChange;
    int32_t HwHnd = -1;
};

namespace {

// Contexts the library may still hold (their removal failed); kept for good.
std::vector<std::shared_ptr<TEnvvarControl::TCallbackContext>>& orphanedContexts() {
    static auto* list = new std::vector<std::shared_ptr<TEnvvarControl::TCallbackContext>>;
    return *list;
}
std::mutex& orphanMutex() {
    static auto* m = new std::mutex;
    return *m;
}

void ZK_STDCALL EnvvarNotifyCallback(int32_t, void* context, uint32_t notifyEvent) {
    if (notifyEvent != kNotifyEnvvar || !context)
        return;
    auto* ctx = static_cast<TEnvvarControl::TCallbackContext*>(context);
    std::lock_guard<std::mutex> lock(ctx->m);
    if (ctx->onChange)
        ctx->onChange();
}

} // namespace

void ReadEnvvarValues(IChannelLibrary& library, int32_t handle, TZmEnvvar::Dict& dictionary,
                      char decimalSeparator) {
    for (auto& [name, rec] : dictionary) {
        int32_t type = 0, size = 0;
        int64_t var = library.zmScriptEnvvarOpen(handle, name.c_str(), &type, &size);
        if (var < 0) {
            rec.eValue = "Unaccessable";
            continue;
        }
        rec.eValue = "Unreadable";
        switch (type) {
        case 1: {
            rec.eType = "int";
            int32_t v = 0;
            if (library.zmScriptEnvvarGetInt(var, &v) == 0)
                rec.eValue = IntToStr(v);
            break;
        }
        case 2: {
            rec.eType = "float";
            float v = 0;
            if (library.zmScriptEnvvarGetFloat(var, &v) == 0)
                rec.eValue = FloatToStr(v, decimalSeparator);
            break;
        }
        case 3: {
            rec.eType = "char [" + IntToStr(size) + "]";
            std::vector<char> buffer(static_cast<size_t>(size > 0 ? size : 0) + 1, 0);
            if (library.zmScriptEnvvarGetData(var, buffer.data(), 0, size) == 0)
                rec.eValue = BufferText(buffer.data(), buffer.size());
            break;
        }
        default:
            break;
        }
        library.zmScriptEnvvarClose(var);
    }
}

TEnvvarControl::TEnvvarControl(IChannelLibrary& library, TZmProject& project, const int32_t* handle,
                               IEnvvarView& view, char decimalSeparator)
    : lib_(library), Proj(project), pOstrelHnd(handle), envvar_(project.ProjEnvVar), view_(view),
      decimal_(decimalSeparator), alive_(std::make_shared<int>(0)) {
    if (*pOstrelHnd >= 0)
        MarkOnline();
    else
        MarkOffline();
    view_.FillEnvvarList();
}

TEnvvarControl::~TEnvvarControl() {
    if (EnvCallbackEnabled)
        removeCallback();
    if (Context) {
        std::lock_guard<std::mutex> lock(Context->m);
        Context->onChange = nullptr;
    }
}

void TEnvvarControl::MarkOnline() {
    view_.SetOnlineControls(true);
}

void TEnvvarControl::MarkOffline() {
    view_.SetOnlineControls(false);
}

void TEnvvarControl::Refresh() {
    if (!Online()) {
        for (auto& entry : envvar_.GetDict())
            entry.second.eValue = kEnvvarUnknown;
        view_.FillEnvvarList();
        view_.ShowError("Could not read any envvar, device is not online.");
        return;
    }
    ReadEnvvarValues(lib_, *pOstrelHnd, envvar_.GetDict(), decimal_);
    view_.FillEnvvarList();
}

bool TEnvvarControl::Add(const std::string& name) {
    bool added = envvar_.AddEnvvar(name, [this](const std::string& text) { view_.ShowInfo(text); });
    if (added)
        Refresh();
    return added;
}

void TEnvvarControl::SetValue(const std::string& name, const std::string& panelType,
                              std::string& valueText) {
    if (!Online())
        return;
    const int32_t handle = *pOstrelHnd;
    int32_t type = 0, size = 0;
    int64_t var = lib_.zmScriptEnvvarOpen(handle, name.c_str(), &type, &size);
    if (var < 0) {
        view_.ShowError("zmScriptEnvvarOpenValue(" + IntToStr(handle) + ", \"" + name +
                        "\"...) failed with " + IntToStr(var) + ".");
        return;
    }
    int32_t outcome = -999;
    switch (type) {
    case 1: {
        if (valueText.empty())
            valueText = "0";
        int32_t v = 0;
        if (!TryStrToInt(valueText, v)) {
            view_.ShowError(
                "Setting envvar of type int failed: " + InvalidIntegerMessage(valueText) + ".");
            break;
        }
        outcome = lib_.zmScriptEnvvarSetInt(var, v);
        break;
    }
    case 2: {
        double v = 0;
        if (!TryStrToFloat(valueText, decimal_, v)) {
            view_.ShowError(
                "Setting envvar of type float failed: " + InvalidFloatMessage(valueText) + ".");
            break;
        }
        outcome = lib_.zmScriptEnvvarSetFloat(var, static_cast<float>(v));
        break;
    }
    case 3: {
        // The variable's whole size from offset 0: the text, then zero bytes.
        std::vector<char> bytes(static_cast<size_t>(size > 0 ? size : 0), 0);
        for (size_t i = 0; i < bytes.size() && i < valueText.size(); ++i)
            bytes[i] = valueText[i];
        outcome = lib_.zmScriptEnvvarSetData(var, bytes.data(), 0, size);
        break;
    }
    default:
        view_.ShowError("Unknown envvar type \"" + panelType + "\". Cannot set value.");
        outcome = -900;
        break;
    }
    if (outcome != 0 && outcome != -999)
        view_.ShowError("Failed to set " + name + " to " + valueText +
                        ". Status: " + IntToStr(outcome));
    lib_.zmScriptEnvvarClose(var);
    ReadEnvvarValues(lib_, handle, envvar_.GetDict(), decimal_);
    view_.FillEnvvarList();
}

void TEnvvarControl::Remove(const std::string& name) {
    envvar_.RemoveEnvvar(name);
    view_.FillEnvvarList();
}

void TEnvvarControl::ToggleAutoRefresh() {
    if (!Online()) {
        view_.ShowError("Could not register envvar callback, device is not online.");
        return;
    }
    if (EnvCallbackEnabled)
        removeCallback();
    else
        registerCallback();
    view_.SetAutoRefreshChecked(EnvCallbackEnabled);
}

void TEnvvarControl::registerCallback() {
    auto ctx = std::make_shared<TCallbackContext>();
    ctx->HwHnd = *pOstrelHnd;
    std::weak_ptr<int> alive = alive_;
    TZmEnvvar::Dict* dict = &envvar_.GetDict();
    IChannelLibrary* lib = &lib_;
    IEnvvarView* view = &view_;
    const int32_t handle = ctx->HwHnd;
    const char decimal = decimal_;
    // The notification thread only hands the work to the window's thread,
    // which owns the dictionary and the list.
    ctx->onChange = [=]() {
        view->PostToWindow([=]() {
            if (alive.expired())
                return;
            ReadEnvvarValues(*lib, handle, *dict, decimal);
            view->FillEnvvarList();
        });
    };
    int32_t status =
        lib_.zmSetNotifyCallback(ctx->HwHnd, EnvvarNotifyCallback, ctx.get(), kNotifyEnvvar);
    if (status != 0) {
        view_.ShowError("Call to zmSetNotifyCallback(" + IntToStr(ctx->HwHnd) +
                        " ...) failed, resulted in: " + IntToStr(status));
        return;
    }
    Context = ctx;
    EnvCallbackEnabled = true;
}

void TEnvvarControl::removeCallback() {
    const int32_t handle = *pOstrelHnd;
    int32_t status = lib_.zmSetNotifyCallback(handle, nullptr, &envvar_, kNotifyEnvvar);
    if (status != 0) {
        view_.ShowError("Failed to remove callback, zmSetNotifyCallback(" + IntToStr(handle) +
                        " ...) resulted in: " + IntToStr(status));
        if (Context) {
            {
                std::lock_guard<std::mutex> lock(Context->m);
                Context->onChange = nullptr;
            }
            std::lock_guard<std::mutex> lock(orphanMutex());
            orphanedContexts().push_back(Context);
        }
    } else if (Context) {
        std::lock_guard<std::mutex> lock(Context->m);
        Context->onChange = nullptr;
    }
    Context.reset();
    EnvCallbackEnabled = false;
}

} // namespace zide
