// Sound devices on real devices under Wine (a PulseAudio null sink, whose monitor is the
// microphone): the device list, choosing devices, a call's device with its fallbacks, the
// microphone test and its level, the test tone, and the no-audio mode.
// The engine starts once per process, so each suite runs in its own process (audio.cmake
// picks one suite per ctest entry with --gtest_filter).
#include <windows.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

#include "engine/engine_internal.h"
#include "support/wait_for.h"

namespace {

const char *const duplex_failed = "Could not open the microphone/speaker: ";
const char *const no_microphone = "No microphone: the other side can't hear you. ";
const char *const no_sound = "No sound device could be opened: the call has no audio. ";

// The suite that started this process's engine.
const char *started_by;

int start_engine(const char *suite, int null_audio)
{
    if (started_by)
        return -100;
    started_by = suite;
    return engine_init(nullptr, null_audio, 0, nullptr, nullptr);
}

bool engine_is_mine(const char *suite)
{
    return started_by && strcmp(started_by, suite) == 0 && engine_is_started();
}

#define NEED_ENGINE(suite)                                                                       \
    if (!engine_is_mine(suite))                                                                  \
    GTEST_SKIP() << "needs the engine this suite starts (one suite per process)"

std::string stack_text(const char *what, pj_status_t st)
{
    char reason[200];
    pj_strerror(st, reason, sizeof reason);
    return std::string(what) + reason + " (status " + std::to_string(st) + ")";
}

// Index of the first device whose name contains part and that has inputs (or outputs), or -1.
int find_device(const char *part, bool input)
{
    for (int i = 0; i < engine_audio_device_count(); i++) {
        char name[128];
        int in = 0, out = 0;
        if (engine_audio_device_info(i, name, sizeof name, &in, &out) == 0 && strstr(name, part) &&
            (input ? in : out) > 0)
            return i;
    }
    return -1;
}

struct snd_dev {
    int capture, playback;
};

snd_dev stack_devices(void)
{
    snd_dev d = {-1000, -1000};
    pjsua_get_snd_dev(&d.capture, &d.playback);
    return d;
}

unsigned stack_mode(void)
{
    pjsua_snd_dev_param prm;
    pjsua_snd_dev_param_default(&prm);
    pjsua_get_snd_dev2(&prm);
    return prm.mode;
}

// Pulls frames from the tone generator until it is idle. Returns how many it gave, or -1
// when it is still busy after far more than any sequence.
int tone_frames_left(pjmedia_port *port)
{
    pj_int16_t buf[4096];
    unsigned spf = PJMEDIA_PIA_SPF(&port->info);
    if (spf > PJ_ARRAY_SIZE(buf))
        return -1;
    for (int n = 0; n < 100000; n++) {
        if (!engine_test_tone_busy())
            return n;
        pjmedia_frame frame;
        pj_bzero(&frame, sizeof frame);
        frame.buf = buf;
        frame.size = spf * sizeof buf[0];
        if (pjmedia_port_get_frame(port, &frame) != PJ_SUCCESS)
            return -1;
    }
    return -1;
}

// Asks the wrapper to remove its second sink and waits until it is gone.
bool unplug_second_sink(void)
{
    const char *dir = getenv("NUV_PULSE_DIR");
    if (!dir)
        return false;
    std::string base = std::string("Z:") + dir;
    for (char &c : base)
        c = c == '/' ? '\\' : c;
    FILE *f = fopen((base + "\\unplug.request").c_str(), "wb");
    if (!f)
        return false;
    fclose(f);
    std::string done = base + "\\unplugged";
    // The limit only ends a wait for a wrapper that never answers.
    return wait_for(STEP_LIMIT_MS, [&] { return GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES; });
}

// The microphone is the null sink's monitor, so that the speaker is heard back.
int monitor_device = -1;
const int past_the_list = 99;

} // namespace

