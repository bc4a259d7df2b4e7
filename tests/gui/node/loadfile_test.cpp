/*
 * Tests how text files of class lines and property lines are turned into a tree of nodes. A case
 * writes its files, loads them one after another below the target, then compares the printed tree,
 * some property values and the log text added since a mark. The tree, the node pool and the log
 * are shared by all cases of one test. For that reason expectconsistent not only checks but also
 * empties the tree, and it has to come last in a case, after every look at the loaded objects.
 */
#include "nodetest.h"
#include "support/zrtest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

class LoadFile : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        tinit();
        // The target is a widget and Outside is a plain object, so the cases can try the rule on
        // widgets from both sides. Far lies below Outside and must not be found from the target.
        target = tmake("twidget", "Target", zrnode_root);
        outside = tmake("tobject", "Outside", zrnode_root);
        tmake("twidget", "Far", outside);
        // Taken once the fixed objects exist, so every case has to come back to exactly this
        // number.
        baseline = zrnodepool_inuse();
    }

    // Loads the texts in order as files 0.zrd, 1.zrd... into the target.
    zrnode* load(const std::vector<std::string>& files)
    {
        // Only the result of the last file is returned; objects of the earlier files stay in the
        // tree, so later files can refer to them. The names 0.zrd, 1.zrd are written anew for each
        // case.
        zrnode* result = nullptr;
        for (size_t i = 0; i < files.size(); i++) {
            std::string path = std::to_string(i) + ".zrd";
            zrtest_writefile(path, files[i]);
            result = zrnode_loadfile(path.c_str(), target);
        }
        return result;
    }

    // After every load: links agree, no cycle, the loader's list and buffers are gone and the
    // pool holds exactly the objects of the tree.
    // The target's subtree, and the outside one when a file changed it.
    std::string dump()
    {
        // Outside is added only when it differs from its starting form, so most rows need to name
        // the target alone: "Target[A]", but "Target Outside[Far W]" after a move.
        std::string s = tdump(target);
        if (tdump(outside) != "Outside[Far]")
            s += " " + tdump(outside);
        return s;
    }

    // Deletes what the case loaded, so pointers to loaded objects are dead after this call. A node
    // left behind by the loader shows up as a pool count above the baseline.
    void expectconsistent()
    {
        EXPECT_TRUE(zrnode_checktree(zrnode_root));
        EXPECT_TRUE(zrnodepool_check());
        EXPECT_EQ(zrnode_loadlist, nullptr);
        EXPECT_EQ(zrnode_find(zrnode_root, "zrList"), nullptr);
        zrnode_deletechildren(target);
        // New children are attached at the end, so deleting the last one until a single one is
        // left keeps Far. Far's own children go after that.
        while (outside->first != outside->last)
            zrnode_delete(outside->last);
        zrnode_deletechildren(outside->first);
        EXPECT_EQ(zrnodepool_inuse(), baseline);
    }

    zrnode* target;
    zrnode* outside;
    int32_t baseline;
};

struct Expect {
    const char* object;
    const char* property;
    const char* value;
};

// One row of the two tables below. The files are loaded in order into the same tree.
struct LoadCase {
    const char* what;
    std::vector<std::string> files;
    const char* tree;              // dump() after the load
    std::vector<Expect> values;    // read from the first object of that name below the target
    const char* logged;            // a text the log must hold, or ""
};

