// Test movies made with the ffmpeg program (once per build tree, in the fixture cache) and copied
// into a private folder, what ffprobe says of them and the frames ffmpeg itself extracts, for the
// tests of the movie plug-in and the movie-frame helper. Used on the test's main thread.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

// The program folder the test main set, where the plug-in and the helper are built.
inline XpStringT MpProgramFolder() {
    const char* dir = std::getenv("ORV_PROGRAM_DIR");
    return XpFromUtf8(dir != nullptr ? dir : "");
}

struct MpTestMovie {
    const char* name;    // file name
    const char* codec;   // ffprobe's codec_name of the video stream
    const char* inputs;  // ffmpeg arguments before the output name
};

// Two seconds each, with sound; sizes and rates differ so that a mix-up shows.
inline const std::vector<MpTestMovie>& MpTestMovies() {
    static const std::vector<MpTestMovie> movies = {
        {"h264.mp4", "h264",
         "-f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=f=440:r=48000 -t 2 "
         "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac"},
        {"mpeg2.mpg", "mpeg2video",
         "-f lavfi -i testsrc2=size=352x288:rate=25 -f lavfi -i sine=f=440:r=48000 -t 2 "
         "-c:v mpeg2video -q:v 2 -c:a mp2 -f vob"},
        {"mpeg2.ts", "mpeg2video",
         "-f lavfi -i testsrc2=size=720x576:rate=25 -f lavfi -i sine=f=440:r=48000 -t 2 "
         "-c:v mpeg2video -q:v 2 -aspect 16:9 -c:a mp2 -f mpegts"},
        {"mjpeg.avi", "mjpeg",
         "-f lavfi -i testsrc2=size=320x240:rate=30 -f lavfi -i sine=f=440:r=22050 -t 2 "
         "-c:v mjpeg -q:v 2 -c:a pcm_s16le"},
        {"dv.avi", "dvvideo",
         "-f lavfi -i testsrc2=size=720x480:rate=30000/1001 -f lavfi -i sine=f=440:r=48000 "
         "-t 2 -c:v dvvideo -pix_fmt yuv411p -aspect 4:3 -c:a pcm_s16le"},
    };
    return movies;
}

// Makes the movie in `folder`; its path, or "" when ffmpeg failed. ffmpeg makes it once per
// build tree, in the fixture cache, and it is copied into the folder.
inline std::string MpMakeTestMovie(const OrvTempFolder& folder, const MpTestMovie& movie) {
    const std::string path = folder.Path(movie.name);
    const bool made = OrvMakeFixtureFile(
        path, "ffmpeg -nostdin -v error -y " + std::string(movie.inputs) + " %OUT% 2>&1");
    return made ? path : std::string();
}

// ffprobe's flat listing of the format and the streams: key (streams.stream.0.width) to value.
inline std::map<std::string, std::string> MpProbe(const std::string& path) {
    const std::string text = OrvRunForOutput(
        "ffprobe -v error -show_format -show_streams -of flat " + OrvShellQuote(path));
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string value = line.substr(equals + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        values[line.substr(0, equals)] = value;
    }
    return values;
}

// The index of the first stream of `type` ("video", "audio") in a probe, or -1.
inline int MpProbeStream(const std::map<std::string, std::string>& probe, const char* type) {
    for (int i = 0; i < 16; ++i) {
        const auto found = probe.find("streams.stream." + std::to_string(i) + ".codec_type");
        if (found != probe.end() && found->second == type) {
            return i;
        }
    }
    return -1;
}

// Every frame ffmpeg decodes from the movie's start, with the time its select filter sees for
// each (the frame's pts in the filter's time base, as "t"), as rows of width x 3 bytes, BGR, top
// row first; scaled to `width` x `height` when `width` > 0. One ffmpeg run per movie file and
// size, kept for the process while the file stays the same.
struct MpFfmpegFrameList {
    std::vector<double> times;
    std::vector<std::string> pixels;
};

