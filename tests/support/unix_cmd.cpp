// Linux commands from a test under Wine: each run writes a small sh script into the
// scratch folder, starts it as Z:\bin\sh and polls for the status file it writes last.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "support/unix_cmd.h"

enum { CMD_PATH_MAX = 512, CMD_POLL_MS = 5, CMD_GRACE_MS = 5000 };

static LONG cmd_counter;

const char *unix_cmd_dir(void)
{
    static char dir[CMD_PATH_MAX];
    if (!dir[0]) {
        const char *d = getenv("NUV_SIP_DIR");
        snprintf(dir, sizeof dir, "%s", d && d[0] == '/' ? d : "/tmp");
    }
    return dir;
}

void unix_path_to_win(const char *linux_path, char *out, int out_size)
{
    if (out_size <= 0)
        return;
    int n = snprintf(out, (size_t)out_size, "Z:%s", linux_path ? linux_path : "");
    if (n < 0)
        out[0] = 0;
    for (char *p = out; *p; p++) {
        if (*p == '/')
            *p = '\\';
    }
}

static int file_write(const char *linux_path, const char *text)
{
    char win[CMD_PATH_MAX];
    unix_path_to_win(linux_path, win, sizeof win);
    FILE *f = fopen(win, "wb");
    if (!f)
        return -1;
    size_t len = strlen(text);
    size_t n = fwrite(text, 1, len, f);
    int rc = fclose(f);
    return n == len && rc == 0 ? 0 : -1;
}

int unix_file_read(const char *linux_path, char *buf, int size)
{
    char win[CMD_PATH_MAX];
    unix_path_to_win(linux_path, win, sizeof win);
    FILE *f = fopen(win, "rb");
    if (!f) {
        if (buf && size > 0)
            buf[0] = 0;
        return -1;
    }
    int n = 0;
    if (buf && size > 0) {
        n = (int)fread(buf, 1, (size_t)(size - 1), f);
        buf[n] = 0;
    }
    fclose(f);
    return n;
}

static void file_remove(const char *linux_path)
{
    char win[CMD_PATH_MAX];
    unix_path_to_win(linux_path, win, sizeof win);
    DeleteFileA(win);
}

static int file_exists(const char *linux_path)
{
    char win[CMD_PATH_MAX];
    unix_path_to_win(linux_path, win, sizeof win);
    return GetFileAttributesA(win) != INVALID_FILE_ATTRIBUTES;
}

