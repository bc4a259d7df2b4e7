/*
 * Drives the text interface of node properties: values are set from text through tset, read back
 * through tget and compared with the text or the field itself. The fixture builds a small tree
 * around one tobject, so that values naming other nodes have something to resolve to. Handler
 * properties additionally depend on functions and events registered by name before the value is
 * set. Besides plain round trips, the tests cover refused values, cut texts and buffer limits,
 * moving a node through Parent, and the zero-separated lists of property names.
 */
#include "nodetest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// fly and land return different non-zero numbers, so a call shows which one ran; zrnode_nofunction
// returns 0.
int32_t fly(void*) { return 1; }
int32_t land(void*) { return 2; }
std::string pressed;
void press(const char* argument) { pressed = argument; }
void release(const char*) {}

class Properties : public ::testing::Test {
protected:
    void SetUp() override
    {
        tinit();
        target = tmake("twidget", "Target", zrnode_root);
        // tmake links through zrnode_append, which does not apply the widget rule. That is how a
        // tobject can start below a twidget, a place that setting Parent refuses.
        object = tmake("tobject", "object", target);
        // Placed beside Target, not below it, so linking to it shows that a name is found outside
        // the subtree of zrnode_loadparent.
        tmake("zrnode", "elsewhere", zrnode_root);
        zrnode_loadparent = target;
    }
    void TearDown() override { EXPECT_TRUE(zrnode_checktree(zrnode_root)); }
    zrnode* target;
    zrnode* object;
};

struct RoundTrip {
    const char* property;
    const char* set;
    const char* get;   // "(null)": the set is refused and the value stays as before
};

TEST_F(Properties, EveryKindRoundTripsThroughItsText)
{
    // Registration has to come first: without it "Press" would be refused and "Fly" would be
    // stored as zrnode_nofunction.
    zrnode_registerfunction("Fly", fly);
    zrnode_registerevent("Press", press);
    // The rows run in order on one object. Numbers stop at the first character that does not fit
    // and are clamped to the 32-bit range; Text keeps 15 characters plus the zero. The Name row
    // stands last because the row linking to "object" needs the old name.
    const RoundTrip cases[] = {
        {"Number", "12abc", "12"},
        {"Number", "  -7", "-7"},
        {"Number", "abc", "0"},
        {"Number", "99999999999", "2147483647"},
        {"Number", "-99999999999", "-2147483648"},
        {"Ratio", "0.1", "0.1"},
        {"Ratio", "-2.5e3", "-2500"},
        {"Ratio", "x", "0"},
        {"Ratio", "1e40", "inf"},
        {"Text", "hello world", "hello world"},
        {"Text", "0123456789abcdefXYZ", "0123456789abcde"},   // cut to the field
        {"Text", "", ""},
        {"Link", "elsewhere", "elsewhere"},
        {"Link", "object", "object"},
        {"Link", "<null>", "<null>"},
        {"Link", "Target", "Target"},
        {"Link", "0", "<null>"},
        {"Function", "Fly", "Fly"},
        {"Function", "Unregistered", "<return>"},
        {"Function", "<return>", "<return>"},
        {"OnPress", "Press", "Press"},
        {"Color", "(1, 0.5, 0, 1)", "( 1, 0.5, 0, 1 )"},
        {"Color", "( 0.25,0,0,0.75 )", "( 0.25, 0, 0, 0.75 )"},
        {"Texture", "texture/logo.bmp", "texture/logo.bmp"},
        {"Texture", "texture/logo.bmp <flat>", "texture/logo.bmp"},
        {"Name", "renamed", "renamed"},
    };
    for (const RoundTrip& c : cases) {
        ASSERT_TRUE(tset(object, c.property, c.set)) << c.property << " = " << c.set;
        EXPECT_EQ(tget(object, c.property), c.get) << c.property << " = " << c.set;
        // The text read back sets the same value again.
        std::string again = tget(object, c.property);
        // Setting the text just read must be a fixed point. For example, "12abc" reads as "12",
        // and "12" has to read as "12" again.
        ASSERT_TRUE(tset(object, c.property, again.c_str()));
        EXPECT_EQ(tget(object, c.property), c.get);
    }
}

