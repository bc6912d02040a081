// Leaks of the system's OpenGL stack, outside this program, that a leak check
// of the program and of the editor's window tests would otherwise report: the
// framework's OpenGL context on Linux keeps the X visual list it asked for,
// and Mesa's software driver keeps allocations past its unloading. The driver
// is held loaded so that its frames keep a name to be told apart by. Linked
// into the sanitizer build of the program and into the window tests only.
#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:XGetVisualInfo\n"
           "leak:swrast_dri.so\n";
}

namespace
{
    const bool driverHeld = []
    {
        dlopen ("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
        return true;
    }();
}
