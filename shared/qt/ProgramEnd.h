// The end of a program has one owner, which knows whether it has begun: the window's close, a
// stop signal and the end of the display all ask it, and the program's orderly end runs once.
//
// The end of the X display (the desktop session that ended its display, a crash of the server)
// is met in two places: Qt's X plug-in reports it as the warning "The X11 connection broke ..."
// from the event loop and then ends the process with status 1, and the X library, which Qt uses
// for window titles, calls its I/O error handler, which ends the process too. Nothing can be
// shown any more, but what the program keeps on disk can still be put in order. The owner takes
// both reports: the display is marked gone, the end runs (unless it has begun already) and the
// process ends with status 0. Once the end has begun nothing reads the display's events (a
// library's wait on the UI thread delivers only posted messages), and window work that would go
// to the display at once asks displayGone() first, so a display that goes during the end does
// not cut it short.
#pragma once

#include <functional>

class QString;

namespace qz {

class ProgramEnd {
public:
    enum class Cause { Close, StopSignal, DisplayLost };
    using End = std::function<void(Cause)>;

    // Takes the reports of the display's end for as long as it lives; one in a process, made on
    // the UI thread once the application object exists.
    ProgramEnd();
    ~ProgramEnd();
    ProgramEnd(const ProgramEnd&) = delete;
    ProgramEnd& operator=(const ProgramEnd&) = delete;

    // While the returned scope lives, `end` is the program's orderly end; a scope made later
    // stands in for it until it goes. Make the scope after what `end` refers to, so that it goes
    // first. Without a scope nothing has begun that needs an end: a stop signal just ends the
    // program with status 0.
    class Scope {
    public:
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        friend class ProgramEnd;
        Scope(ProgramEnd* owner, End previous);
        ProgramEnd* owner_;
        End previous_;
    };
    [[nodiscard]] Scope endWith(End end);

    // Asks for the end: it runs once, on the UI thread; asks after the first return at once.
    void end(Cause cause);
    bool hasEnd() const { return static_cast<bool>(end_); }

    // The owner of the process, while it exists.
    static ProgramEnd* instance();
    // Whether the display has gone, also before the loss was reported: no window is to be touched
    // any more.
    static bool displayGone();

private:
    friend struct DisplayReports;
    End end_;
    bool begun_ = false;
};

// Whether a message of Qt's is its X plug-in's report of a lost display.
bool isDisplayLossMessage(const QString& message);

} // namespace qz
