#pragma once

// What every benchmark does the same way: timing, keeping the best of a few
// runs, running the peer tool (sox or ffmpeg) and handing it the same samples.
// Tools are run from an argument vector, never through a shell.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace bench_support
{
using Clock = std::chrono::steady_clock;

inline double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

// The shortest of `runs` measurements, or a negative value as soon as one fails.
template <typename Measure>
double best (int runs, const Measure& measure)
{
    double result = -1.0;
    for (int i = 0; i < runs; ++i)
    {
        const double t = measure();
        if (t < 0.0)
            return -1.0;
        if (result < 0.0 || t < result)
            result = t;
    }
    return result;
}

// The best of several timings taken one by one, for measurements that take
// turns; negative once any of them failed.
struct BestTime
{
    double seconds = 0.0;
    int count = 0;

    void add (double t)
    {
        if (seconds < 0.0 || t < 0.0)
            seconds = -1.0;
        else
            seconds = count == 0 ? t : (t < seconds ? t : seconds);
        ++count;
    }
};

// Runs the tool named by args[0] (looked up on PATH) and waits for it; true
// when it exits with status 0.
inline bool runTool (std::vector<std::string> args, const posix_spawn_file_actions_t* actions = nullptr)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    pid_t pid = 0;
    if (posix_spawnp (&pid, argv[0], actions, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 0;
}

// CPU seconds (user and system) the tool named by args[0] takes, or a
// negative value when it fails: on a shared machine a process's own CPU time
// moves far less with the load than the time on the clock does.
inline double toolCpuSeconds (std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back (a.data());
    argv.push_back (nullptr);

    pid_t pid = 0;
    if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1.0;
    int status = 0;
    rusage usage {};
    if (wait4 (pid, &status, 0, &usage) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return -1.0;
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// CPU seconds the calling thread has used so far.
inline double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

// Seconds the command takes, or a negative value when it fails. Every
// argument "{in}" is replaced by `inputPath`.
inline double timeCommand (std::vector<std::string> command, const std::string& inputPath = {})
{
    for (auto& argument : command)
        if (argument == "{in}")
            argument = inputPath;

    const auto start = Clock::now();
    if (! runTool (std::move (command)))
        return -1.0;
    return secondsSince (start);
}

// The first `frames` samples of a stereo input as interleaved 32-bit floats,
// exactly the samples the plug-ins get when they are floats already.
template <typename Sample>
std::vector<float> interleaveStereo (const std::vector<std::vector<Sample>>& input, size_t frames)
{
    std::vector<float> interleaved;
    interleaved.reserve (2 * frames);
    for (size_t i = 0; i < frames; ++i)
    {
        interleaved.push_back ((float) input[0][i]);
        interleaved.push_back ((float) input[1][i]);
    }
    return interleaved;
}

// Raw interleaved 32-bit floats, so the peer reads the samples the plug-ins get.
template <typename Sample>
bool writeRawFloats (const std::string& path, const std::vector<std::vector<Sample>>& input, size_t frames)
{
    const auto interleaved = interleaveStereo (input, frames);
    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (interleaved.data()), (std::streamsize) (interleaved.size() * sizeof (float)));
    return (bool) out;
}

} // namespace bench_support
