#pragma once

/*  Told when the preferences page changed the library folder. Message thread. */
class SettingsListener
{
public:
    virtual ~SettingsListener() = default;

    virtual void settingsChanged() = 0;
};