// Some rows, traced. In the row with W, B and C, C's Parent line comes first, yet W holds B before
// C: children follow the order of the class lines. Parent needs an object that already exists,
// while Link may name one defined later in the file. The unclosed quote takes in everything up to
// the end of the file, and the value is cut to 15 characters: "abc", the line break and the 11
// characters of "A.Number = ". The Number line was part of that text, so Number is still 0.
const LoadCase loadcases[] = {
    {"class and property lines",
     {"twidget A\ntwidget B\nA.Text = hello\nB.Number = 3\n"},
     "Target[A B]", {{"A", "Text", "hello"}, {"B", "Number", "3"}}, ""},
    {"CR LF, CR and LF line ends read alike",
     {"twidget A\r\ntwidget B\r\nA.Text = hello\rB.Number = 3"},
     "Target[A B]", {{"A", "Text", "hello"}, {"B", "Number", "3"}}, ""},
    {"blank lines, leading blanks and tabs, and a comment of its own behind the value",
     {"\n   \n\t twidget\tA  // a window\n\n  A.Number\t=\t7 // seven\n"},
     "Target[A]", {{"A", "Number", "7"}}, ""},
    {"underscores become blanks in names but not in values",
     {"twidget My_Window\nMy_Window.Text = a_b\n"},
     "Target[My Window]", {{"My Window", "Text", "a_b"}}, ""},
    {"a quoted value keeps its blanks and line break, and the next line still counts",
     {"twidget A\nA.Text = \"two words\nend\"\nA.Number = 4\n"},
     "Target[A]", {{"A", "Text", "two words\nend"}, {"A", "Number", "4"}}, ""},
    {"quotes: an empty token, and what follows the closing quote is dropped",
     {"twidget A\ntwidget B\nA.Text = \"\"\nB.Text = \"ab\"cd\n"},
     "Target[A B]", {{"A", "Text", ""}, {"B", "Text", "ab"}}, ""},
    {"a parenthesised colour with blanks is one token, and what follows joins it",
     {"twidget A\nA.Color = ( 1, 0.5, 0, 1 ) ignored\ntwidget B\nB.Text = (1, 2)x\n"},
     "Target[A B]", {{"A", "Color", "( 1, 0.5, 0, 1 )"}, {"B", "Text", "(1, 2)x"}}, ""},
    {"a comment line with a dot and three tokens does nothing",
     {"twidget A\n// A.Text = x\n//A.Number = 1\n"},
     "Target[A]", {{"A", "Text", ""}, {"A", "Number", "0"}}, ""},
    {"two objects of one name: property lines reach the first",
     {"twidget A\ntwidget A\nA.Number = 5\n"},
     "Target[A A]", {{"A", "Number", "5"}}, ""},
    {"Parent to an earlier object of the file attaches in file order",
     {"twidget W\ntwidget B\ntwidget C\nC.Parent = W\nB.Parent = W\n"},
     "Target[W[B C]]", {}, ""},
    {"Parent to an object of an earlier file",
     {"twidget W\n", "twidget B\nB.Parent = W\n"},
     "Target[W[B]]", {}, ""},
    {"Parent to an object defined later in the file is refused",
     {"twidget B\nB.Parent = W\ntwidget W\n"},
     "Target[B W]", {}, "0.zrd line 2: B.Parent refused \"W\""},
    {"a node reference to an earlier object, and to a later one with an older namesake",
     {"twidget Later\n",
      "twidget A\ntwidget B\nA.Link = B\nB.Link = Later\ntwidget Later\n"},
     "Target[Later A B Later]", {{"A", "Link", "B"}, {"B", "Link", "Later"}}, ""},
    {"a later file changes an object of an earlier one",
     {"twidget A\nA.Text = first\n", "A.Text = second\n"},
     "Target[A]", {{"A", "Text", "second"}}, ""},
    {"an object outside the target is not reached",
     {"Far.Text = changed\n"},
     "Target", {}, "no object \"Far\""},
    {"an unclosed quote swallows the rest of the file",
     {"twidget A\nA.Text = \"abc\nA.Number = 9\n"},
     "Target[A]", {{"A", "Text", "abc\nA.Number = "}, {"A", "Number", "0"}},
     "text cut to 15 characters"},
    {"a first token without a dot names no property",
     {"twidget A\nA Text = x\n"},
     "Target[A]", {{"A", "Text", ""}}, "\"A\" is no class and names no property"},
};

TEST_F(LoadFile, BuildsTheTreeEachFileDescribes)
{
    for (const LoadCase& c : loadcases) {
        SCOPED_TRACE(c.what);
        // The log goes on growing over the cases; the mark limits the search to the text of this
        // one.
        int32_t mark = zrsystem_logtextlength;
        zrnode* first = load(c.files);
        // The load returns the target's first child, also when the file only changed existing
        // objects. For the row with Far both sides are null.
        EXPECT_EQ(first, target->first);
        EXPECT_EQ(dump(), c.tree);
        for (const Expect& e : c.values) {
            zrnode* object = zrnode_find(target, e.object);
            ASSERT_NE(object, nullptr) << e.object;
            EXPECT_EQ(tget(object, e.property), e.value) << e.object << "." << e.property;
        }
        if (*c.logged) {
            EXPECT_NE(tlogsince(mark).find(c.logged), std::string::npos) << tlogsince(mark);
        } else {
            // A row without a log text demands that nothing at all was logged.
            EXPECT_EQ(tlogsince(mark), "");
        }
        // After a load that returned an object, zrnode_loadparent is still the target. Without
        // one, the value is compared with itself.
        EXPECT_EQ(zrnode_loadparent, first ? target : zrnode_loadparent);
        expectconsistent();
    }
}

