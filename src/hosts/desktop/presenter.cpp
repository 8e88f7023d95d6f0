#include "hosts/desktop/presenter.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

// The picture is compared with what the window shows in tiles of this many source pixels.
constexpr int TileRows = 8;
constexpr int TileColumns = 20;
static_assert(SurfaceWidth % TileColumns == 0);

// True when a GL renderer draws on the CPU (Mesa's llvmpipe under Xvfb, for one): drawing
// straight into the window's pixels then does the same work with far less CPU time.
bool DrawsOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return true;
    if (info.flags & SDL_RENDERER_SOFTWARE) return true;
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned GlRenderer = 0x1F01;
    const char* name = getString ? reinterpret_cast<const char*>(getString(GlRenderer)) : nullptr;
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, soft)) return true;
    return false;
}

// A machine with no GPU device would only get an emulated GL, and loading one costs
// some 70 MB that stay with the process even when it is dropped again.
bool MachineHasGpu() {
    std::error_code ec;
    for (const char* dir : {"/dev/dri", "/dev"}) {
        for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            if (std::strcmp(dir, "/dev/dri") == 0 || name.rfind("nvidia", 0) == 0) return true;
        }
    }
    return false;
}

// 0xRRGGBB in a 32-bit word, as the window's pixels usually are.
bool IsXrgb(const SDL_Surface* s) {
    return s && (s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888);
}

// Colour values are red + 256 green + 65536 blue.
inline uint32_t XrgbOf(Colour c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

}  // namespace

bool Presenter::Start(SDL_Window* window, MenuBar& bar, std::string& error) {
    Window = window;
    Bar = &bar;
    // No vsync: the game paces itself, and a blocking present would disturb its frame clock.
    const char* forced = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool forcedDriver = forced && *forced;
    if (forcedDriver || MachineHasGpu()) Renderer = SDL_CreateRenderer(Window, -1, SDL_RENDERER_ACCELERATED);
    const bool keep = Renderer && (forcedDriver || !DrawsOnTheCpu(Renderer));
    if (keep) {
        Picture = SDL_CreateTexture(Renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, SurfaceWidth,
                                    SurfaceHeight + MaxStripRows);
        if (!Picture) {
            error = std::string("cannot create the picture texture (") + SDL_GetError() + ")";
            return false;
        }
        if (!Bar->AttachRenderer(Renderer)) {
            error = "cannot start the menu bar";
            return false;
        }
        return true;
    }
    if (Renderer) SDL_DestroyRenderer(Renderer);
    Renderer = nullptr;
    IntoWindow = true;
    if (!BindWindowPixels()) {
        error = std::string("cannot draw in the window (") + SDL_GetError() + ")";
        return false;
    }
    return true;
}

// Without a GPU: a software renderer on the window's current pixels, for the menu bar.
// The window gets new pixels when its size changes (fullscreen), and the renderer with them.
bool Presenter::BindWindowPixels() {
    SDL_Surface* pixels = SDL_GetWindowSurface(Window);
    if (!IsXrgb(pixels)) return false;
    if (pixels == WindowPixels && Renderer) return true;
    Bar->DetachRenderer();
    if (Renderer) SDL_DestroyRenderer(Renderer);
    Renderer = SDL_CreateSoftwareRenderer(pixels);
    WindowPixels = Renderer ? pixels : nullptr;
    WholeWindow = true;
    return Renderer && Bar->AttachRenderer(Renderer);
}

void Presenter::Stop() {
    if (Bar) Bar->DetachRenderer();
    if (Picture) SDL_DestroyTexture(Picture);
    if (Renderer) SDL_DestroyRenderer(Renderer);
    Picture = nullptr;
    Renderer = nullptr;
    WindowPixels = nullptr;
}

void Presenter::DrawPictureByRenderer(const PictureRect& r) {
    if (PictureStale) {
        void* texels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(Picture, nullptr, &texels, &pitch) == 0) {
            for (int y = 0; y < Rows; ++y) {
                auto* to = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) + static_cast<ptrdiff_t>(y) * pitch);
                const Colour* from = &Shown[static_cast<size_t>(y) * SurfaceWidth];
                for (int x = 0; x < SurfaceWidth; ++x) to[x] = XrgbOf(from[x]);
            }
            SDL_UnlockTexture(Picture);
        }
    }
    const SDL_Rect src{0, 0, SurfaceWidth, Rows};
    const SDL_Rect dst{r.X, r.Y, r.Width, r.Height};
    SDL_RenderCopy(Renderer, Picture, &src, &dst);
}

