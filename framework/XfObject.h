// The root of the framework's data objects (XfObject), the document that notifications and
// views are matched by (XfDocument, compared only by address) and XfPointer, which lets any
// object appear as a notification's sender. XfPointer is immutable after construction and may
// be read from any thread.
#pragma once

class XfObject {
  public:
    XfObject() = default;
    virtual ~XfObject();

    XfObject(const XfObject&) = delete;
    XfObject& operator=(const XfObject&) = delete;
};

// What a notification concerns; views listen for the notifications of one document. Higher
// layers derive their documents from it; the framework only compares addresses.
class XfDocument : public XfObject {
  public:
    ~XfDocument() override;
};

// An untyped, not reference-counted pointer wrapped as an object, so that a controller can post
// notifications with itself as the sender and receivers can compare the pointee with their own
// address. With `owned` the pointee's storage (obtained from ::operator new, never a constructed
// object) is freed with the wrapper; everything the framework makes is not owned.
class XfPointer : public XfObject {
  public:
    explicit XfPointer(void* pointee, bool owned = false) : pointee_(pointee), owned_(owned) {}
    ~XfPointer() override;

    void* GetPointer() const { return pointee_; }
    bool IsOwned() const { return owned_; }

  private:
    void* pointee_;
    bool owned_;
};