// A refused line leaves things as they were and the following lines still count. In the cycle, A
// goes under B, then B under A is refused, which leaves B[A]. In the row with tobject N, N is
// never created, so A.Link finds nothing and stays null, and zrnode Plain is refused for the same
// reason as N.
const LoadCase badcases[] = {
    {"an unknown class is read as a property line",
     {"twidget A\nzrfoo B\nzrfoo.X = 1\n"},
     "Target[A]", {}, "line 2: \"zrfoo\" is no class and the line has no value"},
    {"an unknown property",
     {"twidget A\nA.Nope = 1\n"},
     "Target[A]", {}, "line 2: A.Nope refused \"1\""},
    {"a reference to a name that exists nowhere",
     {"twidget A\nA.Link = Nobody\n"},
     "Target[A]", {{"A", "Link", "<null>"}}, "A.Link refused \"Nobody\""},
    {"a Parent cycle between two new objects",
     {"twidget A\ntwidget B\nA.Parent = B\nB.Parent = A\n"},
     "Target[B[A]]", {}, "B cannot move under A"},
    {"a Parent that names the object itself, or no object",
     {"twidget A\ntwidget B\nA.Parent = A\nB.Parent = <null>\n"},
     "Target[A B]", {}, "A cannot move under A"},
    {"a Parent that would move an object of the tree under its own child",
     {"twidget Old\ntwidget Kid\nKid.Parent = Old\n", "Old.Parent = Kid\n"},
     "Target[Old[Kid]]", {}, "1.zrd line 1: Old.Parent refused \"Kid\""},
    {"an object of the tree moved under a new one goes along with it",
     {"twidget Old\n", "twidget New\nOld.Parent = New\n"},
     "Target[New[Old]]", {}, ""},
    {"the target under one of its new objects",
     {"twidget A\nTarget.Parent = A\n"},
     "Target[A]", {}, "Target cannot move under A"},
    {"an object that is no widget is not created below a widget",
     {"tobject N\ntwidget A\nN.Parent = A\nA.Link = N\nzrnode Plain\n"},
     "Target[A]", {{"A", "Link", "<null>"}},
     "line 1: tobject N refused below Target: it is no widget"},
    {"a widget may go under an object that is none",
     {"twidget W\nW.Parent = Outside\n"},
     "Target Outside[Far W]", {}, ""},
    {"a class line of the class records themselves",
     {"zrtype x\n"},
     "Target", {}, "line 1: class zrtype cannot be created"},
    {"the loader's own list can be neither changed nor referred to",
     {"twidget A\nzrList.Parent = Outside\nA.Link = zrList\n"},
     "Target[A]", {{"A", "Link", "<null>"}}, "no object \"zrList\""},
    {"a class line without a name and a property line without a value at the end",
     {"twidget A\nA.Text =\ntwidget"},
     "Target[A]", {{"A", "Text", ""}}, "line 3: twidget without a name"},
    {"a property line whose value is on the next line is not joined to it",
     {"twidget A\nA.Text\n= x\n"},
     "Target[A]", {{"A", "Text", ""}}, "line 2:"},
};

TEST_F(LoadFile, RefusesBadLinesAndKeepsTheTreeWhole)
{
    for (const LoadCase& c : badcases) {
        SCOPED_TRACE(c.what);
        int32_t mark = zrsystem_logtextlength;
        load(c.files);
        EXPECT_EQ(dump(), c.tree);
        for (const Expect& e : c.values) {
            zrnode* object = zrnode_find(target, e.object);
            ASSERT_NE(object, nullptr) << e.object;
            EXPECT_EQ(tget(object, e.property), e.value);
        }
        // An empty text is found at position 0, so the two rows that are allowed moves ask nothing
        // of the log here.
        EXPECT_NE(tlogsince(mark).find(c.logged), std::string::npos) << tlogsince(mark);
        expectconsistent();
    }
}

TEST_F(LoadFile, MissingEmptyAndOversizedFilesCreateNothing)
{
    int32_t mark = zrsystem_logtextlength;
    EXPECT_EQ(zrnode_loadfile("missing.zrd", target), nullptr);
    zrtest_writefile("empty.zrd", "");
    EXPECT_EQ(zrnode_loadfile("empty.zrd", target), nullptr);
    // The length of 11 is given because the string would otherwise end at its leading NUL. The
    // text counts only up to the first NUL, so this file is as good as empty.
    zrtest_writefile("nul.zrd", std::string("\0twidget A\n", 11));
    EXPECT_EQ(zrnode_loadfile("nul.zrd", target), nullptr);
    // A directory can be named but not read as a file.
    EXPECT_EQ(zrnode_loadfile(".", target), nullptr);
    EXPECT_EQ(zrnode_loadfile("missing.zrd", nullptr), nullptr);
    // A file that is not there is no error worth a line: the result is null and the log stays
    // silent.
    EXPECT_EQ(tlogsince(mark).find("missing"), std::string::npos);

    zrtest_writefile("huge.zrd", "twidget A\n" + std::string(1100000, ' '));
    EXPECT_EQ(zrnode_loadfile("huge.zrd", target), nullptr);
    // 10 characters for the class line and 1100000 blanks.
    EXPECT_NE(tlogsince(mark).find("huge.zrd: 1100010 bytes do not fit"), std::string::npos);
    // Not even the valid first line has taken effect, so the size is decided before any line is
    // read.
    EXPECT_EQ(tdump(target), "Target");
    expectconsistent();
}

