/*
 * Recolours 24-bit pixels, stored blue, green, red, through one curve per colour and a master
 * curve, and converts the curves to and from a "TONE" command. Apply folds the four tables into
 * three, so the pixel loop costs one lookup per byte. ParseParameterText collects the points in
 * local curves and assigns them to the members only after every group has been read, so a command
 * refused on the way leaves the picture settings as they were.
 */
#include "plugins/filters/FxToneCurve.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/XpFormat.h"
#include "plugins/filters/FxParameterText.h"

namespace {

constexpr const char* kChannelNames[FxToneCurve::kChannelCount] = {"R", "G", "B", "RGB"};

// Reads " PT<x>:<y>" at text as sscanf does; false unless both numbers are there and finite.
bool ReadPoint(const char* text, XpToneCurve::Point* point) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    if (p[0] != 'P' || p[1] != 'T') {
        return false;
    }
    const char* stop = nullptr;
    point->x = FxReadReal(p + 2, &stop);
    // FxReadReal reports a missing number by setting stop to the start it was given; the 0 it
    // returns could also be a real value.
    if (stop == p + 2 || *stop != ':') {
        return false;
    }
    const char* y = stop + 1;
    point->y = FxReadReal(y, &stop);
    // The finite test is needed because FxReadReal accepts "inf" and "nan" as numbers.
    return stop != y && std::isfinite(point->x) && std::isfinite(point->y);
}

}  // namespace

FxToneCurve::FxToneCurve() = default;

FxToneCurve::~FxToneCurve() = default;

bool FxToneCurve::Apply(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst,
                        int32_t /*flags*/) {
    if (src == nullptr || dst == nullptr || width < 1 || height < 1) {
        return true;
    }
    const unsigned char* tables[kChannelCount];
    for (int c = 0; c < kChannelCount; ++c) {
        tables[c] = curves_[c].GetTable8(256);
        if (tables[c] == nullptr) {
            // Without a table the picture stays as it is, still written whole.
            std::memcpy(dst, src, static_cast<size_t>(FxRowStride(width) * height));
            return true;
        }
    }
    uint8_t blue[256];
    uint8_t green[256];
    uint8_t red[256];
    // The master curve acts first and its result indexes the colour curve; swapping them would
    // change the picture. If master maps 100 to 120 and red maps 120 to 130, red[100] becomes 130.
    for (int v = 0; v < 256; ++v) {
        const int master = tables[kMaster][v];
        red[v] = tables[kRed][master];
        green[v] = tables[kGreen][master];
        blue[v] = tables[kBlue][master];
    }
    const int64_t stride = FxRowStride(width);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + y * stride;
        uint8_t* out = dst + y * stride;
        for (int32_t x = 0; x < width; ++x) {
            out[0] = blue[in[0]];
            out[1] = green[in[1]];
            out[2] = red[in[2]];
            in += 3;
            out += 3;
        }
    }
    return true;
}

const char* FxToneCurve::GetParameterText() {
    try {
        XpStringA text("TONE");
        for (int c = 0; c < kChannelCount; ++c) {
            text.AppendFormat(" %sCOUNT%d", kChannelNames[c], curves_[c].GetPointCount());
            for (const XpToneCurve::Point& point : curves_[c].GetControlPoints()) {
                text.AppendFormat(" PT%lf:%lf", point.x, point.y);
            }
        }
        text += ";";
        // Must follow the last AppendFormat, since it exchanges every "." in the finished text.
        FxUseUserDecimalSeparator(text);
        return KeepParameterText(text.GetCStr(), static_cast<size_t>(text.GetLength()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const char* FxToneCurve::ParseParameterText(const char* text) {
    const char* end = FxFindCommandEnd(text);
    const char* next = FxNextCommand(end);
    if (end == nullptr || std::strncmp(text, "TONE", 4) != 0) {
        return next;
    }
    try {
        XpToneCurve curves[kChannelCount];
        bool missing = false;
        for (int c = 0; c < kChannelCount; ++c) {
            // The leading blank keeps " BCOUNT" from matching inside " RGBCOUNT". Each search
            // starts at the beginning of the text, so the groups may come in any order.
            const XpStringA key = XpFormat(" %sCOUNT", kChannelNames[c]);
            const char* p = std::strstr(text, key.GetCStr());
            // strstr runs on past the ";", so a hit at or beyond end belongs to a later command.
            if (p == nullptr || p >= end) {
                // Without its group a colour channel fails the command; the master curve
                // stays the identity.
                missing = missing || c != kMaster;
                continue;
            }
            p += key.GetLength();
            const int32_t count = FxReadInteger(p);
            while (p < end && *p >= '0' && *p <= '9') {
                ++p;
            }
            for (int32_t i = 0; i < count; ++i) {
                XpToneCurve::Point point;
                if (p == nullptr || p >= end || !ReadPoint(p, &point)) {
                    return next;
                }
                // The first and last items overwrite the end points a new curve already has, and
                // those between are inserted. With a count of 3 the calls are SetPoint, AddPoint,
                // SetPoint; the last index is taken after the insertions.
                if (i == 0) {
                    curves[c].SetPoint(0, point);
                } else if (i == count - 1) {
                    curves[c].SetPoint(curves[c].GetPointCount() - 1, point);
                } else {
                    curves[c].AddPoint(point);
                }
                // Starting at p + 1 steps over the " PT" just read. The result may be null or lie
                // beyond end, which the next pass checks before reading.
                p = std::strstr(p + 1, " PT");
            }
        }
        if (!missing) {
            for (int c = 0; c < kChannelCount; ++c) {
                curves_[c].Assign(curves[c]);
            }
        }
    } catch (const std::bad_alloc&) {
        // The curves cannot be built: the command is refused.
    }
    return next;
}
