// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A replay rendered into a video file by ffmpeg: every tick's frame, as the
// game showed it (its 8-bit picture through its palette, each pixel made a
// square of whole pixels), with the sound mixed in that tick.
//
// While the game plays, the frames go to an ffmpeg that encodes the picture
// alone and the sound goes into a raw file; at the end a second ffmpeg puts
// both into the output (for a GIF: makes the palette, then the picture).
// Nothing waits on two pipes at once, and the output appears under its name
// only when it is whole: a failure leaves no file behind (and an older file
// of that name as it was).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "replay/Session.h"

enum class VideoFormat {
    kMp4,   // H.264 (yuv420p) and AAC
    kWebm,  // VP9 and Opus
    kGif,   // a palette made from the whole clip; no sound
    kMkv,   // lossless: FFV1 and FLAC
};

// The format the output's extension asks for (.mp4, .webm, .gif, .mkv, in
// any case); false for another name.
bool VideoFormatOf(const std::string& path, VideoFormat* out);

// Where a program is found on a search path as execvp would find it (an
// empty entry is the working directory); "" when nowhere. A name with a
// slash is taken as it is, when it can be run.
std::string FindProgram(const std::string& name, const std::string& searchPath);

// A frame of width x height palette indices (pitch = width) as RGB24, each
// pixel a scale x scale square. A palette shorter than 256 entries shows
// the missing colours black.
void ExpandFrame(const uint8_t* pixels, int width, int height, const std::vector<plat::PaletteEntry>& palette,
                 int scale, std::vector<uint8_t>* rgb);

struct RenderSettings {
    std::string strOutput;  // absolute; its extension gives the format
    VideoFormat format = VideoFormat::kMp4;
    int nScale = 2;
    bool bSound = true;     // an audio track (never for a GIF)
    std::string strFfmpeg;  // the program's path (FindProgram)
    long nTotalTicks = -1;  // for the progress line; -1 when unknown
    bool bProgress = false; // the progress line on standard error
};

// The sound of one tick: `frames` frames of 16-bit stereo at the mixer's
// rate, interleaved.
using TickMixer = std::function<std::vector<int16_t>(uint32_t frames)>;

class CVideoRender final : public CTickObserver {
public:
    static constexpr int kTicksPerSecond = 20;
    static constexpr int kMaxScale = 8;

    CVideoRender(RenderSettings settings, TickMixer mix, int audioRate);
    ~CVideoRender() override;  // a render not finished is abandoned
    CVideoRender(const CVideoRender&) = delete;
    CVideoRender& operator=(const CVideoRender&) = delete;

    // Makes the working folder and the output's place and starts the first
    // ffmpeg; false with a message when one cannot be made or started.
    bool Start(std::string* error);
    // Takes the frame shown last and mixes the tick's sound; false (the run
    // ends) once ffmpeg is gone or a file cannot be written.
    bool OnTickDone(long nTick) override;
    // After the last tick: the second step, then the output under its name.
    // False with a message for any failure, and then nothing is left.
    bool Finish(std::string* error);
    // Ends ffmpeg and removes every file made.
    void Abandon();

    long Ticks() const { return m_nTicks; }

private:
    bool Fail(const std::string& why);
    bool WriteFrame(const std::vector<uint8_t>& rgb);
    bool RunStep(const std::vector<std::string>& args, const char* what, std::string* error);
    bool WaitEncoder(std::string* error);
    void Progress(bool bFinal);
    void EndProgressLine();
    void RemoveFiles();

    RenderSettings m_settings;
    TickMixer m_mix;
    int m_nAudioRate;
    std::string m_strWork;      // the working folder
    std::string m_strVideo;     // the picture alone, as encoded while playing
    std::string m_strAudio;     // the raw sound
    std::string m_strPalette;   // a GIF's palette
    std::string m_strTarget;    // the file the output's name reaches
    std::string m_strPart;      // the output being written, beside m_strTarget
    FILE* m_pAudio = nullptr;
    int m_nPipe = -1;           // the first ffmpeg's standard input
    pid_t m_nEncoder = -1;
    long m_nTicks = 0;
    bool m_bStarted = false;
    bool m_bDone = false;
    std::string m_strError;
    std::vector<uint8_t> m_pixels;
    std::vector<plat::PaletteEntry> m_palette;
    std::vector<uint8_t> m_rgb;
    int m_nLastPercent = -1;
    size_t m_nLineWidth = 0;
};
