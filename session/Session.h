#pragma once
// What every handler works on: the one Document, the window's surface, and
// what the user decided beyond the document: the album's and tracks' texts,
// the track file options and what was last saved. Every change the handlers
// make is announced here, by kind, so a view (the waveform panel) follows it
// without watching the document.

#include "core/document/Document.h"
#include "core/text/AlbumTexts.h"
#include "export/GenerationOptions.h"
#include "session/EditHistory.h"
#include "session/Jobs.h"
#include "session/Surface.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qs {

// The kinds of change a session announces.
enum class Change {
    Recording, // a recording was loaded (or a load failed and put the old one back)
    Breaks,    // break points or offsets
    Texts,     // the album's or the tracks' texts
    Selection, // the selected second
    Playback,  // playback started, moved or ended
};
inline constexpr int kChangeKinds = static_cast<int>(Change::Playback) + 1;

// The break points as (second, offset) pairs, second 0's start left out
// unless its offset moves the first track: what a cue sheet carries.
using BreakSnapshot = std::vector<std::pair<int, int>>;

// Where a track starts: the second its cut lies on, and the cut's time in
// milliseconds with the second's offset.
struct TrackStart {
    int second = 0;
    int ms = 0;
    bool operator==(const TrackStart&) const = default;
};

class Session {
public:
    explicit Session(Surface& surface) : storage_(makeDocument()), doc(*storage_), ui(surface) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

private:
    std::unique_ptr<Document> storage_;

public:
    Document& doc;
    Surface& ui;
    // A load job is running: its new document is not yet in place.
    bool loading = false;
    // A generation job is writing track files, into writingFolder.
    bool generating = false;
    std::string writingFolder;
    // The user asked the running generation to stop (Esc, Tracks > "Stop
    // Writing", or the close question): it ends after the tracks already
    // whole are named, and removes the unfinished ones.
    bool stopWriting = false;
    // The playback controller's restart step, run by every row selection. When no
    // controller is attached, selection turns the timer off.
    std::function<void()> restartStep;

    // The titles and performers of the tracks and the album's texts: from an
    // imported file, a cue sheet beside the recording or the titles dialog.
    // They belong to the recording opened; the next Open starts them empty.
    // Track k's text is texts.tracks[k], laid on the track that starts at
    // textStarts[k]: the texts follow their cuts (session/TrackTexts.h).
    AlbumTexts texts;
    std::vector<TrackStart> textStarts;
    // The sleeve's track list, pasted once in Find Tracks or the titles
    // dialog (or its lengths typed in Find Tracks): Find Tracks cuts to its
    // lengths, and cuts that make as many tracks as it lists take its
    // titles. Like the texts it belongs to the recording opened; no file
    // carries it.
    SleeveList sleeve;
    // Format, level and names of the track files (Tracks > "Track Files...");
    // no texts: those are texts above. The FLAC encoder is the front end's.
    GenerationOptions trackFiles;
    // The break points and texts as last exported, imported or loaded from
    // beside the recording; as opened (none) when none of that happened.
    BreakSnapshot savedBreaks;
    AlbumTexts savedTexts;
    // The edits of the break points, offsets and texts since the recording
    // was opened or re-loaded, to undo and redo (session/Undo.h).
    EditHistory history;

    // Where the playback is, in milliseconds from the start of the
    // recording, as the device last said; -1 while nothing plays.
    int playbackMs = -1;

    // Change announcements: each kind has a revision that every announce of
    // it raises, and listeners called after it is raised.
    using Listener = std::function<void(Change)>;
    int listen(Listener listener)
    {
        listeners_.emplace_back(++lastListener_, std::move(listener));
        return lastListener_;
    }
    void unlisten(int id) { std::erase_if(listeners_, [id](const auto& l) { return l.first == id; }); }
    void announce(Change change)
    {
        ++revisions_[static_cast<size_t>(change)];
        // A copy: a listener may listen or unlisten.
        const auto listeners = listeners_;
        for (const auto& [id, listener] : listeners)
            listener(change);
    }
    uint64_t revision(Change change) const { return revisions_[static_cast<size_t>(change)]; }

    // The one rule for every handler that could change the document while a
    // load, a re-load or a generation runs: it calls this first and returns
    // at once on true. The enable sets switch the controls off too, but a
    // menu entry, a key, a dialog's button or a queued event may still reach
    // a handler. Covered: Open1Click, Button4Click, Button3Click,
    // Button10Click / ee1Click / toggleBreak, moveBreak, TrackBar1Change,
    // TrackBar2Change, setOffset / nudgeOffset, Button5Click, undoEdit, redoEdit,
    // applyAnswered, ImportBreaksClick / importAnswered, setTexts,
    // pasteSleeve, setSleeveLengths, setTrackFileOptions.
    bool refuseWhileBusy() const { return loading || generating || jobs.running(); }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int lastListener_ = 0;
    std::array<uint64_t, kChangeKinds> revisions_{};

public:
    // The document's long work (load, re-load, generation), one at a time.
    // Last: destroyed first, so its thread is gone before anything it
    // reports into.
    JobRunner jobs{[this](std::function<void()> fn) { ui.post(std::move(fn)); }};
};

} // namespace qs
