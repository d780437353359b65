// Test movies made with the ffmpeg program in a private folder, what ffprobe says of them and
// the frames ffmpeg itself extracts, for the tests of the movie plug-in and the movie-frame
// helper. Used on the test's main thread.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/XpTestFolder.h"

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

// Makes the movie in `folder`; its path, or "" when ffmpeg failed.
inline std::string MpMakeTestMovie(const XpTestFolder& folder, const MpTestMovie& movie) {
    const std::string path = folder.Path(movie.name);
    int status = -1;
    XpRunForOutput("ffmpeg -nostdin -v error -y " + std::string(movie.inputs) + " " +
                       XpShellQuote(path) + " 2>&1",
                   &status);
    return status == 0 ? path : std::string();
}

// ffprobe's flat listing of the format and the streams: key (streams.stream.0.width) to value.
inline std::map<std::string, std::string> MpProbe(const std::string& path) {
    const std::string text = XpRunForOutput(
        "ffprobe -v error -show_format -show_streams -of flat " + XpShellQuote(path));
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

// The frame ffmpeg gives for `seconds` from the movie's start: the first picture at or after
// that time, decoded from the start (`-ss` on a stream without an index may begin decoding at a
// picture whose references are missing), as rows of width x 3 bytes, BGR, top row first.
inline std::string MpFfmpegFrame(const std::string& path, double seconds, int width = 0,
                                 int height = 0) {
    std::ostringstream command;
    command << "ffmpeg -nostdin -v error -i " << XpShellQuote(path) << " -vf 'select=gte(t\\,"
            << seconds << ")";
    if (width > 0) {
        command << ",scale=" << width << ":" << height;
    }
    command << "' -frames:v 1 -pix_fmt bgr24 -f rawvideo -";
    return XpRunForOutput(command.str());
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
