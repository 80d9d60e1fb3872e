#include "ScSourceImage.h"

#include "ScMessages.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"

namespace {

void warnNotIncluded(const std::string& name) {
    callback_printf("Warning: Could not read '%s'; the source is not included.\n", name.c_str());
}

} // namespace

bool ScSourceImageBuilder::measure(const std::string* constants,
                                   const std::vector<std::string>& files) {
    constants_ = constants;
    files_.clear();
    measured_ = false;
    measuredLength_ = 1;
    if (constants)
        measuredLength_ += constants->size() + 11;
    for (const std::string& name : files) {
        zplat::FileStatus status;
        if (!zplat::fileStatus(name, &status) || status.isDirectory) {
            warnNotIncluded(name);
            return false;
        }
        files_.push_back({name, static_cast<size_t>(status.size)});
        measuredLength_ += name.size() + 1 + static_cast<size_t>(status.size) + 1;
    }
    measured_ = true;
    return true;
}

bool ScSourceImageBuilder::build(std::string& image) {
    image.clear();
    if (!measured_)
        return false;
    image.reserve(measuredLength_);
    if (constants_) {
        image.append("constants", 9);
        image += '\0';
        image += *constants_;
        image += '\0';
    }
    for (const Part& part : files_) {
        zplat::File file;
        if (!file.open(part.name, zplat::OpenMode::Read)) {
            warnNotIncluded(part.name);
            image.clear();
            return false;
        }
        image += part.name;
        image += '\0';
        size_t start = image.size();
        image.resize(start + part.length);
        zplat::setLastError(zplat::kErrorSuccess);
        size_t got = file.read(image.data() + start, part.length);
        if (got < part.length && zplat::getLastError() != zplat::kErrorSuccess) {
            warnNotIncluded(part.name);
            image.clear();
            return false;
        }
        image.resize(start + got);
        image += '\0';
    }
    image += '\0';
    return true;
}

std::string ScBuildSourceImage(const std::string* constants,
                               const std::vector<std::string>& files) {
    ScSourceImageBuilder builder;
    std::string image;
    if (!builder.measure(constants, files) || !builder.build(image))
        return {};
    return image;
}
