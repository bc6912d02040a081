/*
 * Checks the embedded pictures against a fixed list: the resource name table and original file
 * names in order, each picture's decoded size and alpha channel, and that the four state pictures
 * of every button, and the two checkbox pictures, differ. Sizes come from a prefix table through
 * expectedSize, and decode loads a picture by its resource name.
 */
#include "BinaryData.h"
#include "support/SamePixels.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

using namespace juce;
using testing_support::samePixels;

namespace
{
    // Every picture of the program in the order of the resource tables.
    const char* const expectedNames[] = {
        "AboutBG_png", "Checkbox_Off_png", "Checkbox_On_png", "Library_ICON_AlbumAsset_png", "Library_ICON_AudioAsset_png",
        "Library_ICON_VideoAsset_png", "Header_BG_Left_png", "Header_BG_Right_png", "Header_BG_png", "Header_BTN_Add_Hover_png",
        "Header_BTN_Add_Off_png", "Header_BTN_Add_On_png", "Header_BTN_Add_Disabled_png", "Header_BTN_Back_Hover_png",
        "Header_BTN_Back_Off_png", "Header_BTN_Back_On_png", "Header_BTN_Back_Disabled_png", "Header_BTN_Edit_Hover_png",
        "Header_BTN_Edit_Off_png", "Header_BTN_Edit_On_png", "Header_BTN_Edit_Disabled_png", "Header_BTN_Import_Hover_png",
        "Header_BTN_Import_Off_png", "Header_BTN_Import_On_png", "Header_BTN_Import_Disabled_png",
        "Header_BTN_Preferences_Hover_png", "Header_BTN_Preferences_Off_png", "Header_BTN_Preferences_On_png",
        "Header_BTN_Preferences_Disabled_png", "Edit_BTN_Cancel_Disabled_png", "Edit_BTN_Cancel_Hover_png",
        "Edit_BTN_Cancel_Off_png", "Edit_BTN_Cancel_On_png", "Edit_BTN_Fx_Disabled_png", "Edit_BTN_Fx_Hover_png",
        "Edit_BTN_Fx_Off_png", "Edit_BTN_Fx_On_png", "Edit_BTN_Mix_Disabled_png", "Edit_BTN_Mix_Hover_png",
        "Edit_BTN_Mix_Off_png", "Edit_BTN_Mix_On_png", "Edit_BTN_Save_Disabled_png", "Edit_BTN_Save_Hover_png",
        "Edit_BTN_Save_Off_png", "Edit_BTN_Save_On_png", "Edit_BTN_Snapshot_Disabled_png", "Edit_BTN_Snapshot_Hover_png",
        "Edit_BTN_Snapshot_Off_png", "Edit_BTN_Snapshot_On_png", "Edit_BTN_Trim_Disabled_png", "Edit_BTN_Trim_Hover_png",
        "Edit_BTN_Trim_Off_png", "Edit_BTN_Trim_On_png", "Edit_ICON_Audio_png", "Footer_BG_Left_png", "Footer_BG_Right_png",
        "Footer_BG_png", "Footer_BTN_Fullscreen_Hover_png", "Footer_BTN_Fullscreen_Off_png", "Footer_BTN_Fullscreen_On_png",
        "Footer_BTN_Fullscreen_Disabled_png", "Footer_BTN_Info_Hover_png", "Footer_BTN_Info_Off_png",
        "Footer_BTN_Info_On_png", "Footer_BTN_Info_Disabled_png", "Footer_BTN_Next_Hover_png", "Footer_BTN_Next_Off_png",
        "Footer_BTN_Next_On_png", "Footer_BTN_Next_Disabled_png", "Footer_BTN_Frame_Next_Disabled_png",
        "Footer_BTN_Frame_Next_Hover_png", "Footer_BTN_Frame_Next_Off_png", "Footer_BTN_Frame_Next_On_png",
        "Footer_BTN_Frame_Previous_Disabled_png", "Footer_BTN_Frame_Previous_Hover_png",
        "Footer_BTN_Frame_Previous_Off_png", "Footer_BTN_Frame_Previous_On_png", "Footer_BTN_Play_Hover_png",
        "Footer_BTN_Play_Off_png", "Footer_BTN_Play_On_png", "Footer_BTN_Play_Disabled_png",
        "Footer_BTN_Previous_Hover_png", "Footer_BTN_Previous_Off_png", "Footer_BTN_Previous_On_png",
        "Footer_BTN_Previous_Disabled_png", "Footer_BTN_Rewind_Hover_png", "Footer_BTN_Rewind_Off_png",
        "Footer_BTN_Rewind_On_png", "Footer_BTN_Rewind_Disabled_png", "Footer_BTN_Forward_Hover_png",
        "Footer_BTN_Forward_Off_png", "Footer_BTN_Forward_On_png", "Footer_BTN_Forward_Disabled_png",
        "Footer_FDR_Position_BG_png", "Footer_FDR_Position_IND_png", "Footer_FDR_Position_png",
        "Footer_FDR_Volume_BG_png", "Footer_FDR_Volume_ICO_Loud_png", "Footer_FDR_Volume_ICO_Quiet_png",
        "Footer_FDR_Volume_png", "Library_MNU_ICO_Albums_Hover_png", "Library_MNU_ICO_Media_Hover_png",
        "Library_MNU_ICO_Recent_Hover_png", "Library_MNU_ICO_Recorder_Hover_png", "Mix_BTN_Enable_Disabled_png",
        "Mix_BTN_Enable_Hover_png", "Mix_BTN_Enable_Off_png", "Mix_BTN_Enable_On_png", "Mix_KNB_png",
        "Trim_BTN_SetEnd_Disabled_png", "Trim_BTN_SetEnd_Hover_png", "Trim_BTN_SetEnd_Off_png", "Trim_BTN_SetEnd_On_png",
        "Trim_BTN_SetStart_Disabled_png", "Trim_BTN_SetStart_Hover_png", "Trim_BTN_SetStart_Off_png",
        "Trim_BTN_SetStart_On_png" };