// The choice is recorded even so: the first call's open uses it (next tests).
TEST(SoundDevices, BeforeStartOnlyTheChoiceIsKept)
{
    EXPECT_EQ(0, engine_audio_device_count());
    char name[16] = "x";
    EXPECT_EQ(-1, engine_audio_device_info(0, name, sizeof name, nullptr, nullptr));
    EXPECT_EQ(0, engine_have_microphone());
    EXPECT_EQ(-2, engine_set_audio_devices(past_the_list, past_the_list));
    EXPECT_EQ(-1, engine_audio_test_start());
    EXPECT_EQ(-1, engine_mic_level());
    EXPECT_EQ(-1, engine_test_tone_play());
    EXPECT_EQ(0, engine_test_tone_busy());
    engine_audio_test_stop();
}

TEST(SoundDevices, StartListsWineDevices)
{
    ASSERT_EQ(0, start_engine("SoundDevices", 0));
    EXPECT_EQ(1, engine_have_audio());
    EXPECT_EQ(1, engine_have_microphone());
    int count = engine_audio_device_count();
    int inputs_only = 0, outputs_only = 0;
    for (int i = 0; i < count; i++) {
        char name[128];
        int in = -1, out = -1;
        ASSERT_EQ(0, engine_audio_device_info(i, name, sizeof name, &in, &out));
        printf("device %d: \"%s\", %d in, %d out\n", i, name, in, out);
        EXPECT_NE('\0', name[0]);
        inputs_only += in > 0 && out == 0;
        outputs_only += out > 0 && in == 0;
    }
    // The wave mapper, then capture and playback devices of their own.
    EXPECT_GE(count, 3);
    EXPECT_GE(inputs_only, 1);
    EXPECT_GE(outputs_only, 1);
    char name[128];
    EXPECT_EQ(-1, engine_audio_device_info(count, name, sizeof name, nullptr, nullptr));
    EXPECT_EQ(-1, engine_audio_device_info(-1, name, sizeof name, nullptr, nullptr));
    // Counts are optional, and the name is cut to the buffer.
    char full[128], cut[5];
    ASSERT_EQ(0, engine_audio_device_info(0, full, sizeof full, nullptr, nullptr));
    ASSERT_EQ(0, engine_audio_device_info(0, cut, sizeof cut, nullptr, nullptr));
    EXPECT_EQ(std::string(full).substr(0, 4), cut);

    monitor_device = find_device("Monitor of Null Output", true);
    EXPECT_GE(monitor_device, 0) << "no capture device of the null sink's monitor";
}

// Each row chooses devices while no call runs (only recorded), then opens a call's device.
// The wrapper's second null sink is removed first: Wine still lists its two devices, as it
// does for a headset pulled out while the phone runs.
TEST(SoundDevices, CallDeviceFallsBackOnRealFailures)
{
    NEED_ENGINE("SoundDevices");
    ASSERT_GE(monitor_device, 0);
    int gone_mic = find_device("Monitor of Unplugged", true);
    int gone_speaker = find_device("Unplugged", false);
    ASSERT_GE(gone_mic, 0);
    ASSERT_GE(gone_speaker, 0);
    ASSERT_TRUE(unplug_second_sink());

    const int past = past_the_list, keep = -1000; // keep: choose nothing
    struct Row {
        const char *why;
        int capture, playback;
        int state;
        pj_status_t status; // of the failed opens: 0 for whatever the driver said
    };
    const Row rows[] = {
        {"the choice made before the start", keep, keep, SOUND_NONE, PJMEDIA_EAUD_INVDEV},
        {"both devices unplugged", gone_mic, gone_speaker, SOUND_NONE, 0},
        {"after no sound full duplex comes first; microphone unplugged", gone_mic, -1, SOUND_SPEAKER_ONLY, 0},
        // The stack asserted on a capture index past its list when opening the speaker alone.
        {"after speaker only full duplex comes first; index past the list", past, -1, SOUND_NONE,
         PJMEDIA_EAUD_INVDEV},
        {"working devices again", monitor_device, -1, SOUND_DUPLEX, 0},
        {"an open full-duplex device is kept", past, past, SOUND_DUPLEX, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.why);
        snd_dev before = stack_devices();
        if (r.capture != keep) {
            EXPECT_EQ(0, engine_set_audio_devices(r.capture, r.playback));
            EXPECT_EQ(before.capture, stack_devices().capture) << "switched without a call";
            EXPECT_EQ(before.playback, stack_devices().playback);
        }
        engine_set_error_text("marker");
        engine_set_warning("stale");
        engine_open_sound_device();
        EXPECT_EQ(r.state, engine_sound_state());
        std::string warning = engine_last_warning(), error = engine_last_error();
        snd_dev now = stack_devices();
        if (r.state == SOUND_DUPLEX) {
            EXPECT_EQ("", warning);
            EXPECT_EQ("marker", error);
            EXPECT_TRUE(pjsua_snd_is_active());
            EXPECT_EQ(0u, stack_mode() & PJSUA_SND_DEV_SPEAKER_ONLY);
            EXPECT_EQ(monitor_device, now.capture);
            continue;
        }
        const char *prefix = r.state == SOUND_NONE ? no_sound : no_microphone;
        ASSERT_EQ(0u, warning.find(prefix)) << warning;
        std::string first = warning.substr(strlen(prefix));
        EXPECT_EQ(0u, first.find(duplex_failed)) << first;
        if (r.status) {
            EXPECT_EQ(stack_text(duplex_failed, r.status), first);
        }
        if (r.state == SOUND_SPEAKER_ONLY) {
            EXPECT_EQ(first, error);
            EXPECT_TRUE(pjsua_snd_is_active());
            EXPECT_NE(0u, stack_mode() & PJSUA_SND_DEV_SPEAKER_ONLY);
        } else {
            EXPECT_EQ(0u, error.find("Could not open the speaker: ")) << error;
            if (r.status) {
                EXPECT_EQ(stack_text("Could not open the speaker: ", r.status), error);
            }
            EXPECT_EQ(PJSUA_SND_NULL_DEV, now.capture);
            EXPECT_EQ(PJSUA_SND_NULL_DEV, now.playback);
        }
    }
}

