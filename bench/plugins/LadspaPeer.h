/*
 * Loads a LADSPA library with dlopen, finds the descriptor whose label matches the request, and
 * runs one instance over a float copy of the input. Every control port is wired to the value from
 * defaultControlValue. Audio ports are re-pointed into whole-input buffers for each block, so only
 * the run calls fall inside the timed span. Teardown happens after timing, in a fixed order.
 */
#pragma once

// A minimal LADSPA host for the benchmarks: loads one plug-in from Debian's
// LADSPA folder by file and label, gives every control port its declared
// default, and times its run over the same samples our effects process.

#include "../BenchSupport.h"

#include <dlfcn.h>
#include <ladspa.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace bench_support
{
    struct LadspaPeer
    {
        const char* name;    // for the table
        const char* file;    // in /usr/lib/ladspa
        // Compared exactly with each descriptor's Label. The first match wins.
        const char* label;
    };

    // Picks the value a host would give a control with no user setting. The LOW, MIDDLE and HIGH
    // hints interpolate between the bounds at 0.25, 0.5 and 0.75. With a logarithmic hint and
    // bounds 20 to 20000, LOW gives 20^0.75 × 20000^0.25 ≈ 112.5, where linear interpolation would
    // give 5015.
    inline LADSPA_Data defaultControlValue (const LADSPA_PortRangeHint& range, double sampleRate)
    {
        const auto hint = range.HintDescriptor;
        // Sample-rate bounds are fractions of the rate: an upper bound of 0.5 at 44100 becomes
        // 22050.
        const double scale = LADSPA_IS_HINT_SAMPLE_RATE (hint) ? sampleRate : 1.0;
        const double low = range.LowerBound * scale, high = range.UpperBound * scale;
        // A logarithm needs both bounds positive, so otherwise the interpolation falls back to
        // linear.
        const bool logarithmic = LADSPA_IS_HINT_LOGARITHMIC (hint) && low > 0.0 && high > 0.0;
        const auto between = [&] (double amount) {
            return logarithmic ? std::exp (std::log (low) * (1.0 - amount) + std::log (high) * amount)
                               : low * (1.0 - amount) + high * amount;
        };

        switch (hint & LADSPA_HINT_DEFAULT_MASK)
        {
            case LADSPA_HINT_DEFAULT_MINIMUM:  return (LADSPA_Data) low;
            case LADSPA_HINT_DEFAULT_LOW:      return (LADSPA_Data) between (0.25);
            case LADSPA_HINT_DEFAULT_MIDDLE:   return (LADSPA_Data) between (0.5);
            case LADSPA_HINT_DEFAULT_HIGH:     return (LADSPA_Data) between (0.75);
            case LADSPA_HINT_DEFAULT_MAXIMUM:  return (LADSPA_Data) high;
            case LADSPA_HINT_DEFAULT_0:        return 0.0f;
            case LADSPA_HINT_DEFAULT_1:        return 1.0f;
            case LADSPA_HINT_DEFAULT_100:      return 100.0f;
            case LADSPA_HINT_DEFAULT_440:      return 440.0f;
            // With no default hint, the lower bound is used when it is declared; otherwise the
            // value is 0.
            default:                           return LADSPA_IS_HINT_BOUNDED_BELOW (hint) ? (LADSPA_Data) low : 0.0f;
        }
    }

    /** Seconds the peer needs for the whole stereo input in blocks of
        blockSize (a mono-input peer takes the left channel), or a negative
        value with error set when it cannot be loaded. */
    inline double timeLadspaPeer (const LadspaPeer& peer, const std::vector<std::vector<double>>& input,
                                  double sampleRate, int blockSize, std::string& error)
    {
        const std::string path = std::string ("/usr/lib/ladspa/") + peer.file;
        void* library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            error = path + " is not installed";
            return -1.0;
        }

        const auto descriptorOf = reinterpret_cast<LADSPA_Descriptor_Function> (dlsym (library, "ladspa_descriptor"));
        const LADSPA_Descriptor* descriptor = nullptr;
        // The loop ends at the first matching label or when the index runs past the last plug-in.
        // A library without the entry symbol leaves descriptor null.
        for (unsigned long i = 0; descriptorOf != nullptr && (descriptor = descriptorOf (i)) != nullptr; ++i)
            if (std::string (descriptor->Label) == peer.label)
                break;

        if (descriptor == nullptr)
        {
            error = path + " has no plug-in labelled " + peer.label;
            dlclose (library);
            return -1.0;
        }

        const size_t frames = input[0].size();
        // The conversion to float happens before timing starts, so it never counts against the
        // peer.
        std::vector<std::vector<float>> in (2, std::vector<float> (frames)), out (2, std::vector<float> (frames));
        for (size_t c = 0; c < 2; ++c)
            std::transform (input[c].begin(), input[c].end(), in[c].begin(), [] (double x) { return (float) x; });

        LADSPA_Handle handle = descriptor->instantiate (descriptor, (unsigned long) sampleRate);
        // Indexed by port number and never resized after connecting, so each control's address
        // stays fixed.
        std::vector<LADSPA_Data> controls (descriptor->PortCount, 0.0f);
        std::vector<std::pair<unsigned long, std::vector<float>*>> audioPorts;
        int inputs = 0, outputs = 0;
        for (unsigned long p = 0; p < descriptor->PortCount; ++p)
        {
            const auto kind = descriptor->PortDescriptors[p];
            if (LADSPA_IS_PORT_CONTROL (kind))
            {
                controls[p] = defaultControlValue (descriptor->PortRangeHints[p], sampleRate);
                descriptor->connect_port (handle, p, &controls[p]);
            }
            else if (LADSPA_IS_PORT_INPUT (kind))
                audioPorts.push_back ({ p, &in[(size_t) std::min (inputs++, 1)] });
            else
                audioPorts.push_back ({ p, &out[(size_t) std::min (outputs++, 1)] });
        }
        if (descriptor->activate != nullptr)
            descriptor->activate (handle);

        const auto start = Clock::now();
        for (size_t offset = 0; offset < frames; offset += (size_t) blockSize)
        {
            const auto n = (unsigned long) std::min ((size_t) blockSize, frames - offset);
            // Pointing ports at an offset avoids per-block copies. The last block of 2,646,000
            // frames holds 496.
            for (auto& [port, buffer] : audioPorts)
                descriptor->connect_port (handle, port, buffer->data() + offset);
            descriptor->run (handle, n);
        }
        const double seconds = secondsSince (start);

        // The handle's code lives in the library, so dlclose must come last.
        if (descriptor->deactivate != nullptr)
            descriptor->deactivate (handle);
        descriptor->cleanup (handle);
        dlclose (library);
        return seconds;
    }
}
