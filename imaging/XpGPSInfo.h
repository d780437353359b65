// The GPS record of a picture: one element for each GPS tag 0 to 30, each with a present mark,
// filled from a GPS IFD and written back into one (XpTiffTagIFD::ReadGpsData, WriteGpsData).
// A plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpStringT.h"

class XpGPSElement {
  public:
    virtual ~XpGPSElement() = default;
    // Marks the element absent and empties its value.
    virtual void Clear() { present = false; }

    bool present = false;
};

// GPSVersionID: four bytes.
class XpGPSVer : public XpGPSElement {
  public:
    void Clear() override;
    uint8_t value[4] = {};
};

// A reference field: one character (GPSAltitudeRef: one byte).
class XpGPSRef : public XpGPSElement {
  public:
    void Clear() override;
    char value = 0;
};

class XpGPSRational : public XpGPSElement {
  public:
    void Clear() override;
    double ToDouble() const;
    uint32_t numerator = 0;
    uint32_t denominator = 0;
};

// Degrees, minutes and seconds (or hours, minutes and seconds of the time stamp).
class XpGPSRational3 : public XpGPSElement {
  public:
    void Clear() override;
    uint32_t numerators[3] = {};
    uint32_t denominators[3] = {};
};

class XpGPSAnyString : public XpGPSElement {
  public:
    void Clear() override;
    XpStringA value;
};

class XpGPSUndef : public XpGPSElement {
  public:
    void Clear() override;
    std::vector<uint8_t> value;
};

// "YYYY:MM:DD": at most 11 characters.
class XpGPSDateStamp : public XpGPSElement {
  public:
    static constexpr int kMaxLength = 11;
    void Clear() override;
    XpStringA value;
};

class XpGPSShort : public XpGPSElement {
  public:
    void Clear() override;
    uint16_t value = 0;
};

class XpGPSInfo {
  public:
    // Every element absent.
    void Clear();

    XpGPSVer versionId;            // 0
    XpGPSRef latitudeRef;          // 1
    XpGPSRational3 latitude;       // 2
    XpGPSRef longitudeRef;         // 3
    XpGPSRational3 longitude;      // 4
    XpGPSRef altitudeRef;          // 5
    XpGPSRational altitude;        // 6
    XpGPSRational3 timeStamp;      // 7
    XpGPSAnyString satellites;     // 8
    XpGPSRef status;               // 9
    XpGPSRef measureMode;          // 10
    XpGPSRational dop;             // 11
    XpGPSRef speedRef;             // 12
    XpGPSRational speed;           // 13
    XpGPSRef trackRef;             // 14
    XpGPSRational track;           // 15
    XpGPSRef imgDirectionRef;      // 16
    XpGPSRational imgDirection;    // 17
    XpGPSAnyString mapDatum;       // 18
    XpGPSRef destLatitudeRef;      // 19
    XpGPSRational3 destLatitude;   // 20
    XpGPSRef destLongitudeRef;     // 21
    XpGPSRational3 destLongitude;  // 22
    XpGPSRef destBearingRef;       // 23
    XpGPSRational destBearing;     // 24
    XpGPSRef destDistanceRef;      // 25
    XpGPSRational destDistance;    // 26
    XpGPSUndef processingMethod;   // 27
    XpGPSUndef areaInformation;    // 28
    XpGPSDateStamp dateStamp;      // 29
    XpGPSShort differential;       // 30
};