TEST(SoundDevices, MicrophoneTestHearsTheTestTone)
{
    NEED_ENGINE("SoundDevices");
    ASSERT_GE(monitor_device, 0);
    EXPECT_EQ(0, engine_set_audio_devices(monitor_device, -1));
    engine_audio_test_stop();
    EXPECT_EQ(-1, engine_mic_level());
    ASSERT_EQ(0, engine_audio_test_start());
    EXPECT_EQ(0, engine_audio_test_start()) << "already running";
    EXPECT_EQ(SOUND_DUPLEX, engine_sound_state());
    int level = engine_mic_level();
    EXPECT_GE(level, 0);
    EXPECT_LE(level, 100);

    // The speaker plays into the null sink and its monitor brings the tone back.
    ASSERT_EQ(0, engine_test_tone_play());
    EXPECT_EQ(1, engine_test_tone_busy());
    // The limits only end waits for a tone that is never heard or never ends.
    int loudest = 0;
    EXPECT_TRUE(wait_for(STEP_LIMIT_MS, [&] {
        int l = engine_mic_level();
        EXPECT_LE(l, 100);
        loudest = l > loudest ? l : loudest;
        return loudest > 0;
    })) << "the microphone never heard the tone";
    EXPECT_TRUE(wait_for(STEP_LIMIT_MS, [] { return !engine_test_tone_busy(); }));
    // The tone plays once; the microphone test goes on, and hears silence again.
    EXPECT_GE(engine_mic_level(), 0);
    EXPECT_TRUE(wait_for(STEP_LIMIT_MS, [] { return engine_mic_level() == 0; }));

    engine_audio_test_stop();
    EXPECT_EQ(-1, engine_mic_level());
    EXPECT_EQ(0, engine_test_tone_busy());
}

