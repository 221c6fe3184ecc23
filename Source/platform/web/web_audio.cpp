// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's sound: the same mixer as on the desktop, pulled by a
// Web Audio ScriptProcessorNode on the page's thread (which is the program's
// thread too, so the mixer is never used by two at once). The audio context
// asks for the desktop's rate, 44.1 kHz; browsers start it only after a click
// or a key on the page, which the page reports.
#include <emscripten.h>

#include <cstdio>
#include <new>
#include <vector>

#include "platform/audio.h"
#include "platform/web/web_context.h"

// Opens (or reuses) the page's audio context; its rate, or 0 without Web
// Audio. The graph: the mixer's node -> an analyser (what the page shows and
// tests read) -> the output. A context the page made while the program
// downloaded (Module.pexaAudioContext) is taken when it has the rate asked.
EM_JS(int, pexa_web_audio_open, (int rate, int frames), {
    if (Module.pexaAudio) return Module.pexaAudio.context.sampleRate;
    const AudioContextClass = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!AudioContextClass) return 0;
    let context = Module.pexaAudioContext;
    Module.pexaAudioContext = null;
    if (context && context.sampleRate !== rate) {
        context.close();
        context = null;
    }
    try {
        if (!context) context = new AudioContextClass({sampleRate: rate, latencyHint: 'interactive'});
    } catch (e) {
        try { context = new AudioContextClass(); } catch (e2) { return 0; }
    }
    const node = context.createScriptProcessor(frames, 0, 2);
    const analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    node.onaudioprocess = event => {
        const out = event.outputBuffer;
        const n = out.length;
        const left = out.getChannelData(0);
        const right = out.getChannelData(1);
        const ptr = Module._pexa_web_audio_mix(n);
        if (!ptr) {
            left.fill(0);
            right.fill(0);
            return;
        }
        const samples = HEAP16.subarray(ptr >> 1, (ptr >> 1) + 2 * n);
        for (let i = 0; i < n; ++i) {
            left[i] = samples[2 * i] / 32768;
            right[i] = samples[2 * i + 1] / 32768;
        }
    };
    node.connect(analyser);
    analyser.connect(context.destination);
    Module.pexaAudio = {context: context, node: node, analyser: analyser};
    if (Module.pexaGestured && !Module.pexaHeld) context.resume();
    return context.sampleRate;
});

namespace plat::web {

namespace {

// Frames per pull: 23 ms at 44.1 kHz, as the desktop's device asks for.
constexpr int kPullFrames = 1024;

struct Pull {
    std::shared_ptr<Mixer> mixer;
    std::vector<int16_t> buffer;
};
Pull g_pull;  // the mixer the page's audio node pulls from

class WebSoundDevice final : public MixerSoundDevice {
public:
    explicit WebSoundDevice(std::shared_ptr<Mixer> mixer) : MixerSoundDevice(std::move(mixer), nullptr) {
        g_pull.mixer = mixer_;
    }
    ~WebSoundDevice() override {
        // The node goes on pulling silence; buffers left over keep the mixer.
        if (g_pull.mixer == mixer_) g_pull.mixer.reset();
    }
};

class WebAudio final : public MixerAudioService {
public:
    HRESULT CreateSoundDevice(std::unique_ptr<SoundDevice>* out) override {
        if (out == nullptr) return E_INVALIDARG;
        out->reset();
        const int rate = pexa_web_audio_open(kHeadlessAudioRate, kPullFrames);
        if (rate <= 0) {
            std::fprintf(stderr, "pexa: no sound: this browser has no Web Audio\n");
            return E_FAIL;
        }
        auto mixer = std::make_shared<Mixer>(DeviceFormat{rate, 2});
        out->reset(new (std::nothrow) WebSoundDevice(mixer));
        if (!*out) return E_OUTOFMEMORY;
        Attach(std::move(mixer));
        return S_OK;
    }
};

}  // namespace

std::shared_ptr<AudioService> CreateWebAudio() { return std::make_shared<WebAudio>(); }

}  // namespace plat::web

// The page's audio node: `frames` stereo frames of the mixer, or null when
// there is no sound device.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* pexa_web_audio_mix(int frames) {
    plat::web::Pull& pull = plat::web::g_pull;
    if (!pull.mixer || frames <= 0) return nullptr;
    pull.buffer.resize(size_t(frames) * 2);
    pull.mixer->Mix(pull.buffer.data(), uint32_t(frames));
    return pull.buffer.data();
}
