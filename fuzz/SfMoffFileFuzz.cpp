// The movie thumbnail side file reader: the input is "clip.moff" beside a movie "clip.mp4" of
// 4321 bytes (as in the side-file tests); the header tree, the groups and their frames (the
// first few decoded), the header texts, and the one-frame read by key.
#include <algorithm>

#include "fuzz/support/OrvFuzz.h"
#include "fuzz/support/OrvFuzzRecipes.h"
#include "imaging/SfMoffFile.h"

namespace {

constexpr size_t kMovieSize = 4321;
std::string g_movie;

}  // namespace

void OrvFuzzSetUp() {
    const std::string movie(kMovieSize, 'm');
    g_movie = OrvFuzzWriteWorkFile("clip.mp4", reinterpret_cast<const uint8_t*>(movie.data()),
                                   movie.size());
}

int OrvFuzzOne(const uint8_t* data, size_t size) {
    const XpStringT path = XpFromUtf8(OrvFuzzWriteWorkFile("clip.moff", data, size));
    {
        SfMoffFile file;
        if (file.Open(path) == kXpOk) {
            (void)file.GetHeaderText1();
            (void)file.GetHeaderText2();
            (void)file.GetHeaderText3();
            const int groups = std::min(file.GetGroupCount(), 8);
            for (int g = 0; g < groups; ++g) {
                XpSharedPtr<SfMoffGroup> group = file.GetGroup(g);
                const int frames = std::min(file.GetFrameCount(g), 3);
                for (int f = 0; f < frames; ++f) {
                    (void)file.ReadFrame(g, f);
                }
                if (group) {
                    (void)file.FindGroup(group->GetKey());
                    (void)group->GetPixmap(0);
                }
            }
            (void)file.Close(SfMoffClose::kDiscard);
        }
    }
    (void)SfMoffReadFrame(XpFromUtf8(g_movie), 3);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The side-file tests' file: groups 2 (three 112 x 112 frames at most, header texts) and 3
    // (one frame at most 320 x 240), frames of ffmpeg's pattern; and a file of one empty group.
    const std::string movie = seeds.Scratch("clip.mp4");
    OrvFuzzSeeds::WriteFile(movie, std::string(kMovieSize, 'm'));
    const std::string side = seeds.Scratch("clip.moff");
    {
        SfMoffFile file;
        if (file.Create(XpFromUtf8(movie), -1, 85) != kXpOk) {
            return;
        }
        const XpStringT first(u"first text"), third(u"third");
        (void)file.SetHeaderTexts(&first, nullptr);
        (void)file.SetHeaderText3(&third);
        XpSharedPtr<SfMoffGroup> small = file.AddGroup(2, 112, 112, 7, 8);
        XpSharedPtr<SfMoffGroup> large = file.AddGroup(3, 320, 240, 0, 0);
        for (int i = 0; i < 3 && small; ++i) {
            const auto frame = orv_fuzz::PatternPixmap(seeds, 112, 84 + 2 * i);
            int index = -1;
            if (frame) {
                (void)small->AddFrame(*frame, &index);
            }
        }
        const auto big = orv_fuzz::PatternPixmap(seeds, 64, 36);
        int index = -1;
        if (big && large) {
            (void)large->AddFrame(*big, &index);
        }
        if (file.Commit() != kXpOk) {
            return;
        }
    }
    seeds.Add("two-groups", OrvFuzzSeeds::ReadFile(side));
    {
        SfMoffFile file;
        if (file.Create(XpFromUtf8(movie), -1, 85) == kXpOk) {
            (void)file.AddGroup(5, 16, 16, 0, 0);
            (void)file.Commit();
        }
    }
    seeds.Add("empty-group", OrvFuzzSeeds::ReadFile(side));
}