// Scales the source rectangle [x0, x1) x [y0, y1) of the latest picture into the window.
void Presenter::WriteTiles(const PictureRect& r, int x0, int y0, int x1, int y1) {
    const int s = r.Scale;
    SDL_Rect area{r.X + x0 * s, r.Y + y0 * s, (x1 - x0) * s, (y1 - y0) * s};
    SDL_Rect visible;
    const SDL_Rect window{0, 0, WindowPixels->w, WindowPixels->h};
    if (!SDL_IntersectRect(&area, &window, &visible)) return;
    if (!SDL_RectEquals(&area, &visible)) {
        // Only when the window is smaller than the picture at scale 1.
        for (int y = visible.y; y < visible.y + visible.h; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(WindowPixels->pixels) + static_cast<ptrdiff_t>(y) * WindowPixels->pitch);
            for (int x = visible.x; x < visible.x + visible.w; ++x)
                row[x] = XrgbOf(Shown[static_cast<size_t>((y - r.Y) / s) * SurfaceWidth + (x - r.X) / s]);
        }
        Updated.push_back(visible);
        return;
    }
    auto* base = static_cast<uint8_t*>(WindowPixels->pixels);
    const int pitch = WindowPixels->pitch;
    const size_t rowBytes = static_cast<size_t>(area.w) * sizeof(uint32_t);
    for (int y = y0; y < y1; ++y) {
        uint8_t* first = base + static_cast<ptrdiff_t>(area.y + (y - y0) * s) * pitch + static_cast<ptrdiff_t>(area.x) * 4;
        auto* row = reinterpret_cast<uint32_t*>(first);
        const Colour* from = &Shown[static_cast<size_t>(y) * SurfaceWidth];
        for (int x = x0; x < x1; ++x) std::fill_n(row + (x - x0) * s, s, XrgbOf(from[x]));
        for (int k = 1; k < s; ++k) std::memcpy(first + static_cast<ptrdiff_t>(k) * pitch, first, rowBytes);
    }
    Updated.push_back(area);
}

void Presenter::DrawPictureIntoWindow(const PictureRect& r, bool whole) {
    if (!whole && !PictureStale) return;
    if (SDL_MUSTLOCK(WindowPixels) && SDL_LockSurface(WindowPixels) != 0) return;
    constexpr int Tiles = SurfaceWidth / TileColumns;
    for (int y0 = 0; y0 < Rows; y0 += TileRows) {
        const int y1 = std::min(Rows, y0 + TileRows);
        std::array<bool, Tiles> changed{};
        if (whole) changed.fill(true);
        for (int y = y0; y < y1 && !whole; ++y) {
            const Colour* now = &Shown[static_cast<size_t>(y) * SurfaceWidth];
            const Colour* was = &Drawn[static_cast<size_t>(y) * SurfaceWidth];
            if (std::memcmp(now, was, SurfaceWidth * sizeof(Colour)) == 0) continue;
            for (int t = 0; t < Tiles; ++t)
                changed[t] = changed[t] ||
                             std::memcmp(now + t * TileColumns, was + t * TileColumns, TileColumns * sizeof(Colour)) != 0;
        }
        // Each run of changed tiles along the band is written as one rectangle.
        for (int t = 0; t < Tiles;) {
            if (!changed[t]) {
                ++t;
                continue;
            }
            const int first = t;
            while (t < Tiles && changed[t]) ++t;
            const int x0 = first * TileColumns, x1 = t * TileColumns;
            WriteTiles(r, x0, y0, x1, y1);
            for (int y = y0; y < y1; ++y)
                std::copy_n(&Shown[static_cast<size_t>(y) * SurfaceWidth + x0], x1 - x0,
                            &Drawn[static_cast<size_t>(y) * SurfaceWidth + x0]);
        }
    }
    if (SDL_MUSTLOCK(WindowPixels)) SDL_UnlockSurface(WindowPixels);
}

