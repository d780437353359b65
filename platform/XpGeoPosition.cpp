/*
 * Keeps latitude and longitude exactly as given, with no range check on storing, so callers test
 * the pair afterwards with IsValid or IsInRange.
 */
#include "platform/XpGeoPosition.h"

void XpGeoPosition::SetUnknown() {
    latitude_ = kUnknown;
    longitude_ = kUnknown;
}

void XpGeoPosition::Set(double latitude, double longitude) {
    latitude_ = latitude;
    longitude_ = longitude;
}

void XpGeoPosition::Assign(const XpGeoPosition& other) {
    if (&other != this) {
        latitude_ = other.latitude_;
        longitude_ = other.longitude_;
    }
}

bool XpGeoPosition::operator==(const XpGeoPosition& other) const {
    return latitude_ == other.latitude_ && longitude_ == other.longitude_;
}

// Each maximum comes before its minimum; a box with minLongitude 170 and maxLongitude -170 matches
// nothing, as longitudes do not wrap.
bool XpGeoPosition::IsInRange(double maxLatitude, double minLatitude, double maxLongitude,
                              double minLongitude) const {
    return minLatitude <= latitude_ && latitude_ <= maxLatitude && minLongitude <= longitude_ &&
           longitude_ <= maxLongitude;
}

bool XpGeoPosition::IsValid() const {
    // The unknown marker 1000.0 exceeds both upper bounds, so an unset position is not valid; NaN
    // fails too.
    return latitude_ >= -90.0 && latitude_ <= 90.0 && longitude_ >= -180.0 && longitude_ <= 180.0;
}
