#include "dynamics/dnsfile.h"

#include "dynamics/modelpool.h"
#include "dynamics/parts.h"
#include "engine/system/zrsystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint8_t dns_inversefactor()
{
    uint8_t inverse = 1;
    while (uint8_t(inverse * DnsScrambleFactor) != 1) inverse++;
    return inverse;
}
static_assert(DnsScrambleFactor % 2 == 1 && DnsScrambleFactor % 256 != 1,
              "the factor must be odd to be invertible, and not 1");
constexpr uint8_t DnsInverseFactor = dns_inversefactor();

const char* const recordclasses[] = {"simulation", "sound", "wind", "interaction", "dynamicsystem"};

bool dns_linebreak(uint8_t c) { return c < 0x20 || c > 0x7E; }

// atoi's reading, clamped instead of overflowing.
int32_t dns_int(const char* s)
{
    long v = std::strtol(s, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return int32_t(v);
}

float dns_float(const char* s) { return float(std::strtod(s, nullptr)); }

// Copies text into a char field of size bytes, cut to fit and always terminated.
void dns_copytext(char* field, int32_t size, const char* text, size_t length)
{
    if (size <= 0) return;
    if (length > size_t(size - 1)) length = size_t(size - 1);
    std::memcpy(field, text, length);
    field[length] = 0;
}

// Copies token without its last character into buf (bufsize bytes); false when it does not fit.
bool dns_chopped(char* buf, size_t bufsize, const char* token)
{
    size_t n = std::strlen(token);
    if (n == 0) return false;
    n--;
    if (n >= bufsize) return false;
    std::memcpy(buf, token, n);
    buf[n] = 0;
    return true;
}

object* dns_findpart(object* list, const char* name)
{
    for (object* p = list; p; p = p->next)
        if (std::strcmp(p->Name, name) == 0) return p;
    return nullptr;
}

// One assignment: target is "part.field", value the value token; tokens[valueindex + 1..3] are
// the vector components when the line has them.
void dns_assign(object* list, const char* target, const char* const* tokens, int32_t count,
                int32_t valueindex)
{
    const char* dot = std::strchr(target, '.');
    if (!dot) return;
    size_t namelength = size_t(dot - target);
    if (namelength >= sizeof(object::Name)) return;   // no part can carry so long a name
    char name[sizeof(object::Name)];
    std::memcpy(name, target, namelength);
    name[namelength] = 0;

    char field[FieldInfoTextSize];
    if (std::strlen(dot + 1) >= sizeof field) return;
    std::strcpy(field, dot + 1);

    object* part = dns_findpart(list, name);
    if (!part) return;
    char type[FieldInfoTypeSize];
    FieldLocation where;
    if (FieldInfo(part->TypeName(), field, type, &where) != FieldIsField) return;

    char* at = reinterpret_cast<char*>(part) + where.offset;
    const char* value = tokens[valueindex];
    switch (where.kind) {
    case FieldInt: {
        int32_t v = dns_int(value);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case FieldFloat: {
        float v = dns_float(value);
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case FieldVector: {
        if (count < valueindex + 4) return;
        vec3 v = {dns_float(tokens[valueindex + 1]), dns_float(tokens[valueindex + 2]),
                  dns_float(tokens[valueindex + 3])};
        std::memcpy(at, &v, sizeof v);
        break;
    }
    case FieldChar: {
        // The quotes (or whatever stands first and last) are dropped.
        size_t n = std::strlen(value);
        if (n < 2) dns_copytext(at, where.size, "", 0);
        else dns_copytext(at, where.size, value + 1, n - 2);
        break;
    }
    }
}

struct dnsreader {
    object* head = nullptr;
    object* tail = nullptr;
};

void dns_statement(dnsreader& r, const char* const* t, int32_t count)
{
    if (count == 0) return;

    // Class line: FieldInfo answers "class" exactly when the first token is a class keyword.
    char field[FieldInfoTextSize];
    char type[FieldInfoTypeSize] = "";
    if (std::strlen(t[0]) < sizeof field) {
        std::strcpy(field, t[0]);
        if (FieldInfo(t[0], field, type, nullptr) == FieldIsClass) {
            for (const char* record : recordclasses)
                if (std::strcmp(t[0], record) == 0) return;
            if (count < 2) return;
            auto* part = static_cast<object*>(CreateObject(t[0]));
            if (!part) return;   // pool exhausted: the parts read so far stay
            size_t n = std::strlen(t[1]) - 1;   // the terminator goes
            dns_copytext(part->Name, sizeof part->Name, t[1], n);
            if (r.tail) r.tail->next = part;
            else r.head = part;
            r.tail = part;
            return;
        }
    }

    if (std::strcmp(t[0], "strcpy(") == 0) {
        if (count < 3) return;
        char target[64];
        if (!dns_chopped(target, sizeof target, t[1])) return;   // the comma goes
        dns_assign(r.head, target, t, count, 2);
        return;
    }
    if (count < 3) return;
    dns_assign(r.head, t[0], t, count, 2);
}

}   // namespace

object* ReadDnsFile(const char* path)
{
    if (!path) return nullptr;
    // A missing file has size -1: nothing is taken from the pool and nothing is written.
    int32_t size = zrsystem_filesize(path);
    if (size < 0) return nullptr;
    if (size > ModelPoolSize) return nullptr;   // could never be held; spares the pool walk

    auto* text = static_cast<char*>(ModelPoolAlloc(size_t(size) + 7));
    auto* lines = static_cast<int32_t*>(ModelPoolAlloc(DnsMaxLines * sizeof(int32_t)));
    auto* tokens = static_cast<int32_t*>(ModelPoolAlloc(DnsMaxTokens * sizeof(int32_t)));
    auto finish = [&](object* result) {
        ModelPoolFree(tokens);
        ModelPoolFree(lines);
        ModelPoolFree(text);
        return result;
    };
    if (!text || !lines || !tokens) return finish(nullptr);

    // The file may have changed since its size was taken: never read more than the block holds.
    int32_t length = zrsystem_readfile(path, text, size);
    if (length < 0) length = 0;
    if (length > size) length = size;
    text[length] = 0;
    if (text[0] == 0) return finish(nullptr);

    if (std::strncmp(text, "// DNS FILE", 11) != 0)
        for (char* c = text; *c; c++) *c = char(uint8_t(*c) * DnsInverseFactor);

    // Lines and tokens in one pass, ending each token and line in place with NUL. The tables
    // hold offsets into the text, so they take as many bytes as on a 32-bit machine.
    int32_t linecount = 0, tokencount = 0;
    int32_t linefirsttoken = 0;
    int32_t end = 0;
    lines[linecount++] = 0;
    bool intoken = false;
    for (int32_t i = 0;; i++) {
        auto c = uint8_t(text[i]);
        if (c == 0) {
            end = i;
            break;
        }
        if (c == ' ' || c == '\t') {
            text[i] = 0;
            intoken = false;
            continue;
        }
        if (dns_linebreak(c)) {
            // A whole run of break bytes is one line break.
            int32_t j = i;
            while (text[j] && text[j] != '\t' && dns_linebreak(uint8_t(text[j]))) text[j++] = 0;
            intoken = false;
            if (text[j] == 0) {
                end = j;
                break;
            }
            if (linecount == DnsMaxLines - 1) {
                end = i;   // the next line does not fit: the text ends before it
                break;
            }
            linefirsttoken = tokencount;
            lines[linecount++] = j;
            i = j - 1;
            continue;
        }
        if (!intoken) {
            if (tokencount == DnsMaxTokens - 1) {
                // This line does not fit whole: the text ends before it.
                tokencount = linefirsttoken;
                end = lines[--linecount];
                break;
            }
            tokens[tokencount++] = i;
            intoken = true;
        }
    }
    lines[linecount] = end;
    tokens[tokencount] = end;

    // Statements, one per line; a line's tokens are those that start before the next line.
    // No statement reads more than six tokens.
    enum { maxused = 6 };
    dnsreader r;
    int32_t t = 0;
    for (int32_t l = 0; l < linecount; l++) {
        const char* linetokens[maxused];
        int32_t count = 0;
        for (; t < tokencount && tokens[t] < lines[l + 1]; t++)
            if (count < maxused) linetokens[count++] = text + tokens[t];
        const char* line = text + lines[l];
        if (line[0] == '/' && line[1] == '/') continue;   // a comment only at the very start
        dns_statement(r, linetokens, count);
    }
    return finish(r.head);
}
