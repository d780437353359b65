// The drawer of numbers with an edge (the counts on thumbnails and badges). The application object
// owns the one instance, made without arguments with the application and destroyed with it; it only
// hands it out. Used on the UI thread.
#pragma once

class BbEdgedNumber {
  public:
    BbEdgedNumber();
    virtual ~BbEdgedNumber();
    BbEdgedNumber(const BbEdgedNumber&) = delete;
    BbEdgedNumber& operator=(const BbEdgedNumber&) = delete;
};
