/*
 * Checks the text comparisons, file reading and writing, and file listing of the engine's system
 * layer against real files on disk. The file tests write their input with zrtest_writefile, call
 * zrsystem functions on it by name, and compare bytes, counts and return codes. Several fill the
 * output with '#' first, so that bytes a call left alone can be told from what it wrote. A written
 * stream has to be closed before its file is read back, since until then output may still sit in
 * the buffer.
 */
#include "engine/system/zrsystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/zrtest.h"

// The pairs "[" and "{" (0x5B, 0x7B) and "@" and "`" (0x40, 0x60) differ only in bit 0x20, the bit
// that separates 'A' from 'a', so folding by that bit alone would call them equal. The two UTF-8
// letters differ the same way in their second byte, 0xA9 against 0x89. Two null pointers count as
// unequal too.
TEST(Text, CompareFoldsOnlyAToZ)
{
    struct { const char* a; const char* b; int32_t equal; } cases[] = {
        {"Aircraft", "aIRCRAFT", 1}, {"", "", 1}, {"abc", "abd", 0}, {"abc", "ab", 0},
        {"ab", "abc", 0}, {"[", "{", 0}, {"@", "`", 0}, {"\xc3\xa9", "\xc3\x89", 0},
        {nullptr, "a", 0}, {"a", nullptr, 0}, {nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zrsystem_strequal(c.a, c.b), c.equal)
            << (c.a ? c.a : "null") << " " << (c.b ? c.b : "null");
    }
}

TEST(Text, StartsWith)
{
    struct { const char* text; const char* prefix; int32_t starts; } cases[] = {
        {"anything", "", 1}, {"", "", 1}, {"AirCraft/x", "aircraft", 1}, {"ab", "abc", 0},
        {"abc", "abd", 0}, {"", "a", 0}, {"[x", "{", 0}, {nullptr, "", 0}, {"a", nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zrsystem_startswith(c.text, c.prefix), c.starts)
            << (c.text ? c.text : "null") << " " << (c.prefix ? c.prefix : "null");
    }
}

class File : public ZrTempDir {};

TEST_F(File, OpenRefusesBadNamesCodesAndDirectories)
{
    // The file exists, so the three refusals for plain.txt below can only come from the open code.
    zrtest_writefile("plain.txt", "x");
    ASSERT_EQ(mkdir("folder", 0755), 0);
    std::string toolong(300, 'n');   // longer than a file name may be
    struct { const char* name; int32_t code; } cases[] = {
        {"plain.txt", 0}, {"plain.txt", 29}, {"plain.txt", 33}, {"", zrsystem_openread},
        {nullptr, zrsystem_openread}, {"missing.txt", zrsystem_openread},
        {"folder", zrsystem_openread}, {"folder", zrsystem_openwrite},
        {"folder", zrsystem_openwritetext}, {toolong.c_str(), zrsystem_openread},
        {toolong.c_str(), zrsystem_openwrite}, {"nodir/x.txt", zrsystem_openwritetext},
    };
    for (const auto& c : cases) {
        FILE* f = zrsystem_fopen(c.name, c.code);
        EXPECT_EQ(f, nullptr) << (c.name ? c.name : "null") << " " << c.code;
        // f is expected to be null in these cases, so zrsystem_fclose has to accept a null stream.
        zrsystem_fclose(f);
    }
    for (const char* name : {"", "missing.txt", "folder", toolong.c_str()}) {
        char buffer[4];
        EXPECT_EQ(zrsystem_filesize(name), -1) << name;
        EXPECT_EQ(zrsystem_readfile(name, buffer, sizeof buffer), -1) << name;
    }
    EXPECT_EQ(zrsystem_filesize(nullptr), -1);
    FILE* f = zrsystem_fopen("plain.txt", zrsystem_openread);
    EXPECT_NE(f, nullptr);
    zrsystem_fclose(f);
}

