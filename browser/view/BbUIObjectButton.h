// Buttons of the view engine: BbUIObjectButton (the location it stands for, a label, an image and
// a custom image that replaces it), the registered folder's button (its path and dates, which the
// folder sorter groups by) and the time navigator's year and month buttons (the count of their
// period). Used under the owning style's lock or on the view's thread.
#pragma once

#include <cstdint>

#include "browser/view/BbUIObject.h"
#include "imaging/XpPixmap.h"
#include "platform/XpDateTime.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class BbUIObjectButton : public BbUIObject {
  public:
    BbUIObjectButton() = default;
    ~BbUIObjectButton() override;

    void Accept(BbUIObjectVisitor& visitor) override;

    void SetLabel(const XpStringT& label) { label_ = label; }
    const XpStringT& GetLabel() const { return label_; }
    void SetLocation(const XpStringT& location) { location_ = location; }
    const XpStringT& GetLocation() const { return location_; }
    void SetImage(const XpSharedPtr<XpPixmapBase>& image) { image_ = image; }
    XpSharedPtr<XpPixmapBase> GetImage() const { return image_; }
    void SetCustomImage(const XpSharedPtr<XpPixmapBase>& image) { customImage_ = image; }
    // The custom image when one is set, else the image.
    XpSharedPtr<XpPixmapBase> GetDisplayImage() const {
        return customImage_ ? customImage_ : image_;
    }

  private:
    XpStringT location_;
    XpStringT label_;
    XpSharedPtr<XpPixmapBase> image_;
    XpSharedPtr<XpPixmapBase> customImage_;
};

class BbUIObjectButtonRegisteredFolder : public BbUIObjectButton {
  public:
    BbUIObjectButtonRegisteredFolder() = default;
    ~BbUIObjectButtonRegisteredFolder() override;

    // Gesture 1024: 31012 with parameter 0; other gestures as the base.
    int32_t GetGestureCommandId(int32_t gesture) const override;
    int32_t GetGestureCommandParam(int32_t gesture) const override;
    void Accept(BbUIObjectVisitor& visitor) override;

    void SetPath(const XpStringT& path) { path_ = path; }
    const XpStringT& GetPath() const { return path_; }
    void SetCreateDate(const XpDateTime& date) { createDate_ = date; }
    const XpDateTime& GetCreateDate() const { return createDate_; }
    void SetUpdateDate(const XpDateTime& date) { updateDate_ = date; }
    const XpDateTime& GetUpdateDate() const { return updateDate_; }

  private:
    XpStringT path_;
    XpDateTime createDate_;
    XpDateTime updateDate_;
};

class BbUIObjectButtonYear : public BbUIObjectButton {
  public:
    BbUIObjectButtonYear() = default;
    ~BbUIObjectButtonYear() override;

    // Gesture 4096 (double click): 31011 with parameter 0; other gestures as the base.
    int32_t GetGestureCommandId(int32_t gesture) const override;
    int32_t GetGestureCommandParam(int32_t gesture) const override;
    void Accept(BbUIObjectVisitor& visitor) override;

    void SetCount(int32_t count) { count_ = count; }
    int32_t GetCount() const { return count_; }

  private:
    int32_t count_ = 0;
};

class BbUIObjectButtonMonth : public BbUIObjectButton {
  public:
    BbUIObjectButtonMonth() = default;
    ~BbUIObjectButtonMonth() override;

    void Accept(BbUIObjectVisitor& visitor) override;

    void SetCount(int32_t count) { count_ = count; }
    int32_t GetCount() const { return count_; }

  private:
    int32_t count_ = 0;
};
