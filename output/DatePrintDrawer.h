// The date stamp's drawer: the shooting date in the text of the settings' date form, in their
// face, colours and corner, sized by the picture it is stamped on (font height and margins are
// fractions of the picture's shorter side, so a print, a preview and a full-size picture look
// alike), and turned with the picture when it is printed turned on the page. It draws through
// the program's canvas and leaves the canvas's state as it found it. UI thread or print thread:
// one drawer per thread.
#pragma once

#include <cstdint>

#include "output/FfDatePrintSettings.h"
#include "platform/XpDateTime.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpRectTemplate.h"

class HostCanvas;

// The rotations of the stamp: none, a quarter turn clockwise, a half turn, a quarter turn
// counter-clockwise.
constexpr int32_t kDatePrintRotationNone = 0;
constexpr int32_t kDatePrintRotationClockwise = 1;
constexpr int32_t kDatePrintRotationHalf = 2;
constexpr int32_t kDatePrintRotationCounterClockwise = 3;
constexpr int32_t kDatePrintRotationCount = 4;

// How a line stands at a corner of the text rectangle.
struct DatePrintAlignment {
    uint32_t align = 0;      // HostTextAlign: the corner of the line's box at the reference point
    int32_t escapement = 0;  // the line's direction in tenths of a degree counter-clockwise
    XpPoint reference;       // a corner of the rectangle
};

// The alignment of the corner (kFfDatePrintUpperLeft ..), the escapement of the rotation
// (0, -900, 1800, 900) and the reference point: the rectangle's corner where the line's
// aligned corner lies once the line is turned. Both values must be in range.
DatePrintAlignment DatePrintAlign(int32_t corner, int32_t rotation, const XpRect& rect);

class DatePrintDrawer {
  public:
    // Copies the record (later changes of the caller's record don't reach the drawer);
    // rotation none.
    explicit DatePrintDrawer(const FfDatePrintSettings& settings);
    virtual ~DatePrintDrawer();

    // A rotation outside kDatePrintRotationNone .. kDatePrintRotationCounterClockwise keeps the
    // current one.
    void SetRotation(int32_t rotation);
    int32_t GetRotation() const { return rotation_; }

    // Stamps the date's text of the record's form inside `textRect`, sized by `pictureRect`:
    // false, and nothing drawn, for an invalid date.
    bool Draw(HostCanvas& canvas, const XpRect& textRect, const XpRect& pictureRect,
              const XpDateTime& date);

  private:
    FfDatePrintSettings settings_;
    int32_t rotation_ = kDatePrintRotationNone;
};
