#include "host/PluginTestHost.h"

#include <gtest/gtest.h>

using namespace plugin_test;

namespace
{
    class MixerDispatcher : public ::testing::Test
    {
    protected:
        FakeHost host;
        PluginLibrary library { "EFX6" };
        std::unique_ptr<PluginInstance> mixer;

        void SetUp() override
        {
            ASSERT_TRUE (library.isLoaded()) << library.getError();
            mixer = std::make_unique<PluginInstance> (library, host);
            ASSERT_TRUE (mixer->isValid());
        }
    };
}

TEST_F (MixerDispatcher, IdentifiesItself)
{
    EXPECT_EQ (mixer->effectName(), "Mixer");
    EXPECT_EQ (mixer->productString(), "Mixer");
    EXPECT_EQ (mixer->vendorString(), "ARDVANE Corporation");
    EXPECT_EQ (mixer->get()->uniqueID, 0x4D495852);
}
