#pragma once
// For as long as a long handler runs (a load, a generation): the session's
// flag for it is up and File > "Open" is off, then Open gets back the state
// the enable sets had left it in, whichever way the handler ends. The loops
// pump window messages, and an Open started from the menu inside one would
// pull the document from under it.

#include "session/Session.h"

namespace qs {

class BusyScope {
public:
    BusyScope(Session& s, bool Session::*flag)
        : s_(s), flag_(flag), openWasEnabled_(s.ui.isEnabled(ControlId::Open1))
    {
        s_.*flag_ = true;
        s_.ui.setEnabled(ControlId::Open1, false);
    }
    ~BusyScope()
    {
        s_.ui.setEnabled(ControlId::Open1, openWasEnabled_);
        s_.*flag_ = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    Session& s_;
    bool Session::*flag_;
    bool openWasEnabled_;
};

} // namespace qs
