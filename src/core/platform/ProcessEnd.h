#pragma once

namespace platform {

// Ends the program with `status` once everything it owns is gone (its window, its jobs,
// the application object): the files it writes are written by then. On Windows the
// process ends at once, without the runtime's teardown of the libraries, where Wine was
// seen to wait for ever in one of every few runs after a network transfer on a worker
// thread (the window closed, the process stayed). Elsewhere it returns, and main returns.
void endProcess(int status);

} // namespace platform
