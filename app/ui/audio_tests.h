// The microphone test and the test tone of the Settings page, as the rest of the window
// sees them. User-interface thread.
#pragma once

// Stops the microphone test and the test tone, when either runs. Called by whatever needs
// the sound device or leaves the Settings page: leaving that page, a ringing call, dialling,
// answering, signing in or out, closing to the tray.
// Not yet built: the page's own test state (its flags, the level meter's and the tone's
// timers, the "Stop test" caption) comes with the audio settings; until then this only
// stops what the engine plays.
void audio_test_stop(void);
