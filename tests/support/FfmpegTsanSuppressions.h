#pragma once

// Include in exactly one source file of a test program that decodes media.
//
// Debian's FFmpeg is not built for ThreadSanitizer: its decoder threads hand
// buffers over through atomics the sanitizer cannot see, so what happens inside
// those libraries is left out. The program's own code stays fully checked.
#if defined (__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libavcodec.so\n"
           "called_from_lib:libavutil.so\n"
           "called_from_lib:libswscale.so\n"
           "called_from_lib:libswresample.so\n"
           "called_from_lib:libavformat.so\n";
}
#endif
