// Text comparison and file access by name: open codes, line reader, whole and partial reads,
// sizes, directory listing and deletion.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <climits>
#include <string>

#include "engine/system/zrsystem.h"

static int zrsystem_foldcase(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

int32_t zrsystem_strequal(const char* a, const char* b)
{
    if (!a || !b) return 0;
    for (;; a++, b++) {
        if (zrsystem_foldcase((unsigned char)*a) != zrsystem_foldcase((unsigned char)*b)) return 0;
        if (!*a) return 1;
    }
}

int32_t zrsystem_startswith(const char* text, const char* prefix)
{
    if (!text || !prefix) return 0;
    for (; *prefix; text++, prefix++) {
        if (zrsystem_foldcase((unsigned char)*text) != zrsystem_foldcase((unsigned char)*prefix))
            return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Text-mode writing: files written as text carry CR LF line ends, as the stored settings and
// calibration files always have. The stream hands its bytes to this writer, which expands
// every LF on the way to the underlying file.

static ssize_t zrsystem_textwrite(void* cookie, const char* data, size_t size)
{
    FILE* file = static_cast<FILE*>(cookie);
    size_t start = 0;
    for (size_t i = 0; i < size; i++) {
        if (data[i] != '\n') continue;
        if (fwrite(data + start, 1, i - start, file) != i - start) return 0;
        if (fwrite("\r\n", 1, 2, file) != 2) return 0;
        start = i + 1;
    }
    if (fwrite(data + start, 1, size - start, file) != size - start) return 0;
    // Pass the bytes on now, so a failed write shows on this stream and not only at close.
    if (fflush(file) != 0) return 0;
    return (ssize_t)size;
}

static int zrsystem_textclose(void* cookie) { return fclose(static_cast<FILE*>(cookie)); }

static FILE* zrsystem_opentextwrite(const char* name)
{
    FILE* file = fopen(name, "wb");
    if (!file) return nullptr;
    cookie_io_functions_t io = {};
    io.write = zrsystem_textwrite;
    io.close = zrsystem_textclose;
    FILE* text = fopencookie(file, "w", io);
    if (!text) fclose(file);
    return text;
}

FILE* zrsystem_fopen(const char* name, int32_t code)
{
    if (!name || !*name) return nullptr;
    FILE* file = nullptr;
    switch (code) {
    case zrsystem_openread: file = fopen(name, "rb"); break;
    case zrsystem_openwrite: file = fopen(name, "wb"); break;
    case zrsystem_openwritetext: return zrsystem_opentextwrite(name);
    default: return nullptr;
    }
    if (!file) return nullptr;
    // A directory opens for reading here, and every read of it then fails without reaching
    // the end of the file: refuse it as a file that cannot be opened.
    struct stat st;
    if (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
        fclose(file);
        return nullptr;
    }
    return file;
}

void zrsystem_fclose(FILE* file)
{
    if (file) fclose(file);
}

static char zrsystem_linebuffer[zrsystem_linebuffersize];
static size_t zrsystem_linebufferused;   // bytes of the previous line still to clear

char* zrsystem_freadline(FILE* file)
{
    memset(zrsystem_linebuffer, 0, zrsystem_linebufferused);
    zrsystem_linebufferused = 0;
    if (!file) return zrsystem_linebuffer;
    // fgets stores at most size - 1 characters: 63998 characters and their NUL.
    if (!fgets(zrsystem_linebuffer, zrsystem_linebuffersize - 1, file)) {
        zrsystem_linebuffer[0] = 0;
        zrsystem_linebufferused = zrsystem_linebuffersize;   // a failed read may leave bytes
        return zrsystem_linebuffer;
    }
    // Without the LF at its end (a cut line, the last line, a NUL inside) it is not known
    // how far the line went: clear all of the buffer next time.
    size_t length = strlen(zrsystem_linebuffer);
    bool whole = length > 0 && zrsystem_linebuffer[length - 1] == '\n';
    zrsystem_linebufferused = whole ? length : (size_t)zrsystem_linebuffersize;
    zrsystem_linebuffer[strcspn(zrsystem_linebuffer, "\r\n")] = 0;
    return zrsystem_linebuffer;
}

int32_t zrsystem_feof(FILE* file)
{
    if (!file) return 1;
    // A failed read counts as the end, so loops that read until the end always finish.
    return feof(file) || ferror(file) ? 1 : 0;
}

int32_t zrsystem_fread(FILE* file, void* buffer, int32_t size)
{
    if (!file) return -1;
    if (!buffer || size <= 0) return 0;
    return (int32_t)fread(buffer, 1, (size_t)size, file);
}

int32_t zrsystem_readfilepart(const char* name, void* buffer, int32_t offset, int32_t max,
                              int32_t capacity)
{
    FILE* file = zrsystem_fopen(name, zrsystem_openread);
    if (!file) return -1;
    int64_t length = -1;
    if (fseeko(file, 0, SEEK_END) == 0) length = ftello(file);
    int64_t n = length - offset;
    if (max > 0 && max < n) n = max;
    // The file may have grown since the caller sized the buffer: never pass its end.
    if (!buffer || capacity < 0) capacity = 0;
    if (n > capacity) n = capacity;
    int32_t count = 0;
    if (offset >= 0 && n > 0 && fseeko(file, offset, SEEK_SET) == 0)
        count = (int32_t)fread(buffer, 1, (size_t)n, file);
    fclose(file);
    return count;
}

int32_t zrsystem_readfilefrom(const char* name, void* buffer, int32_t offset, int32_t capacity)
{
    return zrsystem_readfilepart(name, buffer, offset, 0, capacity);
}

int32_t zrsystem_readfile(const char* name, void* buffer, int32_t capacity)
{
    return zrsystem_readfilepart(name, buffer, 0, 0, capacity);
}

int32_t zrsystem_filesize(const char* name)
{
    FILE* file = zrsystem_fopen(name, zrsystem_openread);
    if (!file) return -1;
    int64_t length = -1;
    if (fseeko(file, 0, SEEK_END) == 0) length = ftello(file);
    fclose(file);
    if (length > INT32_MAX) length = INT32_MAX;
    return (int32_t)length;
}

// ---------------------------------------------------------------------------------------------
// Directory listing

enum { zrsystem_filelistpoolsize = 40000, zrsystem_filelistmax = 1000 };
static char zrsystem_filelistpool[zrsystem_filelistpoolsize];
static char* zrsystem_filelistnames[zrsystem_filelistmax];

int32_t zrsystem_listfiles(const char* pattern, char* out, int32_t capacity,
                           int32_t keepextension, int32_t sort)
{
    if (!pattern || !out || capacity < 2) return 0;
    // The pattern's last component is matched against the names of its directory.
    const char* slash = strrchr(pattern, '/');
    const char* match = slash ? slash + 1 : pattern;
    if (!*match) return 0;
    char dirname[PATH_MAX] = ".";
    if (slash) {
        size_t length = slash == pattern ? 1 : (size_t)(slash - pattern);   // "/x" lists "/"
        if (length >= sizeof dirname) return 0;
        memcpy(dirname, pattern, length);
        dirname[length] = 0;
    }

    DIR* dir = opendir(dirname);
    if (!dir) return 0;
    int32_t count = 0;
    size_t used = 0;
    while (count < zrsystem_filelistmax) {
        const dirent* entry = readdir(dir);
        if (!entry) break;
        const char* name = entry->d_name;
        if (!strcmp(name, ".") || !strcmp(name, "..")) continue;
        // Names are matched without regard to case, as the data files were named elsewhere.
        if (fnmatch(match, name, FNM_CASEFOLD) != 0) continue;
        size_t length = keepextension ? strlen(name) : strcspn(name, ".");
        // A name that starts with a dot would become the empty name, which ends the list.
        if (length == 0) continue;
        if (used + length + 1 > zrsystem_filelistpoolsize) break;
        char* stored = zrsystem_filelistpool + used;
        memcpy(stored, name, length);
        stored[length] = 0;
        used += length + 1;
        zrsystem_filelistnames[count++] = stored;
    }
    closedir(dir);
    if (count == 0) return 0;

    if (sort) {
        std::sort(zrsystem_filelistnames, zrsystem_filelistnames + count,
                  [](const char* a, const char* b) { return strcmp(a, b) < 0; });
    } else {
        std::reverse(zrsystem_filelistnames, zrsystem_filelistnames + count);
    }

    // Whole names only, and always room for the empty name that ends the list.
    size_t total = 0;
    int32_t fitting = 0;
    for (; fitting < count; fitting++) {
        size_t length = strlen(zrsystem_filelistnames[fitting]) + 1;
        if (total + length + 1 > (size_t)capacity) break;
        total += length;
    }
    memset(out, 0, std::min(total + 2, (size_t)capacity));
    char* p = out;
    for (int32_t i = 0; i < fitting; i++) {
        size_t length = strlen(zrsystem_filelistnames[i]) + 1;
        memcpy(p, zrsystem_filelistnames[i], length);
        p += length;
    }
    return 1;
}

void zrsystem_deletefile(const char* name)
{
    if (name && *name) unlink(name);
}

static bool zrsystem_writeall(int fd, const char* data, size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= (size_t)n;
    }
    return true;
}

// The rename is on the disk only once the folder that holds it is.
static void zrsystem_syncfolder(const char* path)
{
    std::string folder(path);
    size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? "." : folder.substr(0, slash + 1);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool zrsystem_writefileatomic(const char* path, const char* text, size_t length)
{
    if (!path || !*path) return false;
    std::string temporary = std::string(path) + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = zrsystem_writeall(fd, text, length) && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), path) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    zrsystem_syncfolder(path);
    return true;
}
