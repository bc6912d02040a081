#pragma once

#include "engine/EffectHost.h"
#include "engine/IMediaPlayer.h"
#include "ui/CVImageButton.h"
#include "ui/editor/MediaTrimmerComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/*  The centre of the editor screen: the view of the open clip (the video view
    or the sound picture) and, in edit mode, the editing controls: the Trim and
    Mix tabs, Snapshot, Cancel and Save along the top; the trimmer with Trim
    Start and Trim End on the Trim tab; the three effect boxes on the Mix tab.
    Every edit goes straight to the player or the effect host; the editor only
    remembers that something changed (Cancel shows it) and can drop it all.

    Message thread only. The player and the effect host belong to the main
    content and outlive the editor's use of them.
*/
class MediaEditorComponent final : public juce::Component,
                                   private juce::Button::Listener,
                                   private juce::Slider::Listener,
                                   private juce::ComboBox::Listener
{
public:
    MediaEditorComponent();
    ~MediaEditorComponent() override;

    void setEffectHost (EffectHost* host)   { effectHost = host; }

    /** Shows the view for the player (or nothing for null) and takes it over;
        the edits made so far are dropped first. */
    void setPlayer (IMediaPlayer* newPlayer);

    /** Enters or leaves edit mode. Leaving with changes asks whether to save
        them when askToSave is set (answering Save starts the Save command and
        stays in edit mode), and drops them otherwise. */
    void setEditing (bool shouldEdit, bool askToSave);
    bool isEditing() const   { return editing; }

    /** Drops every edit: effects off, the full length as trim range. */
    void resetEdits();
    void markDirty();
    bool isDirty() const     { return dirty; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void moved() override;

    // The parts, for the content's wiring and for tests.
    juce::Component* getPlayerView() const          { return playerView.get(); }
    CVImageButton& getTrimTabButton()               { return trimTabButton; }
    CVImageButton& getMixTabButton()                { return mixTabButton; }
    CVImageButton& getSnapshotButton()              { return snapshotButton; }
    CVImageButton& getCancelButton()                { return cancelButton; }
    CVImageButton& getSaveButton()                  { return saveButton; }
    CVImageButton& getTrimStartButton()             { return trimStartButton; }
    CVImageButton& getTrimEndButton()               { return trimEndButton; }
    MediaTrimmerComponent& getTrimmer()             { return trimmer; }
    juce::ComboBox& getEffectBox (int i)            { return effectBoxes[(size_t) i]; }
    juce::Label& getEffectLabel (int i)             { return effectLabels[(size_t) i]; }

private:
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    /** "Unsaved changes": true when the user answers Save. */
    bool askToSaveChanges();
    void showTab (bool trimTab);
    void updateControlVisibility();
    void setTrimFromPosition (bool start);
    bool trimTabShown() const   { return trimTabButton.getToggleState(); }

    bool editing = false;
    bool dirty = false;
    EffectHost* effectHost = nullptr;
    IMediaPlayer* player = nullptr;
    std::unique_ptr<juce::Component> playerView;
    CVImageButton trimTabButton { "Trim" };
    CVImageButton mixTabButton { "Mix" };
    CVImageButton snapshotButton { "Snapshot" };
    CVImageButton cancelButton { "Cancel" };
    CVImageButton saveButton { "Save" };
    CVImageButton trimStartButton { "Trim Start" };
    CVImageButton trimEndButton { "Trim End" };
    MediaTrimmerComponent trimmer;
    std::array<juce::ComboBox, 3> effectBoxes;
    std::array<juce::Label, 3> effectLabels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediaEditorComponent)
};
