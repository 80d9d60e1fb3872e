#include <mutex>

#include "common/internal.h"
#include "zplat/trace.h"

namespace zplat {

namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

DebugOutputSink& sink() {
    static DebugOutputSink s;
    return s;
}

} // namespace

void setDebugOutputSink(DebugOutputSink newSink) {
    std::lock_guard<std::mutex> lock(sinkMutex());
    sink() = std::move(newSink);
}

void debugOutput(const char* text) {
    if (!text)
        return;
    std::lock_guard<std::mutex> lock(sinkMutex());
    if (sink()) {
        sink()(text);
        return;
    }
    detail::systemDebugOutput(text);
}

} // namespace zplat
