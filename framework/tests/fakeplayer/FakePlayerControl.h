// The script and the record of the fake movie plug-in "MPFakePlayer.so" (merit 10), shared
// between the plug-in and the playback tests: the test finds the block through the library's
// exported FakePlayerControlBlock and sets what the player answers; the player writes down every
// call it gets. Every field is under the block's mutex; EventFromPlayerThread queues an event
// and tells the sink on a thread of the player's own, as a real player does.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct FakePlayerEvent {
    int32_t code = 0;
    intptr_t parameter1 = 0;
    intptr_t parameter2 = 0;
};

struct FakePlayerControl {
    std::mutex mutex;

    // The script.
    int32_t claimedType = 0;        // the one type IsSupportedType accepts
    int32_t openResult = 0;         // what Open answers
    std::set<std::string> refused;  // operations that answer false ("Run", "SetPosition", ...)
    int64_t position = 0;
    int64_t reported = -1;  // when set, what GetPosition answers (a player still seeking)
    int64_t duration = 0;
    int32_t aspectX = 0, aspectY = 0, width = 0, height = 0;
    std::deque<FakePlayerEvent> events;  // what GetEvent hands out
    std::function<void()> whileOpening;  // called by Open first, outside the mutex

    // The record.
    std::vector<std::string> calls;               // operation names in order, "Open" to "Close"
    intptr_t surface = 0, sink = 0, message = 0;  // the arguments of the last Open
    int32_t option = 0;
    bool optionValue = false;
    std::vector<int32_t> eventTimeouts;  // of every GetEvent
    std::vector<FakePlayerEvent> freed;  // of every FreeEventParams
    int32_t rectLeft = 0, rectTop = 0, rectWidth = 0, rectHeight = 0;

    // Forgets the script and the record.
    void Reset() {
        std::lock_guard<std::mutex> lock(mutex);
        claimedType = 0;
        openResult = 0;
        refused.clear();
        position = duration = 0;
        reported = -1;
        aspectX = aspectY = width = height = 0;
        events.clear();
        whileOpening = nullptr;
        calls.clear();
        surface = sink = message = 0;
        option = 0;
        optionValue = false;
        eventTimeouts.clear();
        freed.clear();
        rectLeft = rectTop = rectWidth = rectHeight = 0;
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

using FakePlayerControlBlockFn = FakePlayerControl* (*)();
// Queues the event and tells the open player's sink on a thread the player owns (joined at its
// next Close); false without an open player.
using FakePlayerEventFromPlayerThreadFn = bool (*)(FakePlayerEvent event);
