#include "ACApplication.h"

#include "core/CommandLine.h"
#include "platform/FileNames.h"

#include <string>
#include <vector>

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()   { return new ACApplication(); }

// The framework turns each argument into text without its length, which
// overruns its buffer on bytes that are not UTF-8 (a camera launcher passes
// a card's folder as the bytes of its name). The program keeps the bytes; the
// framework reads a copy of each argument as it would be shown.
extern "C" int main (int argc, char* argv[])
{
    std::vector<std::string> given, shown;

    for (int i = 0; i < argc; ++i)
    {
        if (i > 0)
            given.emplace_back (argv[i]);
        shown.push_back (FileNames::displayText (argv[i]).toStdString());
    }

    std::vector<const char*> shownArguments;
    for (const auto& argument : shown)
        shownArguments.push_back (argument.c_str());
    shownArguments.push_back (nullptr);

    ACApplication::setGivenCommandLine (CommandLine::joinArguments (given));
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, shownArguments.data());
}
