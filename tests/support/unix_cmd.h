// Runs Linux command lines from a test program under Wine. Wine starts /bin/sh through the
// Z: drive but hands back no usable process handle or exit code, so the command's status,
// stdout and stderr come back through files in a scratch folder.
#pragma once

// The Linux scratch folder for the command files: $NUV_SIP_DIR when set, else /tmp.
const char *unix_cmd_dir(void);

// Runs cmdline with /bin/sh and waits up to timeout_ms for it. out and err (either may be
// null) receive its stdout and stderr, cut to their size less one and NUL-terminated.
// Returns the exit status (0-255); -1 it could not be started; -2 it ran out of time (it is
// killed, with whatever it started in its process group; a command's own status 124 or
// 137 reads as -2 as well). Any thread.
int unix_cmd_run(const char *cmdline, int timeout_ms, char *out, int out_size, char *err,
                 int err_size);

// Starts cmdline in the background in its own session, stdout and stderr appended to
// log_path (a Linux path; null means /dev/null). A pid file in the scratch folder lets the
// SIP wrapper stop it should the test not. Returns the process id, or -1. Any thread.
int unix_cmd_start(const char *cmdline, const char *log_path);

// Stops a process started by unix_cmd_start and its group: TERM, then KILL after three
// seconds. Returns 0, or -1 when the stop command itself failed. Any thread.
int unix_cmd_stop(int pid);

// "Z:" and the Linux path with "\" for "/": the same file as Wine sees it. Cut to out_size.
void unix_path_to_win(const char *linux_path, char *out, int out_size);

// Reads a Linux file (through Z:) into buf, NUL-terminated, cut to size less one.
// Returns the number of bytes read, or -1 when it cannot be opened. Any thread.
int unix_file_read(const char *linux_path, char *buf, int size);