// A second play while the tone sounds starts the sequence again: after it, the generator
// gives exactly one whole sequence more. Taken off the device, the generator gives its frames
// to this test alone, so its samples are counted and no clock is.
TEST(SoundDevices, TestToneRestartsWhenPlayedAgain)
{
    NEED_ENGINE("SoundDevices");
    ASSERT_EQ(0, engine_test_tone_play());
    pjmedia_port *port = engine_test_tone_port();
    int slot = engine_test_tone_slot();
    ASSERT_NE(nullptr, port);
    ASSERT_GE(slot, 0);
    ASSERT_EQ(PJ_SUCCESS, pjsua_conf_disconnect(slot, 0));
    // The bridge reads no port without a listener.
    pjsua_conf_port_info info;
    ASSERT_EQ(PJ_SUCCESS, pjsua_conf_get_port_info(slot, &info));
    ASSERT_EQ(0u, info.listener_cnt);

    ASSERT_EQ(0, engine_test_tone_play());
    int whole = tone_frames_left(port);
    ASSERT_GT(whole, 2);
    printf("one tone sequence: %d frames of %u samples\n", whole, PJMEDIA_PIA_SPF(&port->info));

    ASSERT_EQ(0, engine_test_tone_play());
    pj_int16_t buf[4096];
    for (int i = 0; i < whole / 2; i++) {
        pjmedia_frame frame;
        pj_bzero(&frame, sizeof frame);
        frame.buf = buf;
        frame.size = PJMEDIA_PIA_SPF(&port->info) * sizeof buf[0];
        ASSERT_EQ(PJ_SUCCESS, pjmedia_port_get_frame(port, &frame));
    }
    ASSERT_EQ(1, engine_test_tone_busy());
    ASSERT_EQ(0, engine_test_tone_play());
    // Ignoring the second play would end after half a sequence, appending to it after one
    // and a half.
    EXPECT_EQ(whole, tone_frames_left(port));
    EXPECT_EQ(PJ_SUCCESS, pjsua_conf_connect(slot, 0));
    engine_audio_test_stop();
}

TEST(SoundDevices, ChoosingDuringTheMicrophoneTestSwitchesAtOnce)
{
    NEED_ENGINE("SoundDevices");
    int other_capture = -1;
    for (int i = 0; i < engine_audio_device_count() && other_capture < 0; i++) {
        int in = 0;
        if (i != monitor_device && engine_audio_device_info(i, nullptr, 0, &in, nullptr) == 0 && in > 0)
            other_capture = i;
    }
    int speaker = find_device("Null Output", false);
    ASSERT_GE(other_capture, 0);
    ASSERT_GE(speaker, 0);
    EXPECT_EQ(0, engine_set_audio_devices(monitor_device, -1));
    ASSERT_EQ(0, engine_audio_test_start());

    EXPECT_EQ(0, engine_set_audio_devices(other_capture, speaker));
    EXPECT_EQ(other_capture, stack_devices().capture);
    EXPECT_EQ(speaker, stack_devices().playback);
    EXPECT_GE(engine_mic_level(), 0);

    // A device that cannot be opened: the error is left, the open one stays.
    engine_set_error_text("");
    EXPECT_NE(0, engine_set_audio_devices(99, speaker));
    EXPECT_EQ(stack_text("Could not switch sound device: ", PJMEDIA_EAUD_INVDEV), engine_last_error());
    EXPECT_EQ(SOUND_DUPLEX, engine_sound_state());
    EXPECT_TRUE(pjsua_snd_is_active());
    EXPECT_GE(engine_mic_level(), 0);

    // Negative means the default devices.
    EXPECT_EQ(0, engine_set_audio_devices(-5, -9));
    EXPECT_EQ(-1, stack_devices().capture);
    EXPECT_EQ(-2, stack_devices().playback);
    engine_audio_test_stop();
    engine_shutdown();
}

