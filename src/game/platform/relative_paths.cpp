#include <string_view>

#include "game/platform/files.h"

// Plain string rules, shared by every host's files layer, so a script is refused alike everywhere.
bool IsPlainRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (path.substr(start, slash - start) == "..") return false;
        start = slash + 1;
    }
    return path.back() != '/';
}
