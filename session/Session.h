#pragma once
// What every handler works on: the one Document and the window's surface.

#include "core/document/Document.h"
#include "session/Surface.h"

#include <functional>
#include <memory>

namespace qs {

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
    // A load is running; a second one must not start inside its message pumping.
    bool loading = false;
    // Track files are being written.
    bool generating = false;
    // The playback controller's restart step, run by every row selection. When no
    // controller is attached, selection turns the timer off and sets the offset
    // slider, as the step does when nothing plays.
    std::function<void()> restartStep;
};

} // namespace qs
