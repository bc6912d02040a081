#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <vector>

/** How the update checks read and compare version texts. Any thread. */
namespace UpdateVersion
{
    /** The components of a dotted decimal version such as "10.0.0.41", after
        trimming white space (a trailing line break included). Nothing when the
        text is not such a version: empty components, signs, other characters
        or a component of more than nine digits. */
    std::optional<std::vector<uint32_t>> parseDotted (const juce::String& text);

    /** True when remote names a later version than local, component by
        component with missing components counting as 0 ("11" is later than
        "10.0.0.41", "10.0.0.41.0" is the same). False when either text is not
        a dotted version. */
    bool isNewerApplication (const juce::String& localVersion, const juce::String& remoteVersion);

    /** The firmware rule: the camera's version text (four hex digits from the
        device) is read as a decimal number up to its first non-digit ("0110"
        is 110, "011A" is 11), the published text as a dotted version with its
        dots removed ("1.20" is 120). True when the published number is larger.
        False when the published text is not a dotted version or has more than
        nine digits. */
    bool isNewerFirmware (const juce::String& cameraVersion, const juce::String& remoteVersion);
}
