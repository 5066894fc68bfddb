// The close button and the shut-down for window tests that link the window code without the
// program's entry file (app/main.cpp): no main window of the program's own ends in these
// processes, so nothing calls them. Each test keeps its own null_audio, which differs.
#include "app/startup.h"

void app_close(void) {}
void app_end(void) {}
void app_shutdown(void) {}
void app_session_end(void) {}
