// The movie reader of the browser's file reader: thumbnail requests that a movie's side file
// (".moff") can answer are answered from it without the movie-frame helper; every other
// request goes to XpImageIoMovie. One object is used by one thread at a time.
#pragma once

#include "imaging/XpImageIoMovie.h"

class SfImageIoMovie : public XpImageIoMovie {
  public:
    using XpImageIoMovie::XpImageIoMovie;

    // At position 0 with keepAspect: 112 x 112 gives frame 0 of the side file's group 2 as it
    // is; any other box within 1..320 both ways gives frame 0 of group 3 fitted into the box.
    // `aspectOut` then receives the frame's size.
    std::unique_ptr<XpPixmapBase> ReadFrame(const XpStringT& path, int32_t fileType,
                                            int64_t position, XpMovieSize size, bool keepAspect,
                                            XpMovieAspect* aspectOut) override;
};
