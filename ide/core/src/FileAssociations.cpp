#include "zide/FileAssociations.h"

#include "zplat/registry.h"
#include "zplat/shellnotify.h"

namespace zide {

const char* const kProgId = "VyrIDE";

namespace {

void writeDefault(const std::string& path, const std::string& value,
                  const std::function<void(const std::string&)>& onError) {
    zplat::RegKey key;
    if (!key.create(zplat::RegRoot::CurrentUser, path))
        return;
    if (!key.writeString("", value) && onError)
        onError("Failed to set data for ''");
}

} // namespace

void RegisterFileAssociations(const std::string& programPath, bool sources, bool projects,
                              bool containers,
                              const std::function<void(const std::string&)>& onError) {
    const struct {
        bool ticked;
        const char* key;
    } types[] = {
        {sources, "Software\\Classes\\.q"},
        {projects, "Software\\Classes\\.qprj"},
        {containers, "Software\\Classes\\.qxe"},
    };
    for (const auto& t : types) {
        if (!t.ticked)
            continue;
        zplat::RegKey existing;
        if (existing.open(zplat::RegRoot::CurrentUser, t.key))
            continue;
        writeDefault(t.key, kProgId, onError);
    }
    writeDefault("Software\\Classes\\VyrIDE\\Shell\\Open", "&Open", onError);
    writeDefault("Software\\Classes\\VyrIDE\\Shell\\Open\\Command",
                 "\"" + programPath + "\" \"%1\"", onError);
    zplat::notifyAssociationsChanged();
}

} // namespace zide
