#pragma once

// The X server's own screen saver, reached through the program's X
// connection (Qt's xcb platform). Every function does nothing and answers
// "no" or 0 when the program does not run on X11. User-interface thread only.

// Whether the program talks to an X server.
bool X11ScreenSaverAvailable();

// The screen saver's time-out in seconds; 0 when it is off or there is no X.
int X11ScreenSaverTimeout();

// Restarts the server's idle time, as input would (the screen saver and the
// power-saving stages count from it), and leaves a running screen saver.
void ResetX11ScreenSaver();
