// The leak checker's suppressions of the programs that run under a virtual X server: Qt's xcb
// platform asks D-Bus for its theme and accessibility services, and libdbus keeps a buffer of
// that attempt to the end. Linked into each such program once (an object library), since the
// checker looks the function up in the executable.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