    // Pixel sizes by name prefix (the longest matching prefix wins).
    const std::map<String, Point<int>> sizes {
        { "AboutBG_png", { 800, 450 } }, { "Checkbox_", { 36, 36 } }, { "Library_ICON_", { 1024, 574 } },
        { "Header_BG_png", { 40, 82 } }, { "Header_BG_Left", { 20, 82 } }, { "Header_BG_Right", { 20, 82 } },
        { "Header_BTN_", { 82, 82 } },
        { "Edit_BTN_Trim_", { 162, 62 } }, { "Edit_BTN_Mix_", { 162, 62 } }, { "Edit_BTN_Snapshot_", { 162, 62 } },
        { "Edit_BTN_Fx_", { 162, 62 } }, { "Edit_BTN_Cancel_", { 122, 62 } }, { "Edit_BTN_Save_", { 122, 62 } },
        { "Trim_BTN_", { 122, 62 } }, { "Edit_ICON_Audio", { 2048, 1148 } },
        { "Footer_BG_png", { 40, 100 } }, { "Footer_BG_Left", { 520, 100 } }, { "Footer_BG_Right", { 100, 100 } },
        { "Footer_BTN_", { 78, 78 } }, { "Footer_BTN_Play_", { 98, 78 } },
        { "Footer_FDR_Position_BG", { 742, 62 } }, { "Footer_FDR_Position_IND", { 742, 62 } },
        { "Footer_FDR_Position_png", { 102, 62 } }, { "Footer_FDR_Volume_BG", { 342, 42 } },
        { "Footer_FDR_Volume_png", { 54, 42 } }, { "Footer_FDR_Volume_ICO_", { 42, 42 } },
        { "Library_MNU_ICO_", { 62, 62 } }, { "Mix_BTN_Enable_", { 62, 42 } }, { "Mix_KNB_png", { 82, 8282 } } };

