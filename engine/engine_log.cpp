// The diagnostic log file: a warning banner per run, flushed line by line, moved aside to
// "<path>.1" when it would grow past 4 MiB. Entered from any thread that logs.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#include "engine/engine_internal.h"

#define LOG_LIMIT 4194304
#define LOG_PATH_SIZE 512

static const char log_banner[] =
    "---- Nuv Phone log. It contains full SIP messages: phone numbers, IP addresses and the\n"
    "---- digest authentication hashes of your SIP password. Do not share it publicly. ----\n";

// The lock is the log's own, not a stack mutex: the stack's mutexes may trace through the
// log themselves.
static SRWLOCK log_lock = SRWLOCK_INIT;
static struct {
    char path[LOG_PATH_SIZE];
    wchar_t wpath[LOG_PATH_SIZE];
    wchar_t wpath_old[LOG_PATH_SIZE + 2];
    FILE *file;
    int32_t size;
} lg;

// Opens the file named by lg.path; the lock is held by the caller.
static void log_open_locked(void)
{
    if (!lg.wpath[0])
        return;
    lg.file = _wfopen(lg.wpath, L"ab");
    if (!lg.file)
        return;
    fseek(lg.file, 0, SEEK_END);
    long pos = ftell(lg.file);
    lg.size = pos > 0 ? (int32_t)pos : 0;
    fwrite(log_banner, 1, sizeof log_banner - 1, lg.file);
    fflush(lg.file);
}

// The log could not be moved aside: reopening it would only grow it past the limit (and
// write the banner before every line). One last line says why, and the log ends here for
// the rest of the run. The lock is held.
static void log_stop_locked(DWORD error)
{
    FILE *f = _wfopen(lg.wpath, L"ab");
    if (f) {
        fprintf(f, "---- The log could not be moved aside to \"%s.1\" (error %lu); logging stops here. ----\n",
                lg.path, (unsigned long)error);
        fclose(f);
    }
    lg.path[0] = 0;
    lg.wpath[0] = 0;
}

int engine_log_start(const char *path)
{
    AcquireSRWLockExclusive(&log_lock);
    if (lg.file) {
        fclose(lg.file);
        lg.file = nullptr;
    }
    lg.path[0] = 0;
    lg.wpath[0] = 0;
    int ok = 0;
    size_t n = path ? strlen(path) : 0;
    // A path that would have to be cut names another file: no log at all.
    if (n > 0 && n < LOG_PATH_SIZE &&
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, lg.wpath, LOG_PATH_SIZE) > 0) {
        memcpy(lg.path, path, n + 1);
        _snwprintf(lg.wpath_old, LOG_PATH_SIZE + 2, L"%ls.1", lg.wpath);
        lg.wpath_old[LOG_PATH_SIZE + 1] = 0;
        log_open_locked();
        ok = lg.file != nullptr;
    } else {
        lg.wpath[0] = 0;
    }
    ReleaseSRWLockExclusive(&log_lock);
    return ok ? 0 : -1;
}

void engine_log_write(int level, const char *data, int len)
{
    if (!data || len <= 0)
        return;
    AcquireSRWLockExclusive(&log_lock);
    if (lg.file && (int64_t)lg.size + len > LOG_LIMIT) {
        fclose(lg.file);
        lg.file = nullptr;
        DeleteFileW(lg.wpath_old);
        if (MoveFileW(lg.wpath, lg.wpath_old)) {
            lg.size = 0;
            log_open_locked();
        } else {
            log_stop_locked(GetLastError());
        }
    }
    if (lg.file) {
        fwrite(data, 1, (size_t)len, lg.file);
        fflush(lg.file);
        lg.size += len;
    }
    ReleaseSRWLockExclusive(&log_lock);
}

void engine_log_close(void)
{
    AcquireSRWLockExclusive(&log_lock);
    if (lg.file) {
        fclose(lg.file);
        lg.file = nullptr;
    }
    ReleaseSRWLockExclusive(&log_lock);
}

int engine_log_is_open(void)
{
    AcquireSRWLockExclusive(&log_lock);
    int open = lg.file != nullptr;
    ReleaseSRWLockExclusive(&log_lock);
    return open;
}
