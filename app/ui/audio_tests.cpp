// The audio tests of the Settings page.
#include "app/ui/audio_tests.h"

#include "engine/engine.h"

void audio_test_stop(void)
{
    engine_audio_test_stop();
}
