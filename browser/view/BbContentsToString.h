// The caption texts under thumbnails: a draw visitor turns the property the user chose into a
// converter once, when it is constructed, and asks it for the text of every contents it draws.
// A converter is a getter of BbContents and a text policy; FileTypeConverter and
// ImageSizeConverter need more than one getter. Dates and times are the locale's (XpDateTime's
// formats). Converters are used on the drawing thread; the contents getters take the node's lock
// and the texts looked up once are kept under the language's guarded initialisation.
#pragma once

#include <cstdint>
#include <memory>

#include "browser/core/BbContents.h"
#include "browser/core/BbContentsPropertyHelper.h"
#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

class BbContentsToString {
  public:
    class IConverter {
      public:
        virtual ~IConverter();
        virtual XpStringT Convert(BbContents* contents) = 0;
    };

    // A getter of BbContents and the policy that turns its value into the caption.
    template <typename Getter, typename Policy>
    class Converter : public IConverter {
      public:
        explicit Converter(Getter getter) : getter_(getter) {}
        XpStringT Convert(BbContents* contents) override {
            return contents != nullptr ? Policy::Apply((contents->*getter_)()) : XpStringT();
        }

      private:
        Getter getter_;
    };

    // The text as it is.
    struct StringToString {
        static XpStringT Apply(const XpStringT& text) { return text; }
    };
    // "%2d:%02d" of hour and minute; empty for an invalid date.
    struct DateTimeToHourMinuteString {
        static XpStringT Apply(const XpDateTime& dateTime);
    };
    // The locale's short date, one space and the locale's time with seconds (in the locale's
    // own hour format); a single space for an invalid date.
    struct DateTimeToDateTimeString {
        static XpStringT Apply(const XpDateTime& dateTime);
    };
    // "ISO %d" above 0, else empty.
    struct ISOToString {
        static XpStringT Apply(int32_t iso);
    };
    // Empty when not recorded (negative); "InformationPanel/Flash/Used" when bit 0 is set,
    // else "InformationPanel/Flash/NotUsed".
    struct FlashToString {
        static XpStringT Apply(int32_t flash);
    };

    // The converter of the property id (the time-of-day form of the date taken when asked),
    // owned by the caller; null for a property without one.
    static std::unique_ptr<IConverter> CreateConverter(int32_t propertyId, bool timeOfDay);
};

// The display name of the main file's type.
class FileTypeConverter : public BbContentsToString::IConverter {
  public:
    FileTypeConverter();
    ~FileTypeConverter() override;
    XpStringT Convert(BbContents* contents) override;

  private:
    std::unique_ptr<BbContentsPropertyHelper> helper_;
};

// "StringFormat/SizeTimesSize" with width and height; empty when the size is unknown.
class ImageSizeConverter : public BbContentsToString::IConverter {
  public:
    XpStringT Convert(BbContents* contents) override;
};
