// `--video OUT`: a tour's frames encoded by Debian's ffmpeg into a file beside OUT, read back
// with ffprobe (the frames and the size expected) and only then renamed over OUT, so that an old
// video stays whole whatever ffmpeg meets (a full disk, a wrong name). What ffmpeg says goes
// into one line of ours, never through as it came.
#pragma once

#include <string>

struct CVideoRequest {
    std::string out;
    std::string folder;  // the frames: frame0001.png ... with digits digits
    int digits = 4;
    long long count = 0;  // exactly these frames, whatever else the folder holds
    double fps = 25;
    int width = 0;  // of each frame; the video is padded to even sides
    int height = 0;
};

// Empty when OUT holds the video, else the line to say (after "ovix-cli: ").
std::string EncodeVideo(const CVideoRequest& request);