    // Scans every prefix, so the map's order does not matter. For "Footer_BTN_Play_Off_png" both
    // "Footer_BTN_" (11 characters) and "Footer_BTN_Play_" (16) match; the longer wins, giving 98
    // by 78. "Header_BG_Left_png" matches "Header_BG_Left" but not "Header_BG_png". A name no
    // prefix matches gives (0, 0), which no decoded picture equals.
    Point<int> expectedSize (const String& name)
    {
        String best;
        for (const auto& [prefix, size] : sizes)
            if (name.startsWith (prefix) && prefix.length() > best.length())
                best = prefix;
        return best.isEmpty() ? Point<int>() : sizes.at (best);
    }

    // An unknown name yields a null pointer and so an invalid Image; ImageCache may hand back the
    // image it already decoded when the same data is asked for again.
    Image decode (const String& name)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (name.toRawUTF8(), size);
        return data != nullptr ? ImageCache::getFromMemory (data, size) : Image();
    }

}

// The count is checked first so the loop cannot index past the table. Each original file name is
// the resource name without its last four characters, underscores turned to spaces, plus ".png":
// "Header_BTN_Add_Hover_png" gives "Header BTN Add Hover.png".
TEST (Resources, tablesListEveryPictureInOrder)
{
    const int count = (int) std::size (expectedNames);
    ASSERT_EQ (BinaryData::namedResourceListSize, count);

    for (int i = 0; i < count; ++i)
    {
        const String name (expectedNames[i]);
        EXPECT_EQ (String (BinaryData::namedResourceList[i]), name) << "at " << i;
        const auto fileName = name.dropLastCharacters (4).replaceCharacter ('_', ' ') + ".png";
        EXPECT_EQ (String (BinaryData::originalFilenames[i]), fileName) << "at " << i;
    }
}

// ASSERT stops at the first picture that does not decode, since its size and alpha could not be
// checked.
TEST (Resources, everyPictureDecodesAtItsSize)
{
    for (const char* name : expectedNames)
    {
        const auto image = decode (name);
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (Point<int> (image.getWidth(), image.getHeight()), expectedSize (name)) << name;
        EXPECT_TRUE (image.hasAlphaChannel()) << name;
    }
}

// Each Off picture other than a checkbox starts a set: dropping "_Off_png" (8 characters) from
// "Edit_BTN_Fx_Off_png" leaves "Edit_BTN_Fx", from which the Hover, On and Disabled names are
// built. Every one of the six pairs in a set must differ.
TEST (Resources, fourButtonStatesLookDifferent)
{
    int sets = 0;
    for (const char* name : expectedNames)
    {
        const String offName (name);
        // The checkbox pictures are skipped here because they have only Off and On states.
        if (! offName.endsWith ("_Off_png") || offName.startsWith ("Checkbox"))
            continue;

        const auto stem = offName.dropLastCharacters (8);
        const Image states[] = { decode (offName), decode (stem + "_Hover_png"), decode (stem + "_On_png"),
                                 decode (stem + "_Disabled_png") };
        for (int a = 0; a < 4; ++a)
        {
            ASSERT_TRUE (states[a].isValid()) << stem << " state " << a;
            for (int b = a + 1; b < 4; ++b)
                EXPECT_FALSE (samePixels (states[a], states[b])) << stem << " states " << a << " and " << b;
        }
        ++sets;
    }
    // 23 sets: five header buttons, six editor buttons, nine footer buttons, one mix button and
    // two trim buttons.
    EXPECT_EQ (sets, 23);
}

TEST (Resources, theTwoCheckboxPicturesDiffer)
{
    // The checkbox has only two states, so its pair is compared on its own.
    EXPECT_FALSE (samePixels (decode ("Checkbox_Off_png"), decode ("Checkbox_On_png")));
}
