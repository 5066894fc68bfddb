// Sound devices: opening a call's device with its fallbacks, the device list and choice,
// the microphone test with its level, and the three-note test tone.
#include <stdio.h>
#include <stdlib.h>

#include <pjmedia/null_port.h>
#include <pjmedia/tonegen.h>

#include "engine/engine_internal.h"

#define SNDFAIL_DUPLEX 1
#define SNDFAIL_SPEAKER 2
#define TEST_RATE 16000
#define TEST_FRAME 320

static struct {
    int sound_state;
    int sndfail_bits;
    int capture_device_id;
    int playback_device_id;
    int tone_slot;
    int test_slot;
    pj_pool_t *test_pool;
    pjmedia_port *test_tonegen;
    pjmedia_port *test_null_port;
} snd = {SOUND_DUPLEX, 0, -1, -2, -1, -1, nullptr, nullptr, nullptr};

void engine_sound_read_env(void)
{
    const char *v = getenv("NUV_TEST_SNDFAIL");
    if (!v)
        return;
    snd.sndfail_bits = atoi(v);
    PJ_LOG(2, (ENGINE_LOG_SENDER, "TEST: simulated sound device failure %d", snd.sndfail_bits));
}

int engine_sound_state(void) { return snd.sound_state; }

void engine_sound_reset(void)
{
    snd.tone_slot = -1;
    snd.test_slot = -1;
    snd.test_pool = nullptr;
    snd.test_tonegen = nullptr;
    snd.test_null_port = nullptr;
}

// Opens the chosen devices in the given mode, unless the test hook makes it fail.
static pj_status_t open_devices(int mode, int fail_bit)
{
    if (snd.sndfail_bits & fail_bit)
        return PJMEDIA_EAUD_SYSERR;
    // The stack reads its device table at any index it is given, and asserts on a capture
    // index past the list even when it opens the speaker alone: such an index fails here.
    int count = (int)pjmedia_aud_dev_count();
    if (snd.capture_device_id >= count || snd.playback_device_id >= count)
        return PJMEDIA_EAUD_INVDEV;
    pjsua_snd_dev_param prm;
    pjsua_snd_dev_param_default(&prm);
    prm.capture_dev = snd.capture_device_id;
    prm.playback_dev = snd.playback_device_id;
    if (mode)
        prm.mode = (unsigned)mode;
    return pjsua_set_snd_dev2(&prm);
}

void engine_open_sound_device(void)
{
    engine_set_warning("");
    if (engine_is_no_audio())
        return;
    if (snd.sound_state == SOUND_DUPLEX && pjsua_snd_is_active())
        return;
    pj_status_t st = open_devices(0, SNDFAIL_DUPLEX);
    if (st == PJ_SUCCESS) {
        snd.sound_state = SOUND_DUPLEX;
        return;
    }
    engine_set_error("Could not open the microphone/speaker", st);
    char first[ENGINE_TEXT_SIZE];
    engine_copy_text(first, sizeof first, engine_last_error());
    char warning[ENGINE_TEXT_SIZE + 80];

    st = open_devices(PJSUA_SND_DEV_SPEAKER_ONLY, SNDFAIL_SPEAKER);
    if (st == PJ_SUCCESS) {
        snd.sound_state = SOUND_SPEAKER_ONLY;
        snprintf(warning, sizeof warning, "No microphone: the other side can't hear you. %s", first);
    } else {
        engine_set_error("Could not open the speaker", st);
        pjsua_set_null_snd_dev();
        snd.sound_state = SOUND_NONE;
        snprintf(warning, sizeof warning, "No sound device could be opened: the call has no audio. %s", first);
    }
    engine_set_warning(warning);
    PJ_LOG(1, (ENGINE_LOG_SENDER, "%s", engine_last_warning()));
}

int engine_audio_device_count(void)
{
    return engine_is_started() ? (int)pjmedia_aud_dev_count() : 0;
}

int engine_audio_device_info(int index, char *name, int name_size, int *inputs, int *outputs)
{
    if (!engine_is_started() || index < 0 || index >= (int)pjmedia_aud_dev_count())
        return -1;
    pjmedia_aud_dev_info info;
    if (pjmedia_aud_dev_get_info(index, &info) != PJ_SUCCESS)
        return -1;
    if (name)
        engine_copy_text(name, name_size, info.name);
    if (inputs)
        *inputs = (int)info.input_count;
    if (outputs)
        *outputs = (int)info.output_count;
    return 0;
}

int engine_have_microphone(void)
{
    if (!engine_is_started() || engine_is_no_audio())
        return 0;
    int count = (int)pjmedia_aud_dev_count();
    for (int i = 0; i < count; i++) {
        pjmedia_aud_dev_info info;
        if (pjmedia_aud_dev_get_info(i, &info) == PJ_SUCCESS && info.input_count != 0)
            return 1;
    }
    return 0;
}

