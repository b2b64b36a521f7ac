// The seconds list's keys: what each does is the key map's (ui/KeyMap.h);
// here each act presses its control.

#include "ui/TForm1.h"

#include "session/BreakControls.h"
#include "ui/KeyMap.h"
#include "ui/StringGridView.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>

namespace qs::ui {

bool TForm1::secondsGridKey(QKeyEvent* key)
{
    // Each key presses its control, so it does nothing while that is disabled.
    // From the selected second's own offset: the slider may still stand
    // where another second (or another recording) left it.
    const auto nudge = [this](int ms) {
        if (TrackBar2->isEnabled())
            guarded([this, ms] { nudgeOffset(session_, ms); });
    };
    switch (secondsListAct(key->keyCombination())) {
    case SecondsListAct::Unbound: return false;
    case SecondsListAct::Break: Button10->click(); break;
    case SecondsListAct::PlayOrStop:
        if (Button2->isEnabled())
            Button2->click(); // playing: Space stops
        else
            Button1->click();
        break;
    case SecondsListAct::PlayToBreak: Button6->click(); break;
    case SecondsListAct::Previous: Button7->click(); break;
    case SecondsListAct::Next: Button8->click(); break;
    case SecondsListAct::Back10ms: nudge(-10); break;
    case SecondsListAct::On10ms: nudge(10); break;
    case SecondsListAct::Back100ms: nudge(-100); break;
    case SecondsListAct::On100ms: nudge(100); break;
    case SecondsListAct::ClearOffset: Button5->click(); break;
    }
    return true;
}

} // namespace qs::ui
