// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Long runs of the game with scripted heavy play, game after game (each from a
// fresh start-up with the real pictures and sounds), to show that nothing
// grows: every shot loads, plays and frees its sounds, enemies, explosions,
// items, splinters and flames come and go. Short in the ordinary test run;
// the soak stage runs it for 100,000 ticks (PEXA_SOAK_TICKS) and, with
// PEXA_SOAK_RSS=1, checks that the peak resident size after the whole run is
// within 5% of the peak after its first tenth.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define PEXA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PEXA_ASAN 1
#endif
#endif
#ifdef PEXA_ASAN
// From the sanitizer runtime (its header is not installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "input/CKeyboard.h"
#include "support/GameFixture.h"

namespace {

long EnvLong(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::strtol(text, nullptr, 10);
}

// Bytes handed out by malloc and not yet freed.
long LiveHeapKb() {
#ifdef PEXA_ASAN
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    return long(mallinfo2().uordblks / 1024);
#endif
}

long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Tick `t` of a game: Enter first, then walking in a square, the crosshair
// sweeping, the left button every other tick, the right button loading, and
// the next weapon (keypad 1, 2, 3, 4) every 60 ticks.
void HeavyTick(GameHarness& game, long t) {
    if (t == 0) {
        game.Tick({DIK_RETURN});
        return;
    }
    static const int kWeapons[4] = {DIK_NUMPAD1, DIK_NUMPAD2, DIK_NUMPAD3, DIK_NUMPAD4};
    static const int kWalk[4] = {DIK_LEFT, DIK_UP, DIK_RIGHT, DIK_DOWN};
    std::vector<int> keys{kWalk[(t / 40) % 4]};
    if (t % 60 == 1) keys.push_back(kWeapons[(t / 60) % 4]);
    const int dx = (t / 25) % 2 ? 6 : -6;
    const int dy = (t / 60) % 2 ? 5 : -5;
    const uint8_t buttons = uint8_t((t % 2 == 0 ? 1 : 0) | (t % 16 >= 10 ? 2 : 0));
    game.Tick(keys, dx, dy, buttons);
}

TEST(Soak, HeavyPlayGameAfterGameKeepsMemoryFlat) {
    const long ticks = EnvLong("PEXA_SOAK_TICKS", 3000);
    const bool checkRss = EnvLong("PEXA_SOAK_RSS", 0) != 0;
    const long checkpoint = ticks / 10;
    // Ticks shown after a game has ended before the next one starts.
    constexpr long kAfterGameOver = 40;

    long done = 0;
    long games = 0;
    long sounds = 0;
    long kills = 0;
    long rssAtCheckpoint = 0;
    // The live heap right after a game's start-up: at the first game past the
    // checkpoint and at the last game.
    long heapAfterCheckpoint = -1;
    long heapAtLastStart = 0;
    while (done < ticks) {
        GameOptions options;
        options.dataFiles = true;
        options.seed = uint32_t(games + 1);
        GameHarness game(options);
        if (games == 0 && !game.UsesDataFiles()) GTEST_SKIP() << "no generated pictures in " PEXA_TEST_DATA_DIR;
        ++games;
        heapAtLastStart = LiveHeapKb();
        if (heapAfterCheckpoint < 0 && done >= checkpoint) heapAfterCheckpoint = heapAtLastStart;
        long overAt = -1;
        for (long t = 0; done < ticks; ++t, ++done) {
            if (done == checkpoint) rssAtCheckpoint = PeakRssKb();
            HeavyTick(game, t);
            for (const std::string& name : game.TakeSounds()) {
                ++sounds;
                kills += name == "Bomb_e.wav";
            }
            if (game.view->m_bGameOver && overAt < 0) overAt = t;
            if (overAt >= 0 && t - overAt >= kAfterGameOver) break;
        }
        // Anything the quit operation or the game posted stays behind.
        game.TakeMessages();
    }
    const long rssAtEnd = PeakRssKb();
    std::printf("soak: %ld ticks in %ld games, %ld sounds played, %ld enemies destroyed; peak RSS %ld KiB after "
                "%ld ticks, %ld KiB after %ld (%+.1f%%); live heap at a game's start %ld KiB after tick %ld, "
                "%ld KiB at the last\n",
                ticks, games, sounds, kills, rssAtCheckpoint, checkpoint, rssAtEnd, ticks,
                rssAtCheckpoint ? 100.0 * double(rssAtEnd - rssAtCheckpoint) / double(rssAtCheckpoint) : 0.0,
                heapAfterCheckpoint, checkpoint, heapAtLastStart);
    RecordProperty("peak_rss_kb_checkpoint", std::to_string(rssAtCheckpoint));
    RecordProperty("peak_rss_kb_end", std::to_string(rssAtEnd));
    EXPECT_GT(sounds, 0);
    if (checkRss) {
        EXPECT_LE(double(rssAtEnd), double(rssAtCheckpoint) * 1.05)
            << "peak resident size grew by more than 5% between tick " << checkpoint << " and tick " << ticks;
    }
}

}  // namespace