int engine_set_audio_devices(int capture, int playback)
{
    snd.capture_device_id = capture < 0 ? -1 : capture;
    snd.playback_device_id = playback < 0 ? -2 : playback;
    if (!engine_is_started())
        return -2;
    if (engine_is_no_audio())
        return 1;
    if (!pjsua_snd_is_active())
        return 0;
    if (pjsua_call_get_count() == 0 && snd.test_slot == -1)
        return 0;
    pj_status_t st = open_devices(0, 0);
    if (st != PJ_SUCCESS) {
        engine_set_error("Could not switch sound device", st);
        return -1;
    }
    return 0;
}

int engine_audio_test_start(void)
{
    if (!engine_is_started())
        return -1;
    if (engine_is_no_audio()) {
        engine_set_error_text("No sound devices found");
        return -2;
    }
    if (snd.test_slot != -1)
        return 0;
    if (pjsua_call_get_count() != 0) {
        engine_set_error_text("Not during a call");
        return -3;
    }
    if (!snd.test_pool)
        snd.test_pool = pjsua_pool_create("nuvtst", 1024, 1024);
    if (!snd.test_pool)
        return -1;
    pj_status_t st = open_devices(0, SNDFAIL_DUPLEX);
    if (st != PJ_SUCCESS) {
        engine_set_error("Could not open the microphone/speaker", st);
        return -4;
    }
    snd.sound_state = SOUND_DUPLEX;
    if (!snd.test_null_port) {
        st = pjmedia_null_port_create(snd.test_pool, TEST_RATE, 1, TEST_FRAME, 16, &snd.test_null_port);
        if (st != PJ_SUCCESS) {
            snd.test_null_port = nullptr;
            engine_set_error("Audio test", st);
            return -5;
        }
    }
    st = pjsua_conf_add_port(snd.test_pool, snd.test_null_port, &snd.test_slot);
    if (st != PJ_SUCCESS) {
        engine_set_error("Audio test", st);
        snd.test_slot = -1;
        return -5;
    }
    pjsua_conf_connect(0, snd.test_slot);
    return 0;
}

void engine_audio_test_stop(void)
{
    if (!engine_is_started())
        return;
    if (snd.tone_slot != -1) {
        pjsua_conf_remove_port(snd.tone_slot);
        snd.tone_slot = -1;
    }
    if (snd.test_slot != -1) {
        pjsua_conf_remove_port(snd.test_slot);
        snd.test_slot = -1;
    }
}

int engine_mic_level(void)
{
    if (!engine_is_started() || snd.test_slot == -1)
        return -1;
    unsigned tx = 0, rx = 0;
    if (pjsua_conf_get_signal_level(0, &tx, &rx) != PJ_SUCCESS)
        return -1;
    return (int)(rx * 100 / 255);
}

int engine_test_tone_play(void)
{
    int rc = engine_audio_test_start();
    if (rc != 0)
        return rc;
    if (snd.tone_slot == -1) {
        if (!snd.test_tonegen) {
            pj_status_t st = pjmedia_tonegen_create(snd.test_pool, TEST_RATE, 1, TEST_FRAME, 16, 0,
                                                    &snd.test_tonegen);
            if (st != PJ_SUCCESS) {
                snd.test_tonegen = nullptr;
                engine_set_error("Test tone", st);
                return -6;
            }
        }
        pj_status_t st = pjsua_conf_add_port(snd.test_pool, snd.test_tonegen, &snd.tone_slot);
        if (st != PJ_SUCCESS) {
            engine_set_error("Test tone", st);
            snd.tone_slot = -1;
            return -6;
        }
        pjsua_conf_connect(snd.tone_slot, 0);
    }
    pjmedia_tonegen_stop(snd.test_tonegen);
    pjmedia_tone_desc tones[3];
    pj_bzero(tones, sizeof tones);
    static const short freq[3] = {440, 660, 880}, on[3] = {400, 400, 500}, off[3] = {100, 100, 200};
    for (int i = 0; i < 3; i++) {
        tones[i].freq1 = freq[i];
        tones[i].on_msec = on[i];
        tones[i].off_msec = off[i];
    }
    pj_status_t st = pjmedia_tonegen_play(snd.test_tonegen, 3, tones, 0);
    if (st != PJ_SUCCESS) {
        engine_set_error("Test tone", st);
        return -6;
    }
    return 0;
}

pjmedia_port *engine_test_tone_port(void) { return snd.tone_slot == -1 ? nullptr : snd.test_tonegen; }
int engine_test_tone_slot(void) { return snd.tone_slot; }

int engine_test_tone_busy(void)
{
    return snd.test_tonegen && pjmedia_tonegen_is_busy(snd.test_tonegen) ? 1 : 0;
}