TEST_F(Properties, RefusedValuesChangeNothing)
{
    auto* o = static_cast<tobject*>(object);
    // While no event is registered, events are neither read nor written.
    EXPECT_FALSE(tset(o, "OnPress", "Press"));
    EXPECT_EQ(tget(o, "OnPress"), "(null)");
    zrnode_registerevent("Press", press);
    EXPECT_EQ(tget(o, "OnPress"), "(null)");       // never set: the text is left alone
    char text[32] = "as it was";
    EXPECT_EQ(o->property("OnPress", text, sizeof text, 0), nullptr);
    EXPECT_STREQ(text, "as it was");
    ASSERT_TRUE(tset(o, "OnPress", "Press"));
    EXPECT_FALSE(tset(o, "OnPress", "Unknown"));
    // The refused name left the earlier handler in place instead of clearing it.
    EXPECT_EQ(o->OnPress, press);

    ASSERT_TRUE(tset(o, "Link", "elsewhere"));
    EXPECT_FALSE(tset(o, "Link", "nobody"));        // no node of that name anywhere
    EXPECT_EQ(tget(o, "Link"), "elsewhere");

    EXPECT_EQ(o->property("Nope", text, sizeof text, 1), nullptr);
    EXPECT_EQ(o->property("Nope", text, sizeof text, 0), nullptr);
    EXPECT_EQ(o->property("name", text, sizeof text, 0), nullptr);   // names are exact
    EXPECT_STREQ(text, "as it was");

    // Colours keep the components after the first mismatch.
    o->Color = {9, 9, 9, 9};
    // After "(1" a comma is due but a space follows, so one component changes and three stay 9.
    // The set still reports success, even for the next text, which lacks its bracket and changes
    // nothing.
    ASSERT_TRUE(tset(o, "Color", "(1 ,0,0,1)"));
    EXPECT_EQ(tget(o, "Color"), "( 1, 9, 9, 9 )");
    ASSERT_TRUE(tset(o, "Color", "1,0,0,1"));
    EXPECT_EQ(tget(o, "Color"), "( 1, 9, 9, 9 )");
    ASSERT_TRUE(tset(o, "Color", "(0.5, 0.5)"));
    EXPECT_EQ(tget(o, "Color"), "( 0.5, 0.5, 9, 9 )");
}

TEST_F(Properties, TextsNeverPassTheirFieldOrTheCallersBuffer)
{
    auto* o = static_cast<tobject*>(object);
    // 300 characters are cut to 255, which leaves room for the closing zero in Name.
    std::string longname(300, 'n');
    ASSERT_TRUE(tset(o, "Name", longname.c_str()));
    EXPECT_EQ(std::string(o->Name), longname.substr(0, 255));

    std::string longpath(400, 'p');
    ASSERT_TRUE(tset(o, "Texture", (longpath + " <flat>").c_str()));
    EXPECT_EQ(std::string(o->Texture.path), longpath.substr(0, 255));
    EXPECT_EQ(o->Texture.flat, 1);   // the cut word's rest is not taken for the second word
    ASSERT_TRUE(tset(o, "Texture", "a.bmp"));
    // A path without the second word resets flat to 0; the 1 from the previous set does not
    // linger.
    EXPECT_EQ(o->Texture.flat, 0);

    char small[6];
    // Filled with a non-zero byte so that a missing terminator would show. Six bytes leave room
    // for five characters of the long name, and the colour text is cut to the same length.
    memset(small, 'x', sizeof small);
    ASSERT_TRUE(o->property("Name", small, sizeof small, 0));
    EXPECT_STREQ(small, "nnnnn");
    ASSERT_TRUE(o->property("Color", small, sizeof small, 0));
    EXPECT_EQ(strlen(small), 5u);

    // A field filled to its last byte by code is read without passing it.
    memset(o->Text, 'z', sizeof o->Text);
    EXPECT_EQ(tget(o, "Text"), std::string(16, 'z'));
}

