/*
 * Checks that each log message reaches two places: the global text in memory, where NULs stand for
 * line ends, and the file zr.log, which keeps its line feeds. The tests log through zrsystem_log,
 * then compare the stored bytes, the file and the lines that zrsystem_loglinefromend finds by
 * counting back from the end. The text in memory has a fixed size and starts over when a message
 * doesn't fit, while the file goes on growing. Both carry over between calls, so each test begins
 * with a reset.
 */
#include "engine/system/zrsystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/zrtest.h"

class Log : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        zrsystem_resetlog();
    }
    // The text as stored, with its NUL line ends shown as '|'.
    static std::string text()
    {
        // Built with the stored length, because the text has NULs inside and a plain C string copy
        // would stop at the first line.
        std::string s(zrlogtext, (size_t)zrsystem_logtextlength);
        for (char& c : s)
            if (!c) c = '|';
        return s;
    }
};

TEST_F(Log, MessagesGoToTextAndFileAsFormatted)
{
    zrsystem_log("zrsystem:  cpu=");
    zrsystem_log("%d Mhz\n", 3000);
    // A '%' produced by formatting is not formatted a second time on its way to the file.
    zrsystem_log("%s\n", "100%d %s");
    EXPECT_EQ(text(), "zrsystem:  cpu=3000 Mhz|100%d %s|");
    EXPECT_EQ(zrtest_readfile("zr.log"), "zrsystem:  cpu=3000 Mhz\n100%d %s\n");
    EXPECT_STREQ(zrsystem_loglinefromend(1), "100%d %s");
    EXPECT_STREQ(zrsystem_loglinefromend(2), "zrsystem:  cpu=3000 Mhz");
}

TEST_F(Log, ResetEmptiesTextAndFile)
{
    zrsystem_log("one\ntwo");
    zrsystem_resetlog();
    EXPECT_EQ(zrsystem_logtextlength, 0);
    // Goes one byte past the text size: that extra byte has to stay 0, so that a completely full
    // text still ends as a C string.
    for (int i = 0; i < zrsystem_logtextsize + 1; i++) ASSERT_EQ(zrlogtext[i], 0) << i;
    EXPECT_EQ(zrtest_readfile("zr.log"), "");
    zrsystem_log("three\n");
    EXPECT_EQ(zrtest_readfile("zr.log"), "three\n");
}

TEST_F(Log, LongMessageIsCutAt8447Characters)
{
    std::string longtext(9000, 'x');
    zrsystem_log("%s\n", longtext.c_str());
    // The cut takes the line feed along with the surplus x's, so this message leaves its line
    // unfinished.
    EXPECT_EQ(zrsystem_logtextlength, zrsystem_loglinesize - 1);
    EXPECT_EQ(zrtest_readfile("zr.log"), std::string(zrsystem_loglinesize - 1, 'x'));
}

TEST_F(Log, ExactFillKeepsTheTextOneMoreByteRestartsIt)
{
    // 8000 + 8000 + 4000 bytes fill the text exactly, with no NUL at its end.
    zrsystem_log("%s", std::string(8000, 'a').c_str());
    zrsystem_log("%s", std::string(8000, 'b').c_str());
    zrsystem_log("%s", std::string(4000, 'c').c_str());
    ASSERT_EQ(zrsystem_logtextlength, zrsystem_logtextsize);
    EXPECT_EQ(zrlogtext[0], 'a');
    EXPECT_EQ(zrlogtext[zrsystem_logtextsize - 1], 'c');
    // Line 0 is the whole text, and it still ends inside the buffer.
    const char* line = zrsystem_loglinefromend(0);
    EXPECT_EQ(line, zrlogtext);
    EXPECT_EQ(strlen(line), (size_t)zrsystem_logtextsize);

    zrsystem_log("d\n");
    EXPECT_EQ(text(), "Overflow|d|");
    // "Overflow", "d" and their two NULs take 11 bytes, so index 11 is the first one behind the
    // new text. It held an 'a' before the restart.
    EXPECT_EQ(zrlogtext[11], 0);
    EXPECT_STREQ(zrsystem_loglinefromend(2), "Overflow");
    // The file keeps everything.
    EXPECT_EQ(zrtest_readfile("zr.log").size(), 20002u);
}

TEST_F(Log, OneByteOverTheFreeRoomRestarts)
{
    zrsystem_log("%s", std::string(8000, 'a').c_str());
    zrsystem_log("%s", std::string(8000, 'b').c_str());
    zrsystem_log("%s\n", std::string(4000, 'c').c_str());
    // 16000 bytes plus 4001 is one more than the text holds. The message is not split: it goes
    // whole behind "Overflow" and its NUL, which take 9 bytes.
    EXPECT_EQ(zrsystem_logtextlength, 9 + 4001);
    EXPECT_STREQ(zrsystem_loglinefromend(2), "Overflow");
    EXPECT_EQ(std::string(zrsystem_loglinefromend(1)), std::string(4000, 'c'));
}

TEST_F(Log, LineFromEnd)
{
    // Empty text: its start, whatever is asked.
    EXPECT_EQ(zrsystem_loglinefromend(0), zrlogtext);
    EXPECT_EQ(zrsystem_loglinefromend(5), zrlogtext);

    zrsystem_log("a\nbb\n");
    struct { int32_t n; const char* line; } cases[] = {
        {-1, ""}, {0, ""}, {1, "bb"}, {2, "a"}, {3, "a"}, {99, "a"},
    };
    for (const auto& c : cases) EXPECT_STREQ(zrsystem_loglinefromend(c.n), c.line) << c.n;
    EXPECT_EQ(zrsystem_loglinefromend(2), zrlogtext);

    // An unfinished last line is line 0, and the next message continues it.
    zrsystem_log("cc");
    EXPECT_STREQ(zrsystem_loglinefromend(0), "cc");
    EXPECT_STREQ(zrsystem_loglinefromend(1), "bb");
    zrsystem_log("c\n");
    EXPECT_STREQ(zrsystem_loglinefromend(1), "ccc");
}

TEST_F(Log, UnwritableFileStillUpdatesTheText)
{
    ASSERT_EQ(unlink("zr.log"), 0);
    // A directory in the log's place makes opening the file for writing fail.
    ASSERT_EQ(mkdir("zr.log", 0755), 0);
    zrsystem_resetlog();
    zrsystem_log("still %s\n", "here");
    EXPECT_STREQ(zrsystem_loglinefromend(1), "still here");
    struct stat st;
    ASSERT_EQ(stat("zr.log", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(Log, MessagesOfSeveralThreadsStayWhole)
{
    const int threads = 4, messages = 200;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        pool.emplace_back([t] {
            for (int i = 0; i < messages; i++) zrsystem_log("thread %d message %03d\n", t, i);
        });
    }
    for (auto& th : pool) th.join();

    std::string file = zrtest_readfile("zr.log");
    size_t lines = 0, pos = 0;
    std::vector<int> next(threads, 0);
    while (pos < file.size()) {
        size_t end = file.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        int t = -1, i = -1;
        ASSERT_EQ(sscanf(file.substr(pos, end - pos).c_str(), "thread %d message %d", &t, &i), 2);
        ASSERT_TRUE(t >= 0 && t < threads);
        EXPECT_EQ(i, next[t]++);   // each thread's messages arrive in its order
        lines++;
        pos = end + 1;
    }
    EXPECT_EQ(lines, (size_t)(threads * messages));
    // Each message takes 21 bytes, so all 800 make 16800 and the text never restarts. That is why
    // its length can be compared with the file's.
    EXPECT_EQ(zrsystem_logtextlength, (int32_t)file.size());
}
