// Helpers of the suite-service tests: a fixture that moves the registry, the per-user folders and
// the program folder into a temporary folder of the test, writes machine-hive values as an
// installer does, and small file helpers.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/tests/XfTestSupport.h"
#include "host/registry/HostRegistryStore.h"
#include "platform/XpChildProcess.h"
#include "platform/XpRegistry.h"
#include "platform/XpStringT.h"
#include "testing/OrvPlist.h"

namespace sftest {

inline std::vector<uint8_t> Utf16Bytes(std::u16string_view text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.insert(bytes.end(), {0, 0});
    return bytes;
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline XpStringT T(const std::string& utf8) {
    return XpFromUtf8(utf8);
}

inline std::string U(const XpStringT& text) {
    return XpToUtf8(text);
}

// Runs Python's interpreter with a script and its arguments; the exit code, -1 when it did not
// start.
inline int RunPython(const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<XpStringT> argv{XpFromUtf8("-c"), XpFromUtf8(script)};
    for (const std::string& a : arguments) {
        argv.push_back(XpFromUtf8(a));
    }
    int code = -1;
    if (XpRunProcessAndWait(u"/usr/bin/python3", argv, &code) != kXpOk) {
        return -1;
    }
    return code;
}

// Writes a property list with Python's plistlib from a Python literal (a dict).
inline void WritePlist(const std::string& path, const std::string& literal) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(OrvWritePlist(path, literal)) << path;
}

// Reads a property list with plistlib and checks it with a Python expression over `d` (the
// root); true when the expression holds. Failing expressions print what was read.
inline bool PlistHolds(const std::string& path, const std::string& expression) {
    return RunPython(
               "import plistlib, sys\n"
               "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
               "ok = bool(eval(sys.argv[2]))\n"
               "if not ok: print(repr(d))\n"
               "sys.exit(0 if ok else 1)\n",
               {path, expression}) == 0;
}

// The same over Python's XML parser, for documents holding dates: the suite writes dates as
// "yyyy:mm:ddThh:mm:ssZ", which plistlib does not read; a date becomes ('date', text).
inline bool PlistTreeHolds(const std::string& path, const std::string& expression) {
    return RunPython(
               "import sys, xml.etree.ElementTree as ET\n"
               "def conv(e):\n"
               "    if e.tag == 'dict':\n"
               "        c = list(e)\n"
               "        return {c[i].text or '': conv(c[i + 1]) for i in range(0, len(c), 2)}\n"
               "    if e.tag == 'array': return [conv(x) for x in e]\n"
               "    if e.tag == 'integer': return int(e.text)\n"
               "    if e.tag == 'real': return float(e.text)\n"
               "    if e.tag == 'true': return True\n"
               "    if e.tag == 'false': return False\n"
               "    if e.tag == 'date': return ('date', e.text)\n"
               "    return e.text or ''\n"
               "d = conv(ET.parse(sys.argv[1]).getroot()[0])\n"
               "ok = bool(eval(sys.argv[2]))\n"
               "if not ok: print(repr(d))\n"
               "sys.exit(0 if ok else 1)\n",
               {path, expression}) == 0;
}

class SuiteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(root_.Path().empty());
        for (const char* name : kMoved) {
            const char* value = getenv(name);
            saved_.emplace_back(name, value != nullptr ? value : "");
        }
        Set("ORV_REGISTRY_DIR", "registry");
        unsetenv("ORV_MACHINE_REGISTRY");
        Set("XDG_DATA_HOME", "data");
        Set("XDG_CONFIG_HOME", "config");
        Set("HOME", "home");
        Set("TMPDIR", "tmp");
        Set("ORV_PROGRAM_DIR", "suite/Browser");
        Set("XDG_RUNTIME_DIR", "runtime");
    }

    // The environment as it was: the next test's folders are made under the real TMPDIR.
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }

    const std::string& Root() const { return root_.Path(); }
    std::string Path(const std::string& relative) const { return root_.Path() + "/" + relative; }
    std::string MakeDir(const std::string& relative) const {
        std::filesystem::create_directories(Path(relative));
        return Path(relative);
    }

    void PutMachine(std::u16string_view key, std::u16string_view name, uint32_t type,
                    const std::vector<uint8_t>& data) {
        if (!machine_) {
            ASSERT_EQ(HostRegistryStore::OpenFile(Path("registry/machine.db"),
                                                  HostRegistryAccess::kReadWrite, &machine_),
                      HostRegistryStatus::kOk);
        }
        HostRegistryKey opened;
        ASSERT_EQ(machine_->CreateKey(key, &opened), HostRegistryStatus::kOk);
        ASSERT_EQ(opened.SetValue(name, type, data), HostRegistryStatus::kOk);
    }
    // Key paths with "\" separators, as the store keeps them.
    void PutMachineString(std::u16string_view key, std::u16string_view name,
                          std::u16string_view text) {
        PutMachine(key, name, kHostRegSz, Utf16Bytes(text));
    }
    void PutMachineDword(std::u16string_view key, std::u16string_view name, uint32_t value) {
        std::vector<uint8_t> bytes(4);
        for (int i = 0; i < 4; ++i) {
            bytes[i] = static_cast<uint8_t>(value >> (8 * i));
        }
        PutMachine(key, name, kHostRegDword, bytes);
    }
    // A user-hive value through the registry layer ("/" separators).
    void PutUserString(const XpStringT& key, const XpStringT& name, const XpStringT& text) {
        XpRegistry* opened = XpRegistry::Open(key, kXpRegistryRootUser, kXpRegistryReadWrite);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->SetString(name, text), kXpOk);
        XpRegistry::Close(opened);
    }

  private:
    static constexpr const char* kMoved[] = {
        "ORV_REGISTRY_DIR", "XDG_DATA_HOME",   "XDG_CONFIG_HOME", "HOME",
        "TMPDIR",           "ORV_PROGRAM_DIR", "XDG_RUNTIME_DIR"};

    void Set(const char* name, const std::string& relative) {
        std::filesystem::create_directories(Path(relative));
        chmod(Path(relative).c_str(), 0700);
        setenv(name, Path(relative).c_str(), 1);
    }

    xftest::TempFolder root_;
    std::shared_ptr<HostRegistryStore> machine_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace sftest