// Wine runs an ELF program named by a Windows path natively; its arguments arrive as
// written. The process handle is null for such a program, so nothing waits on it.
static int sh_spawn(const char *script)
{
    char line[CMD_PATH_MAX + 32];
    snprintf(line, sizeof line, "Z:\\bin\\sh %s", script);
    wchar_t cmd[CMD_PATH_MAX + 32];
    if (!MultiByteToWideChar(CP_UTF8, 0, line, -1, cmd, (int)(sizeof cmd / sizeof cmd[0])))
        return -1;
    STARTUPINFOW si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    memset(&pi, 0, sizeof pi);
    if (!CreateProcessW(NULL, cmd, NULL, NULL, FALSE, CREATE_NO_WINDOW, NULL, NULL, &si, &pi))
        return -1;
    // For a Unix program the thread handle comes back as garbage: closing it can close one
    // of ours (a socket, say). Only a real Windows process has handles to close.
    if (pi.hProcess) {
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    return 0;
}

int unix_cmd_run(const char *cmdline, int timeout_ms, char *out, int out_size, char *err,
                 int err_size)
{
    if (out && out_size > 0)
        out[0] = 0;
    if (err && err_size > 0)
        err[0] = 0;
    if (!cmdline)
        return -1;
    if (timeout_ms < 1)
        timeout_ms = 1;

    char base[CMD_PATH_MAX];
    snprintf(base, sizeof base, "%s/nuvcmd-%lu-%ld", unix_cmd_dir(),
             (unsigned long)GetCurrentProcessId(), (long)InterlockedIncrement(&cmd_counter));
    char cmd_path[CMD_PATH_MAX + 8], sh_path[CMD_PATH_MAX + 8], out_path[CMD_PATH_MAX + 8],
        err_path[CMD_PATH_MAX + 8], st_path[CMD_PATH_MAX + 8];
    snprintf(cmd_path, sizeof cmd_path, "%s.cmd", base);
    snprintf(sh_path, sizeof sh_path, "%s.sh", base);
    snprintf(out_path, sizeof out_path, "%s.out", base);
    snprintf(err_path, sizeof err_path, "%s.err", base);
    snprintf(st_path, sizeof st_path, "%s.st", base);

    // timeout(1) kills the command's whole process group when it overruns; the status file
    // is renamed into place so that it is never read half written.
    char script[4 * CMD_PATH_MAX + 512];
    snprintf(script, sizeof script,
             "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin:$PATH\n"
             "export PATH\n"
             "timeout -k 2 %d.%03d /bin/sh %s >%s 2>%s </dev/null\n"
             "echo $? >%s.tmp\n"
             "mv %s.tmp %s\n",
             timeout_ms / 1000, timeout_ms % 1000, cmd_path, out_path, err_path, st_path,
             st_path, st_path);
    if (file_write(cmd_path, cmdline) != 0 || file_write(sh_path, script) != 0 ||
        sh_spawn(sh_path) != 0) {
        file_remove(cmd_path);
        file_remove(sh_path);
        return -1;
    }

    DWORD start = GetTickCount();
    int status = -2;
    while ((int)(GetTickCount() - start) < timeout_ms + CMD_GRACE_MS) {
        if (file_exists(st_path)) {
            char st[32];
            if (unix_file_read(st_path, st, sizeof st) > 0) {
                status = atoi(st);
                break;
            }
        }
        Sleep(CMD_POLL_MS);
    }
    if (status == 124 || status == 137)
        status = -2;
    if (out && out_size > 0)
        unix_file_read(out_path, out, out_size);
    if (err && err_size > 0)
        unix_file_read(err_path, err, err_size);
    file_remove(cmd_path);
    file_remove(sh_path);
    file_remove(out_path);
    file_remove(err_path);
    file_remove(st_path);
    return status;
}

int unix_cmd_start(const char *cmdline, const char *log_path)
{
    if (!cmdline)
        return -1;
    char body[CMD_PATH_MAX];
    snprintf(body, sizeof body, "%s/nuvbg-%lu-%ld.cmd", unix_cmd_dir(),
             (unsigned long)GetCurrentProcessId(), (long)InterlockedIncrement(&cmd_counter));
    if (file_write(body, cmdline) != 0)
        return -1;
    // The command text is read before the fork, so its file can go at once.
    char run[4 * CMD_PATH_MAX];
    snprintf(run, sizeof run,
             "c=$(cat %s); rm -f %s\n"
             "setsid /bin/sh -c \"$c\" >>%s 2>&1 </dev/null &\n"
             "echo $! >%s/nuvbg-$!.pid\n"
             "echo $!\n",
             body, body, log_path && log_path[0] ? log_path : "/dev/null", unix_cmd_dir());
    char out[64];
    int rc = unix_cmd_run(run, 10000, out, sizeof out, NULL, 0);
    int pid = atoi(out);
    return rc == 0 && pid > 0 ? pid : -1;
}

int unix_cmd_stop(int pid)
{
    if (pid <= 0)
        return -1;
    // A zombie still answers kill -0: only a live, non-zombie process counts as running.
    char cmd[1024];
    snprintf(cmd, sizeof cmd,
             "p=%d\n"
             "alive() { s=$(ps -o stat= -p $p 2>/dev/null); [ -n \"$s\" ] && [ \"${s#Z}\" = \"$s\" ]; }\n"
             "kill -TERM -- -$p 2>/dev/null || kill -TERM $p 2>/dev/null\n"
             "i=0; while alive && [ $i -lt 60 ]; do sleep 0.05; i=$((i+1)); done\n"
             "alive && { kill -KILL -- -$p 2>/dev/null || kill -KILL $p 2>/dev/null; }\n"
             "rm -f %s/nuvbg-$p.pid\n"
             "exit 0\n",
             pid, unix_cmd_dir());
    return unix_cmd_run(cmd, 10000, NULL, 0, NULL, 0) == 0 ? 0 : -1;
}
