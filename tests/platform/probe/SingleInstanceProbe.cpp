// A small program that takes part in the single-instance hand-off as the
// program does, for the process tests.
//
//   single_instance_probe <key> <message> <log file> [peer uid offset] [deadline ms]
//
// The first instance appends "first" to the log, then one line "got:<text>"
// per message it is handed, and ends after the message "quit". A later start
// exits 0 once its message was acknowledged, 3 with the reason on stderr when
// the hand-off failed. A peer uid offset other than 0 makes the probe accept
// only peers of another user. A deadline replaces the program's own ones for
// reaching the running instance and for its answer.
#include "platform/SingleInstance.h"

#include <juce_events/juce_events.h>

#include <unistd.h>

#include <cstdlib>
#include <iostream>

int main (int argc, char** argv)
{
    if (argc < 4)
        return 2;

    const juce::ScopedJuceInitialiser_GUI framework;
    const juce::File log (juce::String::fromUTF8 (argv[3]));
    const uid_t allowedUid = ::getuid() + (uid_t) (argc > 4 ? std::atoi (argv[4]) : 0);

    auto deadlines = SingleInstance::defaultDeadlines;
    if (argc > 5)
        deadlines.connectMs = deadlines.answerMs = std::atoi (argv[5]);

    SingleInstance instance ("CorvelaProbe", argv[1], allowedUid, deadlines);
    const auto outcome = instance.claim (argv[2]);

    if (outcome.role == SingleInstance::Role::handedOver)
        return 0;
    if (outcome.role == SingleInstance::Role::failed)
    {
        std::cerr << outcome.error << std::endl;
        return 3;
    }

    instance.serve ([&log] (const std::string& message)
                    {
                        log.appendText ("got:" + juce::String::fromUTF8 (message.data(), (int) message.size()) + "\n");
                        if (message == "quit")
                            juce::MessageManager::getInstance()->stopDispatchLoop();
                    });
    log.appendText ("first\n");
    juce::MessageManager::getInstance()->runDispatchLoop();
    return 0;
}
