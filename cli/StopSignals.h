#pragma once
// While a generation writes: SIGINT, SIGTERM and SIGHUP ask it to stop at its
// next block instead of ending the program mid-track, so that the unfinished
// track is removed before the program ends with the signal's usual status.

namespace qs::cli {

class StopSignals {
public:
    StopSignals();  // installs the handlers
    ~StopSignals(); // puts the previous ones back
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal received since construction, 0 for none.
    static int received();
    // "SIGINT", "SIGTERM", "SIGHUP".
    static const char* name(int signal);
    // 128 + the signal, as a shell reports a program the signal ended.
    static int exitStatus(int signal) { return 128 + signal; }
};

} // namespace qs::cli
