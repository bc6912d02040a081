// The two exported entry points of a plug-in library. Compiled into every
// plug-in; the library supplies createEffectInstance.

#include "vst/AudioEffect.h"

#include <new>

namespace
{
    AEffect* createForHost (audioMasterCallback audioMaster) noexcept
    {
        try
        {
            if (audioMaster == nullptr || audioMaster (nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
                return nullptr;

            // new frees the object's memory itself when the constructor throws.
            if (auto* effect = createEffectInstance (audioMaster))
                return effect->getAeffect();
        }
        catch (...)
        {
        }

        return nullptr;
    }
}

CORVELA_VST_EXPORT AEffect* VSTPluginMain (audioMasterCallback audioMaster) noexcept
{
    return createForHost (audioMaster);
}

// Hosts of the old convention look the plug-in up by the name "main", which
// C++ reserves for the program's entry; the asm label gives the symbol.
CORVELA_VST_EXPORT AEffect* legacyPluginMain (audioMasterCallback audioMaster) noexcept asm ("main");

AEffect* legacyPluginMain (audioMasterCallback audioMaster) noexcept
{
    return createForHost (audioMaster);
}
