// The viewer benchmarks' pictures: smooth gradients with sensor-like noise, encoded by libjpeg-
// turbo at quality 92 with 4:2:2 chroma, written under the given names into a temporary folder
// that goes with the object. Header-only: linked by the benchmarks alone.
#pragma once

#include <stdlib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

// RGB rows of the noisy gradient, `width` x `height`, the noise drawn from `seed`.
inline std::vector<unsigned char> FfBenchNoisyGradientRgb(int width, int height, unsigned seed) {
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            const int noise = static_cast<int>(random() % 17) - 8;
            p[0] = static_cast<unsigned char>(std::clamp((x * 255) / width + noise, 0, 255));
            p[1] = static_cast<unsigned char>(std::clamp((y * 255) / height + noise, 0, 255));
            p[2] = static_cast<unsigned char>(std::clamp(((x + y) / 16) % 256 + noise, 0, 255));
        }
    }
    return rgb;
}

class FfBenchJpegFolder {
  public:
    // One JPEG of the gradient, written once under each name; `tag` names the folder.
    FfBenchJpegFolder(const std::string& tag, int width, int height, unsigned seed,
                      const std::vector<std::string>& names) {
        std::string pattern =
            std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/" + tag + "-XXXXXX";
        folder_ = mkdtemp(pattern.data()) ? pattern : std::string();
        const std::vector<unsigned char> rgb = FfBenchNoisyGradientRgb(width, height, seed);
        tjhandle encoder = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(encoder, rgb.data(), width, 0, height, TJPF_RGB, &jpeg, &size, TJSAMP_422, 92,
                    0);
        for (const std::string& name : names) {
            paths_.push_back(folder_ + "/" + name);
            std::ofstream(paths_.back(), std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
        }
        tjFree(jpeg);
        tjDestroy(encoder);
    }
    ~FfBenchJpegFolder() {
        if (!folder_.empty()) {
            std::filesystem::remove_all(folder_);
        }
    }
    FfBenchJpegFolder(const FfBenchJpegFolder&) = delete;
    FfBenchJpegFolder& operator=(const FfBenchJpegFolder&) = delete;

    const std::string& Folder() const { return folder_; }
    const std::vector<std::string>& Paths() const { return paths_; }

  private:
    std::string folder_;
    std::vector<std::string> paths_;
};
