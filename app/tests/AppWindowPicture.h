// A window's client area as the window layer paints it, written as PNG by the test driver and
// decoded back to RGB by ImageMagick, for the main window's tests that read single pixels (the
// main window's code and tests see no Qt type). Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "testing/OrvShell.h"

namespace apptest {

struct WindowPicture {
    int width = 0;
    int height = 0;
    std::string rgb;  // rows top first, three bytes a pixel

    // 0xRRGGBB.
    uint32_t At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 3;
        return static_cast<uint32_t>(static_cast<uint8_t>(rgb[i])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(rgb[i + 1])) << 8 |
               static_cast<uint8_t>(rgb[i + 2]);
    }
};

// The picture of the window's client area; empty when it could not be grabbed or decoded.
inline WindowPicture GrabWindowPicture(HostTestDriver& driver, HostWindow& window,
                                       const std::string& name) {
    WindowPicture picture;
    const std::string base = ::testing::TempDir() + name;
    if (!driver.GrabToFile(window, base + ".png")) {
        ADD_FAILURE() << "no grab of " << name;
        return picture;
    }
    int status = -1;
    (void)OrvRunForOutput("convert " + OrvShellQuote(base + ".png") + " -depth 8 " +
                              OrvShellQuote("rgb:" + base + ".rgb"),
                          &status);
    std::ifstream in(base + ".rgb", std::ios::binary);
    picture.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const HostRect c = window.GetClientRect();
    if (status != 0 || picture.rgb.size() != static_cast<size_t>(c.Width()) * c.Height() * 3) {
        ADD_FAILURE() << "ImageMagick did not decode " << name;
        picture.rgb.clear();
        return picture;
    }
    picture.width = c.Width();
    picture.height = c.Height();
    return picture;
}

}  // namespace apptest
