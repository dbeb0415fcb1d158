#pragma once

class Form1;
class QString;

namespace startup {

// The start-up sequence of the main window, run before it is first shown.
void run(Form1& form);

// Copies each missing ActiveX component from the data folder into each existing system
// folder and starts its registration. Components already present are left alone; a
// component that cannot be copied is not registered.
void putComponentsInPlace(const QString& dataFolder);

} // namespace startup
