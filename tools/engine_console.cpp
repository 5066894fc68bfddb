// A console program that starts the SIP engine, prints its version and transports, and
// stops it: the quickest way to see that the stack runs on a machine.
#include <stdio.h>
#include <string.h>

#include "engine/engine.h"

static void print_event(const engine_event *ev)
{
    printf("event %d call %d value %d code %d %s\n", ev->kind, ev->call_id, ev->value, ev->code, ev->text);
}

int main(int argc, char **argv)
{
    int null_audio = 0;
    const char *log_path = nullptr;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--null-audio") == 0)
            null_audio = 1;
        else if (strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            log_path = argv[++i];
    }
    int rc = engine_init(print_event, null_audio, 0, log_path, "Nuv Phone/1.2.0");
    if (rc != 0) {
        printf("The phone engine could not start (%d).\n", rc);
        return 1;
    }
    printf("%s\n", engine_version_text());
    static const char *const names[3] = {"UDP", "TCP", "TLS"};
    for (int t = 0; t < 3; t++)
        printf("%s port %d\n", names[t], engine_transport_port(t));
    printf("audio devices: %d%s\n", engine_audio_device_count(), engine_have_audio() ? "" : " (no-audio mode)");
    engine_shutdown();
    return 0;
}
