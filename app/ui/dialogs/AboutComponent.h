#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/*  A web link that opens its address through the desktop's opener, never
    through a shell. Message thread. */
class DesktopLinkButton final : public juce::HyperlinkButton
{
public:
    DesktopLinkButton (const juce::String& text, const juce::URL& address);

protected:
    void clicked() override;
};

/*  The "About" panel: the about picture, the version, the FFmpeg licence
    notice and two web links. Message thread.
*/
class AboutComponent final : public juce::Component
{
public:
    AboutComponent();

    void paint (juce::Graphics&) override;
    void resized() override;

    static const char* const sourceAddress;
    static const char* const licenceAddress;

private:
    friend struct AboutTestAccess;

    juce::Label versionLabel, noticeLabel;
    DesktopLinkButton sourceLink, licenceLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};
