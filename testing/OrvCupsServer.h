// The private print server of a test run (testing/cups/orv-cupsd, started by the ctest fixture
// "cups" before the printer tests and stopped after them): its address, the folder where its
// queues "Test" (the default) and "alpha" keep each printed document, and the call that points
// libcups, Qt and the CUPS tools the test runs at it. Test programs whose cases print call
// OrvUseCupsServer before Qt or libcups is used (the start of each case, or SetUpTestSuite).
// Used on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The folder of the server, beside the test tree's other outside locations.
inline std::string OrvCupsFolder() {
    const char* root = std::getenv("ORV_TEST_ENV_ROOT");
    return std::string(root != nullptr ? root : "") + "/cups";
}

// host:port of the server; empty when the fixture did not start it.
inline std::string OrvCupsServerAddress() {
    std::ifstream file(OrvCupsFolder() + "/server");
    std::string address;
    std::getline(file, address);
    return address;
}

// The folder where the queues keep the documents: <job>-<title>.pdf or .jpg, with the job's
// options in <job>-<title>.options, which is written first.
inline std::string OrvCupsKeepFolder() {
    return OrvCupsFolder() + "/keep";
}

// The names of the complete documents kept so far (<job>-<title>.pdf or .jpg), in name order;
// tests wait for theirs with OrvWaitUntil.
inline std::vector<std::string> OrvCupsKeptDocuments() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(OrvCupsKeepFolder(), error)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".pdf" || extension == ".jpg") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Sets CUPS_SERVER to the server for this process and the tools it starts; fails the test (and
// returns false) when the server is not there.
inline ::testing::AssertionResult OrvUseCupsServer() {
    const std::string address = OrvCupsServerAddress();
    if (address.empty()) {
        return ::testing::AssertionFailure()
               << "no private print server at " << OrvCupsFolder()
               << " (run the case through ctest, which starts it with the fixture cups_start)";
    }
    ::setenv("CUPS_SERVER", address.c_str(), 1);
    return ::testing::AssertionSuccess();
}