TEST_F(LoadFile, StopsCleanlyWhenTheFileFillsThePool)
{
    // Keep is created and given its text before the pool runs out; the line with "late" comes
    // after that point.
    std::string text = "twidget Keep\nKeep.Text = early\n";
    for (int i = 0; i < 4000; i++)
        text += "twidget W" + std::to_string(i) + "\nW" + std::to_string(i) + ".Parent = Keep\n";
    text += "Keep.Text = late\n";
    zrtest_writefile("full.zrd", text);
    int32_t mark = zrsystem_logtextlength;
    // What was created before the pool was full stays in the tree and is returned as usual.
    EXPECT_EQ(zrnode_loadfile("full.zrd", target), target->first);
    EXPECT_NE(tlogsince(mark).find("node pool full, the rest of the file is ignored"),
              std::string::npos);
    zrnode* keep = zrnode_find(target, "Keep");
    ASSERT_NE(keep, nullptr);
    // "late" would mean that property lines were still carried out after the load had given up.
    EXPECT_EQ(tget(keep, "Text"), "early");
    int children = 0;
    for (zrnode* c = keep->first; c; c = c->next)
        children++;
    // A loose lower bound that does not depend on the exact size of the pool.
    EXPECT_GT(children, 1000);
    EXPECT_EQ(zrnode_find(target, "W3999"), nullptr);
    // Nothing is left over from the load: a smaller file loads once room is made.
    expectconsistent();
    zrtest_writefile("small.zrd", "twidget After\n");
    EXPECT_NE(zrnode_loadfile("small.zrd", target), nullptr);
    EXPECT_EQ(tdump(target), "Target[After]");
    expectconsistent();
}

TEST_F(LoadFile, SurvivesBinaryFilesAndOverlongLinesAndValues)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string binary(65536, 0);
    for (char& ch : binary)
        ch = char(random() % 255 + 1);   // no NUL, so the whole file is read
    // 32768 times two characters make 65536 bytes, with a token in every second one.
    std::string tokens;
    for (int i = 0; i < 32768; i++)
        tokens += "a\n";                 // the most tokens a file can hold
    std::string longtoken(100000, 'x');
    // The second file has a NUL after 1000 bytes, which ends the text there. The others put the
    // long token where a value, an object name, a quoted text or a parenthesised value is
    // expected, the last two without their closing character.
    const std::vector<std::string> files = {
        binary,
        binary.substr(0, 1000) + std::string(1, '\0') + binary,
        tokens,
        "twidget A\nA.Text = " + longtoken + "\n" + longtoken + ".Text = y\n",
        "twidget " + longtoken + "\n" + "A.Texture = \"" + longtoken + " <flat>\"\n",
        "twidget A\nA.Text = \"" + longtoken + "\n",
        "(" + longtoken,
    };
    // A file of garbage logs a few refused lines and counts the rest.
    int32_t mark = zrsystem_logtextlength;
    load({binary});
    std::string log = tlogsince(mark);
    EXPECT_NE(log.find("more lines refused"), std::string::npos);
    // Without a limit on logged refusals, 64 KB of random bytes would fill the log with lines.
    EXPECT_LT(log.size(), 8000u);
    expectconsistent();

    for (const std::string& f : files) {
        load({f});
        EXPECT_TRUE(zrnode_checktree(zrnode_root));
        if (zrnode* a = zrnode_find(target, "A")) {
            // In the files that create A, its Text is the long token, cut to the 15 characters
            // that fit.
            EXPECT_EQ(tget(a, "Text").size(), 15u) << tget(a, "Text");
        }
        // Names are cut to 255 characters, so the object made with the long token is found under
        // its shortened name. The other files create no such object.
        zrnode* named = zrnode_find(target, std::string(255, 'x').c_str());
        if (named) {
            EXPECT_EQ(std::string(named->Name).size(), 255u);
        }
        // Empties the target, so an A found in the next round comes from that round's file.
        expectconsistent();
    }
}

} // namespace
