#include "game/platform/png.h"

#include <stb/stb_image_write.h>

#include <vector>

bool SavePng(const Surface& s, const std::string& path) {
    std::vector<unsigned char> rgb(SurfaceWidth * SurfaceHeight * 3);
    for (size_t i = 0; i < s.Pixels.size(); ++i) {
        rgb[i * 3] = RedOf(s.Pixels[i]);
        rgb[i * 3 + 1] = GreenOf(s.Pixels[i]);
        rgb[i * 3 + 2] = BlueOf(s.Pixels[i]);
    }
    return stbi_write_png(path.c_str(), SurfaceWidth, SurfaceHeight, 3, rgb.data(), SurfaceWidth * 3) != 0;
}
