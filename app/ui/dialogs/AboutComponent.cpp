/*
 * Builds the About panel: the background picture drawn unscaled at the top left, a version label
 * and a notice label along the bottom, and two links stacked at the bottom right. The links'
 * clicks go through DesktopOpen rather than the hyperlink's own launcher.
 */
#include "ui/dialogs/AboutComponent.h"

#include "BinaryData.h"
#include "platform/DesktopOpen.h"
#include "ui/UiFonts.h"

const char* const AboutComponent::sourceAddress = "https://www.ardvane.com/open-source-software";
const char* const AboutComponent::licenceAddress = "https://www.gnu.org/licenses/old-licenses/lgpl-2.1.html";

DesktopLinkButton::DesktopLinkButton (const juce::String& text, const juce::URL& address)
    : juce::HyperlinkButton (text, address)
{
}

// Replaces the hyperlink's default opening, so its URL goes to DesktopOpen::openUrl.
void DesktopLinkButton::clicked()
{
    DesktopOpen::openUrl (getURL());
}

namespace
{
    const juce::Colour aboutTextColour (0xff4d4c4c);

    void setUpLink (juce::HyperlinkButton& link)
    {
        link.setColour (juce::HyperlinkButton::textColourId, aboutTextColour);
        // false keeps the font size as given instead of fitting it to the bounds; the text sits
        // against the right edge.
        link.setFont (juce::Font ("Arial", 12.0f, juce::Font::underlined), false, juce::Justification::centredRight);
    }
}

AboutComponent::AboutComponent()
    : sourceLink ("FFmpeg Source", juce::URL (sourceAddress)),
      licenceLink ("LGPL v2.1", juce::URL (licenceAddress))
{
    versionLabel.setColour (juce::Label::textColourId, aboutTextColour);
    versionLabel.setFont (getUiFont (0));
    // The build's version macro fills the placeholder.
    versionLabel.setText (juce::String ("Version {version}").replace ("{version}", CORVELA_VERSION_STRING),
                          juce::dontSendNotification);

    setUpLink (sourceLink);
    setUpLink (licenceLink);

    noticeLabel.setColour (juce::Label::textColourId, aboutTextColour);
    noticeLabel.setFont (getUiFont (0));
    noticeLabel.setText (TRANS("This software uses libraries from the FFmpeg project under LGPL v2.1"),
                         juce::dontSendNotification);

    addAndMakeVisible (versionLabel);
    addAndMakeVisible (noticeLabel);
    addAndMakeVisible (sourceLink);
    addAndMakeVisible (licenceLink);
}

void AboutComponent::paint (juce::Graphics& g)
{
    // ImageCache keeps the decoded picture, so a repaint does not decode the embedded image again.
    const auto picture = juce::ImageCache::getFromMemory (BinaryData::AboutBG_png, BinaryData::AboutBG_pngSize);
    g.drawImageAt (picture, 0, 0);
}

void AboutComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    // Every position is a fixed offset from the bottom or right edge: for a 500 by 300 panel the
    // links sit at x 400, y 258 and 274, and both labels at y 270.
    versionLabel.setBounds (20, h - 30, 100, 16);
    noticeLabel.setBounds (130, h - 30, 400, 16);
    sourceLink.setBounds (w - 100, h - 42, 90, 16);
    licenceLink.setBounds (w - 100, h - 26, 90, 16);
}