inline const MpFfmpegFrameList& MpFfmpegFrames(const std::string& path, int width = 0,
                                               int height = 0) {
    static std::mutex mutex;
    static std::map<std::string, MpFfmpegFrameList> made;
    const std::string key = path + "\n" + std::to_string(width) + "x" + std::to_string(height) +
                            "\n" + OrvFixtureHash(OrvTempFolder::ReadPath(path));
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = made.find(key);
    if (found != made.end()) {
        return found->second;
    }
    MpFfmpegFrameList& list = made[key];
    // showinfo reports each frame's pts and the time base it is counted in; its frames leave the
    // graph one for one (no frame is dropped or repeated for the raw output).
    const OrvTempFolder log;
    std::ostringstream command;
    command << "ffmpeg -nostdin -v info -i " << OrvShellQuote(path) << " -vf '";
    if (width > 0) {
        command << "scale=" << width << ":" << height << ",";
    }
    command << "showinfo' -fps_mode passthrough -pix_fmt bgr24 -f rawvideo - 2>"
            << OrvShellQuote(log.Path("showinfo.txt"));
    const std::string raw = OrvRunForOutput(command.str());
    std::istringstream lines(log.ReadFile("showinfo.txt"));
    std::string line;
    int64_t num = 0, den = 1;
    std::vector<int64_t> pts;
    int frameWidth = 0, frameHeight = 0;
    while (std::getline(lines, line)) {
        if (line.find("Parsed_showinfo") == std::string::npos) {
            continue;
        }
        const size_t base = line.find("config in time_base: ");
        if (base != std::string::npos) {
            std::sscanf(line.c_str() + base, "config in time_base: %ld/%ld", &num, &den);
            continue;
        }
        const size_t at = line.find(" pts:");
        const size_t size = line.find(" s:");
        if (at != std::string::npos && size != std::string::npos) {
            pts.push_back(std::stoll(line.substr(at + 5)));
            std::sscanf(line.c_str() + size, " s:%dx%d", &frameWidth, &frameHeight);
        }
    }
    const size_t bytes = static_cast<size_t>(frameWidth) * frameHeight * 3;
    if (bytes == 0 || raw.size() != bytes * pts.size()) {
        ADD_FAILURE() << "ffmpeg's frames of " << path << ": " << raw.size() << " bytes for "
                      << pts.size() << " frames of " << frameWidth << "x" << frameHeight;
        return list;
    }
    // As the select filter computes it: TS2D(pts) * av_q2d(time base).
    const double timeBase = static_cast<double>(num) / static_cast<double>(den);
    for (size_t i = 0; i < pts.size(); ++i) {
        list.times.push_back(static_cast<double>(pts[i]) * timeBase);
        list.pixels.push_back(raw.substr(i * bytes, bytes));
    }
    return list;
}

// The frame ffmpeg gives for `seconds` from the movie's start: the first picture at or after
// that time, decoded from the start (`-ss` on a stream without an index may begin decoding at a
// picture whose references are missing), as rows of width x 3 bytes, BGR, top row first; what
// `-vf select=gte(t,seconds)` gives, taken from the movie's frames of one ffmpeg run.
inline std::string MpFfmpegFrame(const std::string& path, double seconds, int width = 0,
                                 int height = 0) {
    // The time as the filter expression would read it from the command line.
    std::ostringstream text;
    text << seconds;
    const double from = std::strtod(text.str().c_str(), nullptr);
    const MpFfmpegFrameList& frames = MpFfmpegFrames(path, width, height);
    for (size_t i = 0; i < frames.times.size(); ++i) {
        if (frames.times[i] >= from) {
            return frames.pixels[i];
        }
    }
    return std::string();
}

// Peak signal-to-noise ratio of two pictures of the same size: `rows` of `rowBytes` in
// `tight` (no padding) and in `padded` (rows `stride` apart, bottom row first when
// `bottomUp`). 99 for equal pictures, 0 for a size mismatch.
inline double MpPsnr(const std::string& tight, const uint8_t* padded, int rows, int rowBytes,
                     int stride, bool bottomUp) {
    if (rows <= 0 || tight.size() != static_cast<size_t>(rows) * rowBytes) {
        return 0;
    }
    double sum = 0;
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = padded + static_cast<int64_t>(bottomUp ? rows - 1 - y : y) * stride;
        for (int x = 0; x < rowBytes; ++x) {
            const double d = static_cast<uint8_t>(tight[static_cast<size_t>(y) * rowBytes + x]) -
                             static_cast<double>(row[x]);
            sum += d * d;
        }
    }
    const double mse = sum / (static_cast<double>(rows) * rowBytes);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}
