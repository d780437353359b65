// The GIF reader: the screen size, the type probe (picture or animation), the first and the
// second frame drawn onto the screen, a reduced read at a scale chosen by the input's last
// byte, and the fitted read. Screens of any size reach the reader.
#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/XpImageIoGIF.h"

int OrvFuzzOne(const uint8_t* data, size_t size) {
    OrvFuzzStream stream(data, size);
    (void)XpImageIoGIF::ProbeTypeInStream(*stream, 0);
    XpImageIoGIF reader;
    XpPointTemplate<int32_t> screen;
    if (reader.GetImageSize(*stream, 0, &screen) != kXpOk) {
        return 0;
    }
    XpFileType type = kXpFileTypeUnknown;
    (void)reader.Decode(*stream, 0, true, &type, 0);
    (void)reader.Decode(*stream, 0, false, &type, 1);
    const int scales[] = {1, 2, 4, 8};
    (void)reader.ReadReducedPixmap(*stream, 0, scales[data[size - 1] & 3], nullptr, false, false);
    (void)reader.ReadFittedPixmap(*stream, 0, 32, 24, nullptr, false, false);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    using orv_fuzz::ScratchFile;
    // ffmpeg's still picture and animation, as the GIF tests make them.
    for (const auto& [name, options] : {std::pair<const char*, const char*>{"still", "-frames:v 1"},
                                        {"anim", "-frames:v 3 -r 10"}}) {
        const std::string path = ScratchFile(seeds, ".gif");
        seeds.Run(std::string("ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=36x24:rate=10 ") +
                  options + " -y " + OrvFuzzSeeds::Quote(path));
        seeds.Add(name, OrvFuzzSeeds::ReadFile(path));
    }
    // gifbuild's files of text descriptions: interlaced, transparent and clipped, two images.
    const char* const screen =
        "screen width 4\nscreen height 9\nscreen colors 4\nscreen background 1\nscreen map\n"
        "\trgb 9 9 9 is a\n\trgb 0 0 255 is b\n\trgb 255 0 0 is c\n\trgb 0 255 0 is d\nend\n";
    const struct {
        const char* name;
        const char* images;
    } built[] = {
        {"interlaced",
         "image\nimage left 0\nimage top 0\nimage interlaced\nimage bits 3 by 9\nabc\nbcd\ncda\n"
         "dab\naab\nbbc\nccd\nddb\nabd\n"},
        {"clipped",
         "graphics control\n\ttransparent index 0\nend\nimage\nimage left 2\nimage top 7\n"
         "image bits 3 by 2\nacd\nddd\n"},
        {"two",
         "graphics control\n\tdelay 10\n\tdisposal mode 2\nend\nimage\nimage left 0\n"
         "image top 0\nimage bits 2 by 2\nab\ncd\ngraphics control\n\ttransparent index 1\nend\n"
         "image\nimage left 1\nimage top 1\nimage bits 2 by 2\nba\ndc\n"},
    };
    for (const auto& b : built) {
        const std::string text = ScratchFile(seeds, ".txt");
        const std::string gif = ScratchFile(seeds, ".gif");
        OrvFuzzSeeds::WriteFile(text, std::string(screen) + b.images);
        seeds.Run("gifbuild " + OrvFuzzSeeds::Quote(text) + " > " + OrvFuzzSeeds::Quote(gif));
        seeds.Add(b.name, OrvFuzzSeeds::ReadFile(gif));
    }
}
