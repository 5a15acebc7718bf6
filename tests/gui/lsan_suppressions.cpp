// Linked into every window test. Memory that libraries keep for the life of the process is not a
// leak of ours: the font configuration library's caches, and the gesture recogniser and render thread
// that Qt's PDF view makes and never frees.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:QScroller::grabGesture\nleak:libQt6Pdf\n";
}
