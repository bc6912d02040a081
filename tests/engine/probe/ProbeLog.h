#pragma once

// What the probe effect records of its host, read by the tests through the
// effect's vendor-specific opcode. Plain data shared by both sides.
namespace probe
{
    constexpr int numParameters = 8;
    constexpr int maxWrites = 1024;
    constexpr int logRequest = 0x50724c67;   // 'PrLg', the index of the vendor-specific request

    // A parameter the host never writes: while it is not 0 the probe writes
    // mark + c into every sample of its output channel c instead of passing its
    // input through, so that what an instance was given shows where it came from.
    constexpr int markIndex = numParameters - 1;

    struct Write
    {
        int index;
        float value;
    };

    struct Log
    {
        long hostVersion = 0;
        double sampleRate = 0.0;     // last effSetSampleRate
        long blockSize = 0;          // last effSetBlockSize
        long precision = -1;         // last effSetProcessPrecision
        bool resumed = false;        // effMainsChanged
        int opens = 0;
        int processCalls = 0;
        int lastSampleCount = -1;
        double firstInput[2] = {};   // the first sample of input channels 0 and 1 in the last block
        double timeInfoSampleRate = 0.0;   // from audioMasterGetTime while processing
        double timeInfoTempo = 0.0;
        bool timeInfoDuringEntry = false;  // the host answered a time request from inside the entry point
        int writeCount = 0;
        Write writes[maxWrites] = {};
    };
}
