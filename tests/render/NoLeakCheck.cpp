// Mesa leaves a few bytes of its unloaded driver modules behind at exit, which the leak checker
// of address-sanitizer builds would report as this program's. The programs that open GL
// contexts link this file to turn the leak check off; every other check stays on.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
