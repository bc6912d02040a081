/*
 * Looks up embedded picture data by name and decodes it through ImageCache, which reuses the
 * decoded image on later calls. setButtonPictures builds the four state names from a prefix.
 */
#include "ui/editor/EditorPictures.h"

#include "BinaryData.h"

using namespace juce;

namespace EditorPictures
{
    Image get (const String& resourceName)
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size);
        if (data == nullptr || size <= 0)
        {
            jassertfalse;   // a picture name the resources do not hold
            return {};
        }
        return ImageCache::getFromMemory (data, size);
    }

    void setButtonPictures (CVImageButton& button, const String& prefix)
    {
        button.setImages (get (prefix + "_Off_png"), get (prefix + "_Hover_png"),
                          get (prefix + "_On_png"), get (prefix + "_Disabled_png"));
    }
}
