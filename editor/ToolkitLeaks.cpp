// Under AddressSanitizer's leak check (the test builds), what the desktop
// libraries keep until the process ends — fontconfig's caches, the D-Bus
// connection Qt opens, Xlib's and xcb's per-display data — is theirs, not a
// leak of ours. Programs that show Qt link this; elsewhere it is an unused
// function.

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libQt6DBus.so\n"
           "leak:libxcb.so\n"
           "leak:libX11.so\n";
}
