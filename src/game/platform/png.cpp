/*
 * Turns the surface's pixels into PNG bytes in memory and hands them to the files layer to replace
 * the target file.
 */
#include "game/platform/png.h"

#include <stb/stb_image_write.h>

#include <vector>

#include "game/platform/files.h"

std::string EncodePng(const Surface& s) {
    std::vector<unsigned char> rgb(SurfaceWidth * SurfaceHeight * 3);
    for (size_t i = 0; i < s.Pixels.size(); ++i) {
        rgb[i * 3] = RedOf(s.Pixels[i]);
        rgb[i * 3 + 1] = GreenOf(s.Pixels[i]);
        rgb[i * 3 + 2] = BlueOf(s.Pixels[i]);
    }
    std::string bytes;
    auto append = [](void* to, void* data, int size) {
        static_cast<std::string*>(to)->append(static_cast<const char*>(data), static_cast<size_t>(size));
    };
    // The encoder returns zero on failure; the bytes are then emptied, and SavePng takes an empty
    // string as the sign of failure and leaves the old file alone.
    if (!stbi_write_png_to_func(append, &bytes, SurfaceWidth, SurfaceHeight, 3, rgb.data(), SurfaceWidth * 3))
        bytes.clear();
    return bytes;
}

bool SavePng(const Surface& s, const std::string& folder, const std::string& relative, std::string& why) {
    const std::string bytes = EncodePng(s);
    if (bytes.empty()) {
        why = "the picture could not be encoded";
        return false;
    }
    return ReplaceFileInFolder(folder, relative, bytes, why);
}