TEST_F(File, TextWritesEndLinesWithCrLfBinaryWritesAsIs)
{
    FILE* text = zrsystem_fopen("text.cfg", zrsystem_openwritetext);
    FILE* binary = zrsystem_fopen("binary.cfg", zrsystem_openwrite);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    std::string expectedtext, expectedbinary;
    // Enough lines to pass through the stream's buffer many times.
    for (int i = 0; i < 5000; i++) {
        fprintf(text, "line %d\n", i);
        fprintf(binary, "line %d\n", i);
        expectedtext += "line " + std::to_string(i) + "\r\n";
        expectedbinary += "line " + std::to_string(i) + "\n";
    }
    fputs("\n\nend", text);
    expectedtext += "\r\n\r\nend";
    EXPECT_EQ(ferror(text), 0);
    zrsystem_fclose(text);
    zrsystem_fclose(binary);
    EXPECT_EQ(zrtest_readfile("text.cfg"), expectedtext);
    EXPECT_EQ(zrtest_readfile("binary.cfg"), expectedbinary);

    // A new text file replaces the old one.
    text = zrsystem_fopen("text.cfg", zrsystem_openwritetext);
    fputs("a\nb\n", text);
    zrsystem_fclose(text);
    EXPECT_EQ(zrtest_readfile("text.cfg"), "a\r\nb\r\n");
}

TEST_F(File, FailedTextWriteShowsOnTheStream)
{
    FILE* text = zrsystem_fopen("/dev/full", zrsystem_openwritetext);
    ASSERT_NE(text, nullptr);
    fputs("settings\n", text);
    // The short text may wait in the buffer, so the error is looked for once fflush pushes it to
    // /dev/full, a Linux device that fails each write as if the disk were full.
    EXPECT_EQ(fflush(text), EOF);
    EXPECT_NE(ferror(text), 0);
    zrsystem_fclose(text);
}

TEST_F(File, ReadLineCutsAtCrOrLf)
{
    zrtest_writefile("lines.txt", "abc\r\ndef\n\nmac\rrest\n" + std::string(70000, 'x') + "\nlast");
    FILE* f = zrsystem_fopen("lines.txt", zrsystem_openread);
    ASSERT_NE(f, nullptr);
    std::vector<std::string> lines;
    while (!zrsystem_feof(f)) lines.push_back(zrsystem_freadline(f));
    zrsystem_fclose(f);
    // A lone CR ends the text but not the read: the rest of that line is dropped.
    // The long line is shown by its length.
    std::vector<std::string> expected = {"abc", "def", "", "mac", "63998 x", "6002 x", "last"};
    // The 70000 character line comes back from two calls, 63998 and then 6002 characters, with
    // nothing lost between them. Showing long runs of x by their length keeps a failure message
    // readable.
    for (auto& line : lines) {
        if (line.size() > 100 && line.find_first_not_of('x') == std::string::npos)
            line = std::to_string(line.size()) + " x";
    }
    EXPECT_EQ(lines, expected);
}

TEST_F(File, ReadLineClearsWhatTheLongerLineLeft)
{
    // The NUL is added as a one-character string because inside the literal it would end the text
    // there and "cd" would be lost.
    zrtest_writefile("lines.txt", std::string(100, 'y') + "\nab" + std::string(1, '\0') + "cd\nz\n");
    FILE* f = zrsystem_fopen("lines.txt", zrsystem_openread);
    ASSERT_NE(f, nullptr);
    zrsystem_freadline(f);
    EXPECT_STREQ(zrsystem_freadline(f), "ab");   // a NUL inside a line ends its text
    char* line = zrsystem_freadline(f);
    EXPECT_STREQ(line, "z");
    // After "z" the buffer must be zero to its end. Leftovers could be the 'b' at index 1, the
    // "cd" at 3 and 4, or y's further on. ASSERT stops at the first bad byte instead of reporting
    // thousands.
    for (int i = 1; i < zrsystem_linebuffersize; i++) ASSERT_EQ(line[i], 0) << i;
    EXPECT_STREQ(zrsystem_freadline(f), "");
    EXPECT_NE(zrsystem_feof(f), 0);
    zrsystem_fclose(f);

    EXPECT_STREQ(zrsystem_freadline(nullptr), "");
    EXPECT_EQ(zrsystem_feof(nullptr), 1);
}