void Presenter::SetStrip(const Surface& strip, int rows) {
    rows = std::clamp(rows, 0, MaxStripRows);
    if (SurfaceHeight + rows != Rows) {
        Rows = SurfaceHeight + rows;
        WholeWindow = true;
    }
    std::copy_n(strip.Pixels.begin(), static_cast<size_t>(rows) * SurfaceWidth,
                Shown.begin() + static_cast<ptrdiff_t>(SurfaceWidth) * SurfaceHeight);
    PictureStale = true;
}

// Composes the window's picture; false when there is nothing to draw on.
bool Presenter::Draw(std::vector<InputEvent>& out, bool& opened) {
    opened = false;
    if (IntoWindow && !BindWindowPixels()) return false;
    int width = 0, height = 0;
    if (IntoWindow) {
        width = WindowPixels->w;
        height = WindowPixels->h;
    } else {
        SDL_GetRendererOutputSize(Renderer, &width, &height);
    }
    // The bar, its menus and dialogs take the picture's scale; in fullscreen it lies over
    // the picture, whose scale the screen alone decides.
    const bool overBar = Bar->LayoutHeight() == 0;
    const PictureRect r = overBar ? FitPicture(width, height, 0, Rows)
                                  : FitPictureBelowScaledBar(width, height, Bar->BaseHeight(), Rows);
    Bar->SetUiScale(MenuScaleFor(r.Scale));
    Bar->SetRoomAbovePicture(r.Y);
    const Clock::time_point now = Clock::now();
    const bool build = Bar->DueForBuild(now);
    if (build) opened = Bar->Build(Window, out);
    const int barHeight = Bar->LayoutHeight();
    // A bar shown over the picture (fullscreen) is drawn afresh with the picture under it.
    const bool overlay = Bar->Visible() && barHeight == 0;
    if (Bar->Visible() != BarWasVisible) WholeWindow = true;
    BarWasVisible = Bar->Visible();
    Placed = r;
    if (r.Scale != CurrentScale) WholeWindow = true;
    CurrentScale = r.Scale;
    const bool whole = WholeWindow || overlay || Bar->IsOpen() || Bar->WasOpen() || !IntoWindow;
    Updated.clear();
    // Letterboxed (fullscreen) there is room around the picture; otherwise it and the bar
    // cover every pixel.
    if (whole && (r.X > 0 || r.Y > barHeight || r.Width < width || r.Y + r.Height < height)) {
        SDL_SetRenderDrawColor(Renderer, 0, 0, 0, 255);
        SDL_RenderClear(Renderer);
        SDL_RenderFlush(Renderer);
    }
    if (IntoWindow) {
        DrawPictureIntoWindow(r, whole);
    } else {
        DrawPictureByRenderer(r);
    }
    if (Bar->Visible()) Bar->Draw(Renderer, width, whole, build, IntoWindow && !overlay, Updated);
    SDL_RenderFlush(Renderer);
    if (whole) {
        Updated.clear();
        Updated.push_back(SDL_Rect{0, 0, width, height});
    }
    PictureStale = false;
    WholeWindow = false;
    LastRender = Clock::now();
    return true;
}

void Presenter::Show() {
    if (!IntoWindow) {
        SDL_RenderPresent(Renderer);
    } else if (!Updated.empty()) {
        SDL_UpdateWindowSurfaceRects(Window, Updated.data(), static_cast<int>(Updated.size()));
    }
}

bool Presenter::ReadPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
    bool ok = true;
    if (IntoWindow) {
        width = WindowPixels->w;
        height = WindowPixels->h;
        pixels.resize(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * width],
                        static_cast<const uint8_t*>(WindowPixels->pixels) + static_cast<ptrdiff_t>(y) * WindowPixels->pitch,
                        static_cast<size_t>(width) * 4);
    } else {
        SDL_GetRendererOutputSize(Renderer, &width, &height);
        pixels.assign(static_cast<size_t>(width) * height, 0);
        ok = SDL_RenderReadPixels(Renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                                  width * static_cast<int>(sizeof(uint32_t))) == 0;
    }
    Show();
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return ok;
}

