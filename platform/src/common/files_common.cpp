// The parts of the file layer that only build on the per-platform primitives.
#include <atomic>
#include <string>

#include "common/internal.h"
#include "zplat/files.h"
#include "zplat/lasterror.h"
#include "zplat/paths.h"

namespace zplat {

File::~File() {
    close();
}

File::File(File&& other) noexcept
    : handle_(other.handle_), text_(other.text_), pendingCr_(other.pendingCr_) {
    other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        text_ = other.text_;
        pendingCr_ = other.pendingCr_;
        other.handle_ = -1;
    }
    return *this;
}

size_t File::read(void* buffer, size_t length) {
    if (handle_ < 0) {
        setLastError(kErrorInvalidHandle);
        return 0;
    }
    if (text_) {
        size_t got = 0;
        fillText(buffer, length, got);
        return got;
    }
    auto* out = static_cast<char*>(buffer);
    size_t total = 0;
    while (total < length) {
        size_t n = 0;
        if (!detail::rawRead(handle_, out + total, length - total, n) || n == 0)
            break;
        total += n;
    }
    return total;
}

// Text mode: CR LF becomes LF; a lone CR stays. A CR at the end of one raw chunk
// waits in pendingCr_ until the next byte shows whether an LF follows.
bool File::fillText(void* buffer, size_t length, size_t& got) {
    auto* out = static_cast<char*>(buffer);
    got = 0;
    char chunk[4096];
    while (got < length) {
        size_t want = length - got;
        if (want > sizeof chunk)
            want = sizeof chunk;
        size_t n = 0;
        if (!detail::rawRead(handle_, chunk, want, n))
            return false;
        if (n == 0) {
            if (pendingCr_) {
                out[got++] = '\r';
                pendingCr_ = 0;
            }
            break;
        }
        for (size_t i = 0; i < n; ++i) {
            char c = chunk[i];
            if (pendingCr_) {
                pendingCr_ = 0;
                if (c != '\n') {
                    out[got++] = '\r';
                    if (got == length) {
                        // No room for c: step back so that it is read again.
                        detail::rawSeekCurrent(handle_,
                                               static_cast<int64_t>(i) - static_cast<int64_t>(n));
                        return true;
                    }
                }
            }
            if (c == '\r') {
                pendingCr_ = 1;
                continue;
            }
            out[got++] = c;
            if (got == length && i + 1 < n) {
                detail::rawSeekCurrent(handle_,
                                       static_cast<int64_t>(i + 1) - static_cast<int64_t>(n));
                return true;
            }
        }
    }
    return true;
}

bool fileExists(std::string_view path) {
    return fileStatus(path, nullptr);
}

bool isDirectory(std::string_view path) {
    FileStatus st;
    return fileStatus(path, &st) && st.isDirectory;
}

bool readFile(std::string_view path, std::string& out, bool textMode) {
    out.clear();
    File f;
    if (!f.open(path, OpenMode::Read, false))
        return false;
    int64_t sz = f.size();
    if (sz > 0)
        out.reserve(static_cast<size_t>(sz));
    char buf[65536];
    for (;;) {
        // read() gives 0 both at the end and on failure; only a failure sets the error.
        setLastError(kErrorSuccess);
        size_t n = f.read(buf, sizeof buf);
        if (n == 0) {
            if (getLastError() != kErrorSuccess)
                return false;
            break;
        }
        out.append(buf, n);
    }
    if (textMode) {
        size_t w = 0;
        for (size_t r = 0; r < out.size(); ++r) {
            if (out[r] == '\r' && r + 1 < out.size() && out[r + 1] == '\n')
                continue;
            out[w++] = out[r];
        }
        out.resize(w);
    }
    return true;
}

bool writeFile(std::string_view path, std::string_view data) {
    File f;
    if (!f.open(path, OpenMode::Write))
        return false;
    if (!f.write(data))
        return false;
    return f.close();
}

bool writeFileAtomic(std::string_view path, std::string_view data) {
    // A name of its own per writer, so that two writers never share a temporary file.
    static std::atomic<uint32_t> counter{0};
    std::string tmp = std::string(path) + "." + std::to_string(detail::currentProcessId()) + "-" +
                      std::to_string(counter.fetch_add(1)) + ".tmp~";
    File f;
    if (!f.open(tmp, OpenMode::Write))
        return false;
    // The data reaches the disk before the rename, so that a crash never leaves
    // an empty or partial file under the real name.
    bool ok = f.write(data) && f.sync();
    uint32_t err = getLastError();
    ok = f.close() && ok;
    if (ok && renameFile(tmp, path))
        return true;
    if (ok)
        err = getLastError();
    removeFile(tmp);
    setLastError(err);
    return false;
}

bool makeDirectories(std::string_view path) {
    std::string p = toNativeSeparators(path);
    size_t start = 1;
    if (p.size() >= 2 && p[1] == ':') {
        start = 3; // "C:\" is never created
    } else if (p.size() >= 2 && isSeparator(p[0]) && isSeparator(p[1])) {
        // "\\server\share\" is never created either.
        int seps = 0;
        for (start = 2; start < p.size() && seps < 2; ++start) {
            if (isSeparator(p[start]))
                ++seps;
        }
    }
    for (size_t i = start; i < p.size(); ++i) {
        if (isSeparator(p[i]) && !isSeparator(p[i - 1])) {
            std::string part = p.substr(0, i);
            if (!isDirectory(part) && !makeDirectory(part))
                return false;
        }
    }
    if (!p.empty() && isSeparator(p.back()) && p.size() > start)
        return isDirectory(p);
    return makeDirectory(p);
}

} // namespace zplat
