#pragma once
// Our stand-in for the multimedia command-string interface: a command string
// in, a code and a reply text out, and an explaining text for every failing code.
//
// Commands understood (keywords are case-insensitive, names are not):
//   open PATH [type waveaudio] alias NAME   opens PATH for playback under NAME
//   close NAME
//   set NAME time format ms                 milliseconds, the only time format
//   play NAME [from A] [to B]               starts at A (or where it stands) and
//                                           returns at once; B is the last
//                                           millisecond played
//   status NAME mode                        "playing" or "stopped"
//   status NAME position                    milliseconds as decimal digits
//
// Words are separated by blanks. A word in double quotes may hold blanks and
// keywords; inside it \" stands for a quote and \\ for a backslash (see
// quotedArgument). Positions are whole milliseconds from the first sample;
// a recording of length L ms accepts positions 0..L.
//
// Limits: one thread calls these functions (the user-interface thread); the
// sound output runs on SDL's own audio thread. Every open device keeps its
// file open and reads it as it plays. No command length limit applies.

#include <string>
#include <string_view>

namespace qs::platform {

// Codes answered by sendCommandString; 0 is success.
enum MciCode : int {
    kMciOk = 0,
    kMciUnknownCommand = 1,  // the first word is no command we know
    kMciBadSyntax = 2,       // missing, extra or misplaced words; an unclosed quote
    kMciUnknownDevice = 3,   // no device is open under the name
    kMciAliasInUse = 4,      // open: the name is taken
    kMciUnsupportedType = 5, // open: a device type other than waveaudio
    kMciCannotReadFile = 6,  // open: the file is missing or not a recording we can decode
    kMciNoSoundDevice = 7,   // open: no sound output could be opened
    kMciBadNumber = 8,       // play: a position that is not a whole number
    kMciOutOfRange = 9,      // play: a position outside the recording
    kMciEndBeforeStart = 10, // play: the "to" position lies before the start
    kMciBadTimeFormat = 11,  // set: a time format other than ms
};

// Carries out one command. Returns 0 with the command's reply in reply (empty
// for commands that answer nothing), or a non-zero code with reply emptied.
int sendCommandString(std::string_view command, std::string& reply);

// The explaining text of a non-zero code; false (text emptied) for a code that
// has none.
bool errorString(int code, std::string& text);

// text as one quoted word of a command: in double quotes, with every quote
// and backslash escaped by a backslash, so it reaches the device exactly.
std::string quotedArgument(std::string_view text);

} // namespace qs::platform
