// The test programs' way to ask outside tools: run a shell command line and take what it printed,
// quote a path for the shell, run a program with an argument vector and an input, ask the
// sqlite3 shell about a database file and djpeg about a JPEG file's colour. The benchmarks use
// it too. Used on the test's thread.
#pragma once

#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

// Runs a shell command line and returns what it printed on standard output; its exit status in
// `status` (-1 when it did not exit normally or could not be run).
inline std::string OrvRunForOutput(const std::string& commandLine, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) {
            *status = -1;
        }
        return output;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    const int code = pclose(pipe);
    if (status != nullptr) {
        *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    }
    return output;
}

// Runs a command line of fixed words made by the test (no outside input) through the shell and
// gives its standard output without the final line break.
inline std::string OrvRunTool(const std::string& commandLine) {
    std::string out = OrvRunForOutput(commandLine);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

// Quotes a text for the shell.
inline std::string OrvShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

struct OrvProcessResult {
    int status = -1;  // exit code, or -1 when the program did not end normally
    std::string output;
};

// Runs a program with an argument vector (no shell), feeding `input` to its standard input and
// collecting its standard output.
inline OrvProcessResult OrvRunProgram(const std::vector<std::string>& arguments,
                                      const std::string& input = std::string()) {
    OrvProcessResult result;
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (spawned != 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return result;
    }
    size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(toChild[1], input.data() + written, input.size() - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    close(toChild[1]);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fromChild[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(fromChild[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The sqlite3 shell's answer to `script` (SQL and dot commands, given on its standard input) on
// the database file, in its default list mode: one row a line, columns separated by "|". Its exit
// status in `status`. A lock the program holds a moment (the last connection's checkpoint at its
// close) is waited for up to 10 s instead of giving an empty answer.
inline std::string OrvSqliteShell(const std::string& file, const std::string& script,
                                  int* status = nullptr) {
    // A last statement without its semicolon is ended here (an empty statement does nothing).
    const OrvProcessResult result =
        OrvRunProgram({"sqlite3", "-batch", "-cmd", ".timeout 10000", file}, script + "\n;\n");
    if (status != nullptr) {
        *status = result.status;
    }
    return result.output;
}

// The centre pixel of djpeg's 1/8 decode of a JPEG file, 0xRRGGBB; 0 when djpeg failed.
inline uint32_t OrvDjpegCentre(const std::string& file) {
    int status = -1;
    const std::string ppm =
        OrvRunForOutput("djpeg -scale 1/8 -pnm " + OrvShellQuote(file), &status);
    int width = 0;
    int height = 0;
    int max = 0;
    int offset = 0;
    if (status != 0 ||
        std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &max, &offset) != 3 ||
        width <= 0 || height <= 0) {
        return 0;
    }
    const size_t at =
        static_cast<size_t>(offset + 1) + (static_cast<size_t>(height / 2) * width + width / 2) * 3;
    if (at + 2 >= ppm.size()) {
        return 0;
    }
    return static_cast<uint32_t>(static_cast<unsigned char>(ppm[at])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(ppm[at + 1])) << 8 |
           static_cast<unsigned char>(ppm[at + 2]);
}
