#pragma once

// The offscreen platform with a screen of its own size, so the client's window (9:16 at 88 %
// of the screen's height) opens at a phone's size. Plain C++: the start-up bench has no Qt.

#include <cmath>
#include <cstdio>
#include <string>

namespace kvbench {

struct WindowSize {
    int width = 0;
    int height = 0;
    std::string Text() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// "1080x1920" -> {1080, 1920}; {0, 0} when it is not a size.
inline WindowSize ParseSize(const std::string &text)
{
    WindowSize s;
    if (std::sscanf(text.c_str(), "%dx%d", &s.width, &s.height) != 2 || s.width <= 0 || s.height <= 0)
        return {};
    return s;
}

// Writes the screen file into dir and returns the QT_QPA_PLATFORM value that uses it, or ""
// when the file cannot be written.
inline std::string OffscreenPlatform(const WindowSize &window, const std::string &dir)
{
    // The client takes 88 % of the screen's height, rounded down, and 9/16 of that as width.
    const int screenHeight = int(std::ceil(window.height / 0.88));
    const std::string path = dir + "/kv-screen-" + window.Text() + ".json";
    std::FILE *f = std::fopen(path.c_str(), "w");
    if (!f)
        return {};
    std::fprintf(f,
        "{ \"screens\": [ { \"name\": \"bench\", \"x\": 0, \"y\": 0, \"width\": %d, \"height\": %d,"
        " \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n",
        window.width, screenHeight);
    std::fclose(f);
    return "offscreen:configfile=" + path;
}

} // namespace kvbench