TEST_F(Properties, HandlersAreFoundByNameNewestFirst)
{
    auto* o = static_cast<tobject*>(object);
    EXPECT_EQ(o->Function, zrnode_nofunction);
    EXPECT_EQ(tget(o, "Function"), "<return>");
    EXPECT_EQ(zrnode_findfunction("<return>"), zrnode_nofunction);

    // Two functions share "Go", and land also has a second name. Looking up by name gives land,
    // the newer "Go"; looking up by function gives "Alias", the newer name of land.
    zrnode_registerfunction("Go", fly);
    zrnode_registerfunction("Go", land);
    zrnode_registerfunction("Alias", land);
    ASSERT_TRUE(tset(o, "Function", "Go"));
    EXPECT_EQ(o->Function, land);
    EXPECT_EQ(tget(o, "Function"), "Alias");   // the newest name of that function
    EXPECT_EQ(o->Function(nullptr), 2);
    // An unknown function name is accepted and stored as zrnode_nofunction, so the field stays
    // callable. An unknown event name is refused instead.
    ASSERT_TRUE(tset(o, "Function", "Missing"));
    EXPECT_EQ(o->Function, zrnode_nofunction);
    EXPECT_EQ(o->Function(nullptr), 0);

    zrnode_registerevent("Click", release);
    zrnode_registerevent("Click", press);
    ASSERT_TRUE(tset(o, "OnPress", "Click"));
    o->OnPress("parameter");
    EXPECT_EQ(pressed, "parameter");
    EXPECT_EQ(zrnode_findevent("Click"), press);
    EXPECT_EQ(zrnode_findevent("Missing"), nullptr);
}

TEST_F(Properties, ParentReLinksANodeOfTheTreeAtOnce)
{
    zrnode* other = tmake("tobject", "other", zrnode_root);
    zrnode* child = tmake("tobject", "child", object);
    // The node takes its own child along and is placed last under the new parent.
    ASSERT_TRUE(tset(object, "Parent", "other"));
    EXPECT_EQ(tdump(zrnode_root), "zrRoot[zrMessages Target elsewhere other[object[child]]]");
    EXPECT_EQ(tget(object, "Parent"), "other");

    // Refused: its own child, itself, out of the tree, a name that exists nowhere, and a
    // place under a widget for a node that is none.
    for (const char* value : {"child", "object", "<null>", "0", "nobody", "Target"})
        EXPECT_FALSE(tset(object, "Parent", value)) << value;
    // The root cannot move at all; here the proposed parent also lies below it.
    EXPECT_FALSE(tset(zrnode_root, "Parent", "child"));
    EXPECT_EQ(tdump(zrnode_root), "zrRoot[zrMessages Target elsewhere other[object[child]]]");

    // The parent it has already: nothing moves.
    zrnode* second = tmake("tobject", "second", other);
    // object is first of two children and stays first, although unlinking and appending it again
    // would have put it behind second.
    ASSERT_TRUE(tset(object, "Parent", "other"));
    EXPECT_EQ(other->first, object);
    EXPECT_EQ(other->last, second);
    (void)child;
}

TEST_F(Properties, NameListsGrowAndStayEnded)
{
    char list[64];
    memset(list, 'x', sizeof list);
    zrnode_propertynames(list, sizeof list);
    // "Name" and "Parent" take 5 + 7 = 12 bytes with their zeros, and the empty name ending the
    // list makes 13. Adding "X" and "Y" costs 2 bytes each, giving 17.
    EXPECT_EQ(std::string(list, 13), std::string("Name\0Parent\0\0", 13));
    zrnode_appendnames(list, sizeof list, "X\0Y\0");
    EXPECT_EQ(std::string(list, 17), std::string("Name\0Parent\0X\0Y\0\0", 17));

    // Names that do not fit are left out whole.
    char small[16];
    zrnode_propertynames(small, sizeof small);
    // 12 bytes are in use; "Ab" with its zero brings that to 15 and the closing zero fills byte
    // 16, so nothing is left for the longer name.
    zrnode_appendnames(small, sizeof small, "Ab\0Longername\0");
    EXPECT_EQ(std::string(small, 16), std::string("Name\0Parent\0Ab\0\0", 16));

    char every[256];
    object->propertynames(every, sizeof every);
    std::string names;
    // Steps over each name and its zero until it meets the empty name that ends the list.
    for (const char* n = every; *n; n += strlen(n) + 1)
        names += std::string(n) + " ";
    EXPECT_EQ(names, "Name Parent Number Ratio Text Link Function OnPress Color Texture ");
}

} // namespace
