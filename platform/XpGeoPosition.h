// The position where a picture was taken: latitude and longitude in degrees. The value 1000.0 in
// both fields marks a picture without a position. A plain copyable value; one object is used by
// one thread at a time.
#pragma once

class XpGeoPosition {
  public:
    static constexpr double kUnknown = 1000.0;

    XpGeoPosition() = default;
    XpGeoPosition(double latitude, double longitude) : latitude_(latitude), longitude_(longitude) {}
    virtual ~XpGeoPosition() = default;
    XpGeoPosition(const XpGeoPosition&) = default;
    XpGeoPosition& operator=(const XpGeoPosition&) = default;

    void SetUnknown();
    void Set(double latitude, double longitude);
    void Assign(const XpGeoPosition& other);

    double GetLatitude() const { return latitude_; }
    double GetLongitude() const { return longitude_; }

    // Both fields exactly equal.
    bool operator==(const XpGeoPosition& other) const;
    bool operator!=(const XpGeoPosition& other) const { return !(*this == other); }

    // Whether the position lies inside the box, bounds included.
    bool IsInRange(double maxLatitude, double minLatitude, double maxLongitude,
                   double minLongitude) const;
    // Latitude within -90 .. 90 and longitude within -180 .. 180, bounds included.
    bool IsValid() const;

  private:
    double latitude_ = kUnknown;
    double longitude_ = kUnknown;
};
