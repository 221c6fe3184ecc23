// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The message queue every backend posts into: order, its bound, WM_QUIT
// beyond the bound, and the wake-up of the loop for each message queued.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/message_queue.h"

namespace {

using plat::Message;
using plat::MessageQueue;

TEST(MessageQueueTest, FirstInFirstOutUpToTheBoundAndQuitBeyondIt) {
    int wakes = 0;
    MessageQueue queue([&wakes] { ++wakes; });
    for (size_t i = 0; i < MessageQueue::kCapacity; ++i)
        ASSERT_TRUE(queue.Post(Message{nullptr, WM_USER, i, 0})) << i;
    EXPECT_FALSE(queue.Post(Message{nullptr, WM_USER + 1, 0, 0}));
    queue.PostQuit(3);
    EXPECT_EQ(queue.Size(), MessageQueue::kCapacity + 1);
    // One wake-up for each message queued, none for the refused one.
    EXPECT_EQ(wakes, static_cast<int>(MessageQueue::kCapacity) + 1);
    Message m;
    for (size_t i = 0; i < MessageQueue::kCapacity; ++i) {
        ASSERT_TRUE(queue.TryTake(&m));
        ASSERT_EQ(m.message, WM_USER);
        ASSERT_EQ(m.wParam, i);
    }
    ASSERT_TRUE(queue.TryTake(&m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(queue.TryTake(&m));
}

TEST(MessageQueueTest, PostsFromManyThreadsKeepEachThreadsOrder) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    std::atomic<int> wakes{0};
    MessageQueue queue([&wakes] { ++wakes; });
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&queue, t] {
            for (int i = 0; i < kEach; ++i) queue.Post(Message{nullptr, WM_USER, static_cast<WPARAM>(t), i});
        });
    }
    std::vector<LPARAM> next(kThreads, 0);
    int taken = 0;
    Message m;
    while (taken < kThreads * kEach) {
        if (!queue.TryTake(&m)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(m.lParam, next[m.wParam]++);
        ++taken;
    }
    for (auto& p : posters) p.join();
    EXPECT_EQ(wakes.load(), kThreads * kEach);
}

}  // namespace
