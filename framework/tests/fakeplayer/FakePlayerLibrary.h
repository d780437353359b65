// The scripted movie plug-in "MPFakePlayer.so" as a playback test holds it: linked into a shared
// folder where the movie plug-in manager finds it, and opened for the whole test so that its
// script block outlives every manager that loads it.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "framework/tests/fakeplayer/FakePlayerControl.h"

class FakePlayerLibrary {
  public:
    FakePlayerLibrary() = default;
    FakePlayerLibrary(const FakePlayerLibrary&) = delete;
    FakePlayerLibrary& operator=(const FakePlayerLibrary&) = delete;
    ~FakePlayerLibrary() {
        if (library_ != nullptr) {
            ::dlclose(library_);
        }
    }

    // Links the built plug-in into `sharedFolder` (made when missing), opens it and forgets the
    // block's script and record; false with `error` set when any step fails.
    bool Load(const std::string& built, const std::string& sharedFolder, std::string& error) {
        std::filesystem::create_directories(sharedFolder);
        const std::string link = sharedFolder + "/MPFakePlayer.so";
        if (::symlink(built.c_str(), link.c_str()) != 0) {
            error = "cannot link " + link;
            return false;
        }
        library_ = ::dlopen(link.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) {
            error = ::dlerror();
            return false;
        }
        auto block =
            reinterpret_cast<FakePlayerControlBlockFn>(::dlsym(library_, "FakePlayerControlBlock"));
        eventFromPlayer_ = reinterpret_cast<FakePlayerEventFromPlayerThreadFn>(
            ::dlsym(library_, "FakePlayerEventFromPlayerThread"));
        if (block == nullptr || eventFromPlayer_ == nullptr) {
            error = "the plug-in lacks its test entries";
            return false;
        }
        control_ = block();
        control_->Reset();
        return true;
    }

    FakePlayerControl* Control() const { return control_; }
    FakePlayerEventFromPlayerThreadFn EventFromPlayer() const { return eventFromPlayer_; }

  private:
    void* library_ = nullptr;
    FakePlayerControl* control_ = nullptr;
    FakePlayerEventFromPlayerThreadFn eventFromPlayer_ = nullptr;
};
