#pragma once

#include "support/TestEnvironment.h"

#include <juce_core/juce_core.h>
#include <sys/stat.h>

namespace testing_support
{
    /** An install folder whose path a shell would act on, named in a machine
        key file of the test's own. */
    struct HostileInstall
    {
        HostileInstall()
        {
            install = root.child ("$(touch pwned)");
            english = install.getChildFile ("documentation/en/Corvela Operation Manual English.pdf");
            japanese = install.getChildFile ("documentation/jp/Corvela Operation Manual Japanese.pdf");
            english.create();
            japanese.create();
            keyFile.replaceWithText ("InstallPath=" + install.getFullPathName() + "\n", false, false, "\n");
            ::chmod (keyFile.getFullPathName().toRawUTF8(), 0644);
        }

        TempFolder root;
        juce::File install, english, japanese;
        juce::File keyFile { root.child ("corvela.conf") };
        ScopedEnvironment registry { "CORVELA_REGISTRY_FILE", keyFile.getFullPathName().toStdString() };
    };
}