TEST_F(File, ReadErrorCountsAsTheEnd)
{
    // Only a directory opened behind our back gives a read error without the end of file.
    ASSERT_EQ(mkdir("folder", 0755), 0);
    FILE* f = fopen("folder", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_STREQ(zrsystem_freadline(f), "");
    // Callers loop until zrsystem_feof is nonzero, so a read error that did not count as the end
    // would keep such a loop running forever.
    EXPECT_NE(zrsystem_feof(f), 0);
    fclose(f);
}

TEST_F(File, ReadBlocks)
{
    zrtest_writefile("data.bin", "0123456789");
    FILE* f = zrsystem_fopen("data.bin", zrsystem_openread);
    ASSERT_NE(f, nullptr);
    char buffer[16] = {};
    // The three refused reads return 0 and must not move the file position: the next read still
    // starts at '0'.
    EXPECT_EQ(zrsystem_fread(f, buffer, 0), 0);
    EXPECT_EQ(zrsystem_fread(f, buffer, -3), 0);
    EXPECT_EQ(zrsystem_fread(f, nullptr, 4), 0);
    EXPECT_EQ(zrsystem_fread(f, buffer, 4), 4);
    EXPECT_EQ(zrsystem_fread(f, buffer + 4, 16), 6);   // fewer than asked
    EXPECT_STREQ(buffer, "0123456789");
    zrsystem_fclose(f);
    EXPECT_EQ(zrsystem_fread(nullptr, buffer, 4), -1);
}

TEST_F(File, ReadFilePartStaysInsideFileAndBuffer)
{
    zrtest_writefile("data.bin", "0123456789");
    EXPECT_EQ(zrsystem_filesize("data.bin"), 10);
    // The count is the least of the bytes after the offset, max and capacity, where a max of 0 or
    // less sets no limit. For {6, 3, 2} that is the least of 4, 3 and 2, so "67". An offset at or
    // past the end, a negative offset or a capacity of 0 or less gives 0 bytes, not -1.
    struct { int32_t offset, max, capacity; const char* bytes; } cases[] = {
        {0, 0, 10, "0123456789"}, {3, 0, 10, "3456789"}, {3, 4, 10, "3456"},
        {3, 20, 10, "3456789"}, {0, 0, 4, "0123"}, {6, 3, 2, "67"}, {9, 0, 10, "9"},
        {10, 0, 10, ""}, {15, 0, 10, ""}, {-1, 0, 10, ""}, {0, 0, 0, ""}, {0, 0, -1, ""},
        {0, -5, 10, "0123456789"},
    };
    for (const auto& c : cases) {
        // A heap buffer of exactly the capacity, so any write past it is caught.
        std::vector<char> buffer((size_t)std::max(c.capacity, 0) + 1, '#');
        // Shrinking keeps the allocation, so data() is a real pointer even at capacity 0, and the
        // count of 0 there does not come from a null buffer.
        buffer.resize((size_t)std::max(c.capacity, 0));
        int32_t count = zrsystem_readfilepart("data.bin", buffer.data(), c.offset, c.max, c.capacity);
        EXPECT_EQ(std::string(buffer.data(), (size_t)std::max(count, 0)), c.bytes)
            << c.offset << " " << c.max << " " << c.capacity;
        EXPECT_EQ(count, (int32_t)strlen(c.bytes));
        for (size_t i = (size_t)std::max(count, 0); i < buffer.size(); i++) EXPECT_EQ(buffer[i], '#');
    }
    char buffer[10];
    EXPECT_EQ(zrsystem_readfilefrom("data.bin", buffer, 7, 10), 3);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(zrsystem_readfile("data.bin", buffer, 10), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(zrsystem_readfile("data.bin", nullptr, 10), 0);

    zrtest_writefile("empty.bin", "");
    EXPECT_EQ(zrsystem_filesize("empty.bin"), 0);
    EXPECT_EQ(zrsystem_readfile("empty.bin", buffer, 10), 0);
}

TEST_F(File, FileThatGrowsAfterItsSizeWasTakenFitsTheBuffer)
{
    zrtest_writefile("grow.txt", "short");
    int32_t size = zrsystem_filesize("grow.txt");
    ASSERT_EQ(size, 5);
    // The buffer is sized from the earlier answer, as a caller would do. The read has to go by the
    // capacity passed in and not by the file's present 5000 bytes.
    std::vector<char> buffer((size_t)size);
    zrtest_writefile("grow.txt", std::string(5000, 'g'));
    EXPECT_EQ(zrsystem_readfile("grow.txt", buffer.data(), size), 5);
    EXPECT_EQ(std::string(buffer.data(), 5), "ggggg");
}

TEST_F(File, DeleteFile)
{
    zrtest_writefile("gone.txt", "x");
    ASSERT_EQ(mkdir("folder", 0755), 0);
    zrsystem_deletefile("gone.txt");
    zrsystem_deletefile("gone.txt");   // already gone: nothing happens
    zrsystem_deletefile("folder");     // not a file: stays
    zrsystem_deletefile("");
    zrsystem_deletefile(nullptr);
    struct stat st;
    EXPECT_NE(stat("gone.txt", &st), 0);
    EXPECT_EQ(stat("folder", &st), 0);
}

class ListFiles : public ZrTempDir {
protected:
    // The list as text, with its NULs shown as '|'.
    static std::string show(const char* out, size_t size)
    {
        std::string s(out, size);
        for (char& c : s)
            if (!c) c = '|';
        return s;
    }
    // The names of a list in out, up to its empty name.
    static std::vector<std::string> names(const char* out)
    {
        std::vector<std::string> v;
        // Steps over a name and its NUL. p then stands on the next name or on the NUL that ends
        // the list, so out must hold a closed list.
        for (const char* p = out; *p; p += strlen(p) + 1) v.push_back(p);
        return v;
    }
};

TEST_F(ListFiles, SortedCutAtTheFirstDot)
{
    zrtest_writefile("aircraft/b.dns", "");
    zrtest_writefile("aircraft/a.dns", "");
    zrtest_writefile("aircraft/c.d.DNS", "");   // matched without regard to case
    zrtest_writefile("aircraft/d.dns.bak", "");
    zrtest_writefile("aircraft/readme.txt", "");
    char out[16];
    memset(out, '#', sizeof out);
    EXPECT_EQ(zrsystem_listfiles("aircraft/*.dns", out, sizeof out, 0, 1), 1);
    // Three names with their NULs take 6 bytes and two more NULs close the list, 8 in all, so the
    // other 8 bytes stay '#'. "c.d.DNS" is cut at its first dot, not at its extension.
    EXPECT_EQ(show(out, sizeof out), "a|b|c|||########");

    memset(out, '#', sizeof out);
    EXPECT_EQ(zrsystem_listfiles("aircraft/?.dns", out, sizeof out, 0, 1), 1);
    EXPECT_EQ(show(out, sizeof out), "a|b|||##########");
}

TEST_F(ListFiles, KeepExtensionAndUnsorted)
{
    zrtest_writefile("scenery/b.x.zrs", "");
    zrtest_writefile("scenery/a.zrs", "");
    zrtest_writefile("scenery/C.zrs", "");
    ASSERT_EQ(mkdir("scenery/folder.zrs", 0755), 0);   // directories are listed too
    char out[64];
    EXPECT_EQ(zrsystem_listfiles("scenery/*.zrs", out, sizeof out, 1, 1), 1);
    EXPECT_EQ(names(out), (std::vector<std::string>{"C.zrs", "a.zrs", "b.x.zrs", "folder.zrs"}));

    EXPECT_EQ(zrsystem_listfiles("scenery/*.zrs", out, sizeof out, 0, 0), 1);
    std::vector<std::string> unsorted = names(out);
    // The order of an unsorted listing is not fixed, so the test sorts its own copy and checks
    // only which names came.
    std::sort(unsorted.begin(), unsorted.end());
    EXPECT_EQ(unsorted, (std::vector<std::string>{"C", "a", "b", "folder"}));

    // A pattern without a folder lists the working directory.
    zrtest_writefile("top.cfg", "");
    EXPECT_EQ(zrsystem_listfiles("*.cfg", out, sizeof out, 1, 1), 1);
    EXPECT_EQ(names(out), std::vector<std::string>{"top.cfg"});
}

// Cut at the first dot, such a name becomes empty, and an empty name marks the end of the list, so
// "glider" would be lost behind it. These names are left out when extensions are dropped and
// listed when they are kept.
TEST_F(ListFiles, NamesStartingWithADotDoNotEndTheList)
{
    zrtest_writefile("aircraft/._glider.dns", "");
    zrtest_writefile("aircraft/.hidden.dns", "");
    zrtest_writefile("aircraft/glider.dns", "");
    char out[64];
    EXPECT_EQ(zrsystem_listfiles("aircraft/*.dns", out, sizeof out, 0, 1), 1);
    EXPECT_EQ(names(out), std::vector<std::string>{"glider"});
    EXPECT_EQ(zrsystem_listfiles("aircraft/*.dns", out, sizeof out, 1, 1), 1);
    EXPECT_EQ(names(out), (std::vector<std::string>{"._glider.dns", ".hidden.dns", "glider.dns"}));

    // Only such names: nothing to list.
    zrtest_writefile("other/.x.dns", "");
    memset(out, '#', sizeof out);
    EXPECT_EQ(zrsystem_listfiles("other/*.dns", out, sizeof out, 0, 1), 0);
    EXPECT_EQ(out[0], '#');
}

TEST_F(ListFiles, NoMatchLeavesTheBufferAlone)
{
    zrtest_writefile("aircraft/a.txt", "");
    const char* patterns[] = {"aircraft/*.dns", "missing/*.dns", "aircraft/", "", nullptr};
    for (const char* pattern : patterns) {
        char out[8];
        memset(out, '#', sizeof out);
        EXPECT_EQ(zrsystem_listfiles(pattern, out, sizeof out, 0, 1), 0) << (pattern ? pattern : "null");
        EXPECT_EQ(show(out, sizeof out), "########");
    }
    EXPECT_EQ(zrsystem_listfiles("aircraft/*.txt", nullptr, 8, 0, 1), 0);
}

TEST_F(ListFiles, StopsAtTheCapacityWithTheListEnded)
{
    for (const char* name : {"n0.dns", "n1.dns", "n2.dns", "n3.dns", "n4.dns"})
        zrtest_writefile(std::string("aircraft/") + name, "");
    // A name goes in if its characters, its NUL and one closing NUL fit: "n0" needs 4 bytes, so
    // capacity 3 gives an empty list and 4 gives "n0||". A second closing NUL follows where there
    // is room, as with 5 and 6. Two names need 7. An empty list still returns 1 here, since names
    // did match.
    struct { int32_t capacity; const char* list; } cases[] = {
        {2, "||"}, {3, "||#"}, {4, "n0||"}, {5, "n0|||"}, {6, "n0|||#"}, {7, "n0|n1||"},
        {16, "n0|n1|n2|n3|n4||"},
    };
    for (const auto& c : cases) {
        // A heap buffer of exactly the capacity, so any write past it is caught.
        std::vector<char> out((size_t)c.capacity, '#');
        EXPECT_EQ(zrsystem_listfiles("aircraft/*.dns", out.data(), c.capacity, 0, 1), 1);
        EXPECT_EQ(show(out.data(), out.size()), c.list) << c.capacity;
    }
    char small[1] = {'#'};
    EXPECT_EQ(zrsystem_listfiles("aircraft/*.dns", small, 1, 0, 1), 0);
    EXPECT_EQ(small[0], '#');
}

TEST_F(ListFiles, StopsAtTheLimitsOfItsScratch)
{
    // 1000 names at most.
    for (int i = 0; i < 1100; i++) zrtest_writefile("many/f" + std::to_string(i) + ".dns", "");
    std::vector<char> out(100000);
    EXPECT_EQ(zrsystem_listfiles("many/*.dns", out.data(), (int32_t)out.size(), 0, 1), 1);
    EXPECT_EQ(names(out.data()).size(), 1000u);

    // 40000 bytes of names at most: 250 characters and a NUL each make 159 names.
    for (int i = 0; i < 200; i++) {
        std::string name = std::to_string(1000 + i);
        zrtest_writefile("long/" + name + std::string(250 - name.size(), 'x'), "");
    }
    EXPECT_EQ(zrsystem_listfiles("long/*", out.data(), (int32_t)out.size(), 1, 0), 1);
    std::vector<std::string> listed = names(out.data());
    // 159 names take 39909 bytes and a 160th would need 40160. The name that no longer fits is
    // left out whole, as the length check below shows.
    EXPECT_EQ(listed.size(), 40000u / 251);
    for (const auto& name : listed) EXPECT_EQ(name.size(), 250u);
}
