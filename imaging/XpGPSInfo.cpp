/*
 * Resets GPS elements to the absent state. Each override of Clear first calls the base one, which
 * drops the present mark, and then empties its own value, so no old data outlives the mark.
 * XpGPSInfo::Clear reaches the overrides through the virtual call.
 */
#include "imaging/XpGPSInfo.h"

void XpGPSVer::Clear() {
    XpGPSElement::Clear();
    value[0] = value[1] = value[2] = value[3] = 0;
}

void XpGPSRef::Clear() {
    XpGPSElement::Clear();
    value = 0;
}

void XpGPSRational::Clear() {
    XpGPSElement::Clear();
    numerator = denominator = 0;
}

// Divides in floating point: 25 over 10 gives 2.5. A zero denominator gives no finite number; a
// cleared element, 0 over 0, yields NaN.
double XpGPSRational::ToDouble() const {
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

void XpGPSRational3::Clear() {
    XpGPSElement::Clear();
    for (int i = 0; i < 3; ++i) {
        numerators[i] = denominators[i] = 0;
    }
}

void XpGPSAnyString::Clear() {
    XpGPSElement::Clear();
    value = XpStringA();
}

void XpGPSUndef::Clear() {
    XpGPSElement::Clear();
    value.clear();
}

void XpGPSDateStamp::Clear() {
    XpGPSElement::Clear();
    value = XpStringA();
}

void XpGPSShort::Clear() {
    XpGPSElement::Clear();
    value = 0;
}

void XpGPSInfo::Clear() {
    // The 31 elements as base pointers, in tag order. An element added to XpGPSInfo needs an entry
    // here too, or it keeps its mark and value after Clear.
    XpGPSElement* elements[] = {&versionId,       &latitudeRef,
                                &latitude,        &longitudeRef,
                                &longitude,       &altitudeRef,
                                &altitude,        &timeStamp,
                                &satellites,      &status,
                                &measureMode,     &dop,
                                &speedRef,        &speed,
                                &trackRef,        &track,
                                &imgDirectionRef, &imgDirection,
                                &mapDatum,        &destLatitudeRef,
                                &destLatitude,    &destLongitudeRef,
                                &destLongitude,   &destBearingRef,
                                &destBearing,     &destDistanceRef,
                                &destDistance,    &processingMethod,
                                &areaInformation, &dateStamp,
                                &differential};
    for (XpGPSElement* e : elements) {
        e->Clear();
    }
}
