// Fontconfig keeps a cache for the life of the process that Qt never hands back; the leak checker
// is told to let it be. (Read only in sanitizer builds.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
