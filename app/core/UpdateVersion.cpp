/*
 * Parses dotted decimal version texts into lists of numbers and compares them in two ways. Program
 * versions are compared component by component. Firmware versions are each read as one number: the
 * camera's leading digits, and the published text's digits with the dots removed. Both comparisons
 * answer false when the published text does not parse.
 */
#include "core/UpdateVersion.h"

#include <algorithm>

namespace
{
    // Nine digits reach at most 999,999,999, below the uint32_t limit of 4,294,967,295, so value *
    // 10 + digit never wraps.
    constexpr int maxDigitsPerNumber = 9;   // fits in 32 bits without overflow

    bool isAsciiDigit (juce::juce_wchar c)    { return c >= '0' && c <= '9'; }
}

namespace UpdateVersion
{
    std::optional<std::vector<uint32_t>> parseDotted (const juce::String& text)
    {
        const auto trimmed = text.trim();

        if (trimmed.isEmpty())
            return std::nullopt;

        std::vector<uint32_t> components;
        uint32_t value = 0;
        int digits = 0;

        // The loop also reads the terminating 0, which closes the last component: "1.20" gives 1
        // at the '.', then 20 at the 0, so {1, 20}.
        for (auto p = trimmed.getCharPointer(); ; ++p)
        {
            const auto c = *p;

            if (isAsciiDigit (c))
            {
                if (++digits > maxDigitsPerNumber)
                    return std::nullopt;

                value = value * 10 + (uint32_t) (c - '0');
                continue;
            }

            // Rejects any other character, and an empty component ("1..2", ".1", "1."), where
            // digits is 0 at a separator or at the end.
            if ((c != '.' && c != 0) || digits == 0)
                return std::nullopt;

            components.push_back (value);
            value = 0;
            digits = 0;

            if (c == 0)
                return components;
        }
    }

    bool isNewerApplication (const juce::String& localVersion, const juce::String& remoteVersion)
    {
        const auto local = parseDotted (localVersion);
        const auto remote = parseDotted (remoteVersion);

        if (! local || ! remote)
            return false;

        const auto count = std::max (local->size(), remote->size());

        for (size_t i = 0; i < count; ++i)
        {
            const auto l = i < local->size() ? (*local)[i] : 0u;
            const auto r = i < remote->size() ? (*remote)[i] : 0u;

            if (l != r)
                return r > l;
        }

        return false;
    }

    bool isNewerFirmware (const juce::String& cameraVersion, const juce::String& remoteVersion)
    {
        const auto remote = parseDotted (remoteVersion);

        if (! remote)
            return false;

        // parseDotted limits each component to nine digits, not the joined text, so the total is
        // checked again: "1.20" becomes "120".
        const auto remoteDigits = remoteVersion.trim().removeCharacters (".");

        if (remoteDigits.length() > maxDigitsPerNumber)
            return false;

        uint32_t current = 0;
        int digits = 0;

        // Stops at the first non-digit or after nine digits: "011A" gives 11, and an empty text
        // gives 0.
        for (auto p = cameraVersion.trim().getCharPointer(); isAsciiDigit (*p) && digits < maxDigitsPerNumber; ++p, ++digits)
            current = current * 10 + (uint32_t) (*p - '0');

        return current < (uint32_t) remoteDigits.getLargeIntValue();
    }
}
