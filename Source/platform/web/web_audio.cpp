// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The browser backend's sound: the same mixer as on the desktop, pulled by a
// Web Audio ScriptProcessorNode on the page's thread (which is the program's
// thread too, so the mixer is never used by two at once). The audio context
// asks for the desktop's rate, 44.1 kHz; it is made at the first click or
// key on the page, which the page reports (browsers start it only then).
#include <emscripten.h>

#include <cstdio>
#include <new>
#include <vector>

#include "platform/audio.h"
#include "platform/web/web_context.h"

// Opens the page's sound at `rate`: the rate, or 0 without Web Audio. The
// audio context is made later, by Module.pexaMakeAudio: at the page's first
// click or key (browsers let sound start only then), which the page reports,
// or at once when that came already. Making it takes tens of milliseconds
// (the first in a browser's life 40 to 70 here), which the start-up need not
// wait for: the mixer runs at the rate asked from the start, and browsers
// make a context at the rate it is asked for (else the node steps through
// the mixer's frames at the context's rate). The graph: the mixer's node ->
// an analyser (what the page shows and tests read) -> the output.
EM_JS(int, pexa_web_audio_open, (int rate, int frames), {
    if (Module.pexaAudioRate) return Module.pexaAudioRate;
    const AudioContextClass = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!AudioContextClass) return 0;
    Module.pexaAudioRate = rate;
    Module.pexaMakeAudio = () => {
        if (Module.pexaAudio) return Module.pexaAudio;
        let context;
        try {
            context = new AudioContextClass({sampleRate: rate, latencyHint: 'interactive'});
        } catch (e) {
            try { context = new AudioContextClass(); } catch (e2) { return null; }
        }
        const node = context.createScriptProcessor(frames, 0, 2);
        const analyser = context.createAnalyser();
        analyser.fftSize = 2048;
        // The mixer's frames per output frame, and where the next output
        // frame falls among the mixer's next ones (at another rate only).
        const step = rate / context.sampleRate;
        let at = 0;
        node.onaudioprocess = event => {
            const out = event.outputBuffer;
            const n = out.length;
            const left = out.getChannelData(0);
            const right = out.getChannelData(1);
            const want = step === 1 ? n : Math.max(1, Math.ceil(at + step * n));
            const ptr = Module._pexa_web_audio_mix(want);
            if (!ptr) {
                left.fill(0);
                right.fill(0);
                return;
            }
            const samples = HEAP16.subarray(ptr >> 1, (ptr >> 1) + 2 * want);
            for (let i = 0; i < n; ++i) {
                const k = step === 1 ? i : Math.min(want - 1, Math.max(0, Math.floor(at + i * step)));
                left[i] = samples[2 * k] / 32768;
                right[i] = samples[2 * k + 1] / 32768;
            }
            if (step !== 1) at += step * n - want;
        };
        node.connect(analyser);
        analyser.connect(context.destination);
        Module.pexaAudio = {context: context, node: node, analyser: analyser};
        if (Module.pexaHeld) context.suspend(); else context.resume();
        return Module.pexaAudio;
    };
    if (Module.pexaGestured) Module.pexaMakeAudio();
    return rate;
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
