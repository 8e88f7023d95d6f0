// The files layer of the browser build: the page keeps the files (in memory; the high-score
// file also in the browser's local storage), and each call hands it a whole file at once, so
// a replaced file is the old one or the new one. One game runs per page: no locks, no
// temporaries, no links.
#include "game/platform/files.h"

#include <algorithm>
#include <string>
#include <vector>

#define KORRIVAN_IMPORT(name) __attribute__((import_module("korrivan"), import_name(name)))

extern "C" {
// Bytes in the file at `path`; FileMissing or FileIsFolder when there is none.
KORRIVAN_IMPORT("file_size") int32_t korrivan_file_size(const char* path, uint32_t pathBytes);
// Copies up to `capacity` bytes of the file into `out`; answers how many.
KORRIVAN_IMPORT("file_read") uint32_t korrivan_file_read(const char* path, uint32_t pathBytes, char* out, uint32_t capacity);
// Replaces the file whole; 0 when the page could not keep it (its storage is full).
KORRIVAN_IMPORT("file_replace") int32_t korrivan_file_replace(const char* path, uint32_t pathBytes, const char* bytes,
                                                               uint32_t count);
// An output written as it goes: a handle (0 on failure), its writes (0 on failure), its close.
KORRIVAN_IMPORT("output_open") int32_t korrivan_output_open(const char* path, uint32_t pathBytes);
KORRIVAN_IMPORT("output_write") int32_t korrivan_output_write(int32_t handle, const char* bytes, uint32_t count);
KORRIVAN_IMPORT("output_close") int32_t korrivan_output_close(int32_t handle);
}

namespace {

constexpr int32_t FileMissing = -1;
constexpr int32_t FileIsFolder = -2;

uint32_t Bytes(const std::string& s) { return static_cast<uint32_t>(s.size()); }

// The path's parts with "." and empty ones dropped and ".." taken back.
std::vector<std::string> PartsOf(std::string_view path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        const std::string_view part = path.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        start = slash + 1;
    }
    return parts;
}

}  // namespace

ReadStatus ReadWholeFile(const std::string& path, const ReadLimits& limits, std::string& text, std::string& why) {
    text.clear();
    if (path == "-") {
        why = "the page has no standard input";
        return ReadStatus::Failed;
    }
    const int32_t size = korrivan_file_size(path.data(), Bytes(path));
    if (size == FileMissing) {
        why = "no such file";
        return ReadStatus::Missing;
    }
    if (size < 0) {
        why = "not a regular file; left as it is";
        return ReadStatus::Failed;
    }
    const auto whole = static_cast<size_t>(size);
    if (whole > limits.MaxBytes && !limits.CutLonger) {
        why = "larger than " + std::to_string(limits.MaxBytes) + " bytes";
        return ReadStatus::Failed;
    }
    text.resize(std::min(whole, limits.MaxBytes));
    text.resize(korrivan_file_read(path.data(), Bytes(path), text.data(), static_cast<uint32_t>(text.size())));
    return ReadStatus::Read;
}

bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& why) {
    if (korrivan_file_size(path.data(), Bytes(path)) == FileIsFolder) {
        why = "not a regular file; left as it is";
        return false;
    }
    if (korrivan_file_replace(path.data(), Bytes(path), bytes.data(), static_cast<uint32_t>(bytes.size())) == 0) {
        why = "the browser's storage refused it (full, or switched off)";
        return false;
    }
    return true;
}

bool ReplaceFileInFolder(const std::string& folder, const std::string& relative, std::string_view bytes,
                         std::string& why) {
    if (!IsPlainRelativePath(relative)) {
        why = "not a plain relative path";
        return false;
    }
    return ReplaceFile(folder.empty() ? relative : folder + "/" + relative, bytes, why);
}

// The page keeps no links.
bool MayFollowLinkAt(const std::string&, std::string&) { return true; }

std::string FirstLinkInFolder(const std::string&, const std::string&) { return {}; }

bool IsFolder(const std::string& path) { return korrivan_file_size(path.data(), Bytes(path)) == FileIsFolder; }

bool SameFile(const std::string& a, const std::string& b) { return PartsOf(a) == PartsOf(b); }

bool LockFolderOf(const std::string&, FolderLock& lock) {
    lock.Handle = 0;
    return true;
}

void UnlockFolder(FolderLock& lock) { lock.Handle = -1; }

void RemoveStaleTemporaries(const std::string&) {}

bool OpenOutputFile(OutputFile& f, const std::string& path, std::string& why) {
    f.Failed = false;
    f.Handle = korrivan_output_open(path.data(), Bytes(path));
    if (f.Handle > 0) return true;
    f.Handle = -1;
    why = "the page cannot create it";
    return false;
}

bool WriteOutput(OutputFile& f, std::string_view bytes, std::string& why) {
    if (f.Handle < 0 || f.Failed) return false;
    if (korrivan_output_write(f.Handle, bytes.data(), static_cast<uint32_t>(bytes.size())) != 0) return true;
    f.Failed = true;
    why = "the browser's storage refused it";
    return false;
}

// The page keeps an output whole as it is written and hands it on at the close.
bool PlaceOutput(OutputFile& f, std::string&) { return f.Handle >= 0 && !f.Failed; }

bool CloseOutput(OutputFile& f, std::string& why) {
    if (f.Handle < 0) return !f.Failed;
    const bool ok = korrivan_output_close(f.Handle) != 0 && !f.Failed;
    f.Handle = -1;
    if (!ok) why = "the browser's storage refused it";
    return ok;
}

// The page keeps no folders of its own to list: it keeps no replays there.
bool ListFolderFiles(const std::string&, std::vector<FolderFile>& out, std::string& why) {
    out.clear();
    why = "the page lists no folders";
    return false;
}

bool RemoveFileInFolder(const std::string&, const std::string&, std::string& why) {
    why = "the page lists no folders";
    return false;
}
