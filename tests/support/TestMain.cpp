// Runs every test with JUCE's message manager set up on the main thread, which
// is the message thread of the tests.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>

namespace
{
    // The program, as a standalone application, has JUCE install an X error
    // handler that lets an error pass (a request about a window the server
    // has just destroyed, as happens when a dialog closes); a test program is
    // not one, and Xlib's default handler would end it. The same handler is
    // installed here, through the library JUCE itself loads.
    int ignoreXError (void*, void*)   { return 0; }

    void letXErrorsPass()
    {
        if (void* x11 = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        {
            using ErrorHandler = int (*) (void*, void*);
            using SetErrorHandler = ErrorHandler (*) (ErrorHandler);
            if (auto set = reinterpret_cast<SetErrorHandler> (::dlsym (x11, "XSetErrorHandler")))
                set (ignoreXError);
        }
    }
}

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    letXErrorsPass();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