// NUV_TEST_SNDFAIL forces the fallbacks; audio.cmake runs this suite once per value.
TEST(SoundFail, HookForcesTheFallbacks)
{
    const char *hook = getenv("NUV_TEST_SNDFAIL");
    ASSERT_NE(nullptr, hook) << "run with NUV_TEST_SNDFAIL set";
    ASSERT_EQ(0, start_engine("SoundFail", 0));
    const std::string forced = stack_text(duplex_failed, PJMEDIA_EAUD_SYSERR);
    ASSERT_EQ("Could not open the microphone/speaker: Unknown error from audio driver "
              "(PJMEDIA_EAUD_SYSERR) (status 420002)",
              forced);
    struct Row {
        int bits;
        int state;
        std::string warning;
        std::string error; // after the open; "" for unchanged
        int test_result;
    };
    const Row rows[] = {
        {1, SOUND_SPEAKER_ONLY, no_microphone + forced, forced, -4},
        {2, SOUND_DUPLEX, "", "", 0}, // the speaker-only bit alone changes nothing
        {3, SOUND_NONE, no_sound + forced,
         stack_text("Could not open the speaker: ", PJMEDIA_EAUD_SYSERR), -4},
    };
    const Row *r = nullptr;
    for (const Row &row : rows)
        if (row.bits == atoi(hook))
            r = &row;
    ASSERT_NE(nullptr, r) << "no row for NUV_TEST_SNDFAIL=" << hook;

    // Twice: after a fallback every open tries full duplex again.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        engine_set_error_text("marker");
        engine_open_sound_device();
        EXPECT_EQ(r->state, engine_sound_state());
        EXPECT_EQ(r->warning, engine_last_warning());
        EXPECT_EQ(r->error.empty() ? "marker" : r->error, engine_last_error());
        if (r->state == SOUND_NONE) {
            EXPECT_EQ(PJSUA_SND_NULL_DEV, stack_devices().capture);
        } else {
            EXPECT_TRUE(pjsua_snd_is_active());
            EXPECT_EQ(r->state == SOUND_SPEAKER_ONLY, (stack_mode() & PJSUA_SND_DEV_SPEAKER_ONLY) != 0);
        }
    }

    // The microphone test has no speaker-only fallback.
    engine_set_error_text("");
    EXPECT_EQ(r->test_result, engine_audio_test_start());
    EXPECT_EQ(r->test_result, engine_test_tone_play());
    if (r->test_result != 0) {
        EXPECT_EQ(forced, engine_last_error());
        EXPECT_EQ(-1, engine_mic_level());
        EXPECT_EQ(r->state, engine_sound_state());
    } else {
        EXPECT_GE(engine_mic_level(), 0);
    }
    engine_audio_test_stop();
    engine_shutdown();
}

TEST(NullAudio, DevicesExistButAreNotUsed)
{
    ASSERT_EQ(0, start_engine("NullAudio", 1));
    EXPECT_EQ(1, engine_have_audio());
    EXPECT_GT(engine_audio_device_count(), 0);
    EXPECT_EQ(0, engine_have_microphone());
    EXPECT_EQ(PJSUA_SND_NULL_DEV, stack_devices().capture);

    EXPECT_EQ(1, engine_set_audio_devices(0, 0));
    EXPECT_EQ(-2, engine_audio_test_start());
    EXPECT_STREQ("No sound devices found", engine_last_error());
    engine_set_error_text("");
    EXPECT_EQ(-2, engine_test_tone_play());
    EXPECT_STREQ("No sound devices found", engine_last_error());
    EXPECT_EQ(-1, engine_mic_level());
    EXPECT_EQ(0, engine_test_tone_busy());

    // A call runs on the null device already: nothing to open, nothing to warn about.
    engine_set_warning("stale");
    engine_set_error_text("marker");
    engine_open_sound_device();
    EXPECT_STREQ("", engine_last_warning());
    EXPECT_STREQ("marker", engine_last_error());
    EXPECT_EQ(SOUND_DUPLEX, engine_sound_state());
    EXPECT_EQ(PJSUA_SND_NULL_DEV, stack_devices().capture);
    engine_shutdown();
}

// Run in the build tree's prefix, whose audio driver is off: Wine shows no device at all.
TEST(NoDriver, NoDeviceMeansNoAudioMode)
{
    ASSERT_EQ(0, start_engine("NoDriver", 0));
    EXPECT_EQ(0, engine_have_audio());
    EXPECT_EQ(0, engine_audio_device_count());
    char name[32];
    EXPECT_EQ(-1, engine_audio_device_info(0, name, sizeof name, nullptr, nullptr));
    EXPECT_EQ(0, engine_have_microphone());
    EXPECT_EQ(PJSUA_SND_NULL_DEV, stack_devices().capture);
    EXPECT_EQ(1, engine_set_audio_devices(-1, -1));
    EXPECT_EQ(-2, engine_audio_test_start());
    EXPECT_STREQ("No sound devices found", engine_last_error());
    engine_set_warning("stale");
    engine_open_sound_device();
    EXPECT_STREQ("", engine_last_warning());
    EXPECT_EQ(SOUND_DUPLEX, engine_sound_state());
    engine_shutdown();
}
