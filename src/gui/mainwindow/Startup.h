#pragma once

class Form1;
class QString;

namespace startup {

// When the start-up reads the chosen board's library folder (a thousand readme files on a
// classroom machine): at once, or after the window's first frame, so that the window and
// its network list appear first and the statuses follow.
enum class BoardListing
{
    AtOnce,
    AfterFirstFrame
};

// The start-up sequence of the main window, run before it is first shown.
void run(Form1& form, BoardListing listing);

// Copies each missing ActiveX component from the data folder into each existing system
// folder and starts its registration. Components already present are left alone; a
// component that cannot be copied is not registered.
void putComponentsInPlace(const QString& dataFolder);

} // namespace startup
