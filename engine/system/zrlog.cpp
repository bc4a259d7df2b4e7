// Log: every message goes to the in-memory log text (for the console) and to "zr.log" in the
// working directory; the tools, which must not leave files where they run, send it to stderr
// or keep it in the text only.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine/system/zrsystem.h"

char zrlogtext[zrsystem_logtextsize + 1];
int32_t zrsystem_logtextlength;

static char zrsystem_loglinebuffer[zrsystem_loglinesize];
// The cable reader threads log too; a message is written to the text and the file as a whole.
static std::mutex zrsystem_logmutex;
static int32_t zrsystem_logsink = zrlog_file;

static void zrsystem_logstore(const char* text, int32_t length)
{
    char* out = zrlogtext + zrsystem_logtextlength;
    for (int32_t i = 0; i < length; i++) out[i] = text[i] == '\n' ? 0 : text[i];
    zrsystem_logtextlength += length;
}

void zrsystem_log(const char* format, ...)
{
    std::lock_guard<std::mutex> lock(zrsystem_logmutex);
    va_list args;
    va_start(args, format);
    int length = vsnprintf(zrsystem_loglinebuffer, sizeof zrsystem_loglinebuffer, format, args);
    va_end(args);
    if (length < 0) {   // a conversion the C library refused: log nothing rather than garbage
        zrsystem_loglinebuffer[0] = 0;
        length = 0;
    }
    if (length > zrsystem_loglinesize - 1) length = zrsystem_loglinesize - 1;

    if (zrsystem_logtextlength + length > zrsystem_logtextsize) {
        memset(zrlogtext, 0, zrsystem_logtextsize);
        zrsystem_logtextlength = 0;
        static const char overflow[] = "Overflow\n";
        zrsystem_logstore(overflow, sizeof overflow - 1);
    }
    zrsystem_logstore(zrsystem_loglinebuffer, length);

    if (zrsystem_logsink == zrlog_stderr) fwrite(zrsystem_loglinebuffer, 1, (size_t)length, stderr);
    if (zrsystem_logsink != zrlog_file) return;
    // Opened and closed per message so the file is complete whenever the program dies.
    FILE* file = fopen("zr.log", "a+");
    if (file) {
        fwrite(zrsystem_loglinebuffer, 1, (size_t)length, file);
        fclose(file);
    }
}

void zrsystem_resetlog()
{
    std::lock_guard<std::mutex> lock(zrsystem_logmutex);
    zrsystem_logtextlength = 0;
    memset(zrlogtext, 0, zrsystem_logtextsize);
    if (zrsystem_logsink != zrlog_file) return;
    FILE* file = fopen("zr.log", "w+");
    if (file) fclose(file);
}

void zrsystem_setlogsink(int32_t sink)
{
    std::lock_guard<std::mutex> lock(zrsystem_logmutex);
    zrsystem_logsink = sink;
}

const char* zrsystem_loglinefromend(int32_t n)
{
    std::lock_guard<std::mutex> lock(zrsystem_logmutex);
    if (n < 0) n = 0;
    int32_t line = 0;
    for (int32_t i = zrsystem_logtextlength - 1; i >= 0; i--) {
        if (zrlogtext[i] != 0) continue;
        if (line == n) return zrlogtext + i + 1;
        line++;
    }
    return zrlogtext;
}
