// The headless backend for fuzz targets, with message boxes swallowed: the
// readers report every bad input in a box, and millions of them would fill
// the headless backend's record and the fuzzer's output.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

class QuietHeadless final : public plat::Backend {
public:
    QuietHeadless() : inner_(plat::CreateHeadlessBackend()) {}

    plat::Headless& Inner() { return *inner_; }

    bool IsHeadless() const override { return true; }
    bool OpenWindow(const std::string& title, bool fullscreen) override {
        return inner_->OpenWindow(title, fullscreen);
    }
    void SetFullscreen(bool fullscreen) override { inner_->SetFullscreen(fullscreen); }
    bool IsFullscreen() const override { return inner_->IsFullscreen(); }
    void SetMainWindow(HWND hwnd) override { inner_->SetMainWindow(hwnd); }
    bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        return inner_->PostMessage(hwnd, message, wParam, lParam);
    }
    bool GetMessage(plat::Message* out) override { return inner_->GetMessage(out); }
    void PostQuit(int exitCode) override { inner_->PostQuit(exitCode); }
    void MessageBox(const std::string&, const std::string&) override { ++boxes; }
    void HideCursor() override {}
    HRESULT CreateDisplay(std::unique_ptr<plat::Display>* out) override { return inner_->CreateDisplay(out); }
    HRESULT CreateSoundDevice(std::unique_ptr<plat::SoundDevice>* out) override {
        return inner_->CreateSoundDevice(out);
    }
    HRESULT CreateInputSystem(uint32_t version, std::unique_ptr<plat::InputSystem>* out) override {
        return inner_->CreateInputSystem(version, out);
    }
    UINT TimeGetDevCaps(plat::TimerCaps* caps, UINT size) override { return inner_->TimeGetDevCaps(caps, size); }
    UINT TimeBeginPeriod(UINT ms) override { return inner_->TimeBeginPeriod(ms); }
    UINT TimeEndPeriod(UINT ms) override { return inner_->TimeEndPeriod(ms); }
    UINT TimeSetEvent(UINT delay, UINT resolution, plat::TimerCallback callback, DWORD_PTR user,
                      UINT flags) override {
        return inner_->TimeSetEvent(delay, resolution, callback, user, flags);
    }
    UINT TimeKillEvent(UINT id) override { return inner_->TimeKillEvent(id); }
    uint64_t TicksMs() const override { return inner_->TicksMs(); }
    void Shutdown() override { inner_->Shutdown(); }
    bool GetPresentedFrame(std::vector<uint8_t>* pixels,
                           std::vector<plat::PaletteEntry>* palette) const override {
        return inner_->GetPresentedFrame(pixels, palette);
    }

    unsigned long boxes = 0;

private:
    std::unique_ptr<plat::Headless> inner_;
};
