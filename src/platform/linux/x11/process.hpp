#pragma once
// What the program does once for X in its start-up, apart from the rest of the X11 layer so
// that main's wiring needs no Xlib header (whose macros, Status and None among them, clash
// with the program's own names).
//
// Xlib has a single error handler for the whole process, and GDK installs its own when the
// toolkit opens its display. install_error_handler() puts ours in front of whatever is there
// (GDK's, once gtk_init has run) and chains to it for every connection that is not ours, so
// GDK's error traps keep working. An error on one of our connections never ends the process:
// inside an ErrorTrap it is recorded for the caller, outside one it is logged and dropped.
//
// XInitThreads must run before any other Xlib call of the process (before gtk_init):
// platform threads each open their own connection while the UI thread uses GDK's.

namespace velto::platform::linux::x11 {

// Once, first thing in main: Xlib's own locking for a process with several X threads.
bool init_threads();

// Once, after the toolkit opened its display (a second call does nothing).
void install_error_handler();

}  // namespace velto::platform::linux::x11
