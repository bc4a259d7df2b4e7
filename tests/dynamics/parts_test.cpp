/*
 * Tests looking up model classes and fields by text, creating objects by class name, reading
 * control channels by number and matching part links. FieldInfo takes its query in a text buffer
 * and may answer in that same buffer, so the tests fill it anew before every call. Objects come
 * from one shared pool: a test that creates some starts with InitModelPool and gives each back
 * through ModelPoolFree. PartClasses drives both the layout and the creation checks, so a class
 * added there gets both.
 */
#include "modeltest.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

const char* const PartClasses[] = {"object", "wing", "wheel", "graphic", "tip", "engine",
                                   "propeller", "dummy", "flap", "puregraphic", "fuselage",
                                   "rotor", "gyro", "brake", "vario", "harrier"};
// These are checked as raw bytes rather than through object, and dynamicsystem has a size but no
// numbered fields.
const char* const RecordClasses[] = {"simulation", "sound", "wind", "interaction", "dynamicsystem"};

struct FieldCase {
    const char* classname;
    const char* field;
    int32_t answer;
    const char* name;   // canonical name after a field answer
    const char* type;
};

// The answer decides which outputs change: a field answer writes the canonical name and the type,
// a class answer empties the name and gives the size, and a failed lookup leaves name, type and
// location as they were.
TEST(FieldInfo, AnswersByNameNumberOrClass)
{
    // A number must be plain decimal, so "14" finds Ca0 while "014", "+14" and "14 " find nothing.
    // Names are case sensitive, and a class name used as the field must be the queried class
    // itself. For wing, 52 is the last number and 53 is already outside. A harrier shares only
    // Name with the usual numbering: its 1 is ForceMax, and it has no X or Type.
    const FieldCase cases[] = {
        {"wing", "14", FieldIsField, "Ca0", "float"},
        {"wing", "Ca0", FieldIsField, "Ca0", "float"},
        {"wing", "0", FieldIsField, "Name", "char"},
        {"wing", "7", FieldIsField, "R", "vector"},
        {"wing", "10", FieldIsField, "Type", "int"},
        {"wing", "47", FieldIsField, "Brake", "char"},
        {"wing", "52", FieldIsField, "Factor", "float"},
        {"wing", "014", FieldNotFound, "", ""},
        {"wing", "+14", FieldNotFound, "", ""},
        {"wing", "14 ", FieldNotFound, "", ""},
        {"wing", "", FieldNotFound, "", ""},
        {"wing", "53", FieldNotFound, "", ""},
        {"wing", "ca0", FieldNotFound, "", ""},
        {"harrier", "X", FieldNotFound, "", ""},
        {"harrier", "Type", FieldNotFound, "", ""},
        {"harrier", "0", FieldIsField, "Name", "char"},
        {"harrier", "1", FieldIsField, "ForceMax", "float"},
        {"harrier", "2", FieldIsField, "SoundFile", "char"},
        {"harrier", "14", FieldIsField, "DampYaw", "float"},
        {"fuselage", "fuselage", FieldIsClass, "", ""},
        {"fuselage", "wing", FieldNotFound, "", ""},
        {"gyro", "lock", FieldNotFound, "", ""},
        {"gyro", "Lock", FieldIsField, "Lock", "int"},
        {"engine", "11", FieldIsField, "SoundFile", "char"},
        {"engine", "13", FieldIsField, "SoundFrequencyShift", "int"},
        {"engine", "29", FieldIsField, "Const", "int"},
        {"propeller", "14", FieldIsField, "Engine", "char"},
        {"propeller", "34", FieldIsField, "Theta", "float"},
        {"rotor", "57", FieldIsField, "Direction", "float"},
        {"rotor", "22", FieldIsField, "ChannelP", "int"},
        {"wheel", "22", FieldIsField, "Retract", "float"},
        {"tip", "15", FieldIsField, "Dz", "float"},
        {"dummy", "13", FieldIsField, "ZT", "vector"},
        {"brake", "11", FieldIsField, "Shift", "float"},
        {"vario", "13", FieldIsField, "SoundFrequencyShift", "int"},
        {"graphic", "11", FieldNotFound, "", ""},
        {"simulation", "0", FieldIsField, "Dummy", "int"},
        {"sound", "1", FieldIsField, "SoundFrequencyBase", "int"},
        {"dynamicsystem", "0", FieldNotFound, "", ""},
        {"dynamicsystem", "dynamicsystem", FieldIsClass, "", ""},
        {"Wing", "Wing", FieldNotFound, "", ""},
        {"aircraft", "0", FieldNotFound, "", ""},
    };
    for (const auto& c : cases) {
        // The "old" text and the -1 location are markers that show whether a call wrote to its
        // outputs.
        char field[FieldInfoTextSize], type[FieldInfoTypeSize] = "old";
        std::snprintf(field, sizeof field, "%s", c.field);
        FieldLocation at{-1, -1, -1};
        int32_t answer = FieldInfo(c.classname, field, type, &at);
        SCOPED_TRACE(std::string(c.classname) + " " + c.field);
        EXPECT_EQ(answer, c.answer);
        if (answer == FieldIsField) {
            EXPECT_STREQ(field, c.name);
            EXPECT_STREQ(type, c.type);
        } else if (answer == FieldIsClass) {
            EXPECT_STREQ(field, "");
            EXPECT_STREQ(type, "old");
            EXPECT_GT(at.size, 0);
        } else {
            EXPECT_STREQ(field, c.field);
            EXPECT_STREQ(type, "old");
            EXPECT_EQ(at.offset, -1);
        }
    }
}

// Every field lies inside its object, none overlaps another, and their order in the object
// is their numbering (but harrier's ForceMax, which lies behind the sound fields).
TEST(FieldInfo, FieldsTileTheirObjectsInSchemaOrder)
{
    for (const char* c : PartClasses) {
        char field[FieldInfoTextSize];
        std::snprintf(field, sizeof field, "%s", c);
        FieldLocation object;
        ASSERT_EQ(FieldInfo(c, field, nullptr, &object), FieldIsClass);
        int32_t end = 8;   // the dispatch table pointer comes first
        int32_t count = 0;
        for (int i = 0;; i++) {
            std::snprintf(field, sizeof field, "%d", i);
            FieldLocation at;
            // Numbers run without gaps, so the first one that is not a field ends the class.
            if (FieldInfo(c, field, nullptr, &at) != FieldIsField) break;
            count++;
            SCOPED_TRACE(std::string(c) + "." + field);
            // Indexed by kind: kinds 1 and 2 take 4 bytes and kind 3 takes 12, while kind 4 may
            // have any size, since it is compared with itself.
            const int32_t sizes[] = {0, 4, 4, 12, at.size};
            EXPECT_EQ(at.size, sizes[at.kind]);
            EXPECT_LE(at.offset + at.size, object.size);
            // Both fields skip the order check and leave end alone, so field 3 is only required to
            // start after Name.
            if (std::string(c) == "harrier" && (i == 1 || i == 2)) continue;
            EXPECT_GE(at.offset, end);
            end = at.offset + at.size;
        }
        // Keeps the loop from passing by finding nothing. Eleven is the count for graphic, whose
        // number 11 is not a field.
        EXPECT_GE(count, 11) << c;
    }
}

TEST(CreateObject, CopiesAZeroPrototypeWithTheConstructorsDefaults)
{
    InitModelPool();
    for (const char* c : PartClasses) {
        auto* p = static_cast<object*>(CreateObject(c));
        ASSERT_NE(p, nullptr) << c;
        EXPECT_STREQ(p->TypeName(), c);
        EXPECT_EQ(p->next, nullptr);
        EXPECT_EQ(p->mesh, nullptr);
        // Name, every settable field but wheel's Retract, and everything else is zero.
        std::string expected = std::string(c) + " ";
        // The name is empty, so the text is the class and one space; Retract brings a space of its
        // own, which makes two.
        if (expected == "wheel ") expected += " Retract=-2";
        EXPECT_EQ(zrtest_parttext(p), expected);
        ModelPoolFree(p);
    }
    for (const char* c : RecordClasses) {
        void* p = CreateObject(c);
        ASSERT_NE(p, nullptr) << c;
        char field[FieldInfoTextSize];
        std::snprintf(field, sizeof field, "%s", c);
        FieldLocation at;
        ASSERT_EQ(FieldInfo(c, field, nullptr, &at), FieldIsClass);
        // Built with an explicit length because the zero bytes would otherwise end the string at
        // once. A dispatch table pointer would show up here as a nonzero byte.
        std::string bytes(static_cast<char*>(p), size_t(at.size));
        EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos) << c;
        ModelPoolFree(p);
    }
    auto* r = static_cast<rotor*>(static_cast<object*>(CreateObject("rotor")));
    EXPECT_EQ(r->Direction, 0.0f);
    auto* w = static_cast<wheel*>(static_cast<object*>(CreateObject("wheel")));
    EXPECT_EQ(w->Retract, -2.0f);
    // The object base must sit at the very start of a part, because CreateObject and ModelPoolFree
    // deal in untyped pointers, and a shifted base would make them disagree about the address.
    EXPECT_EQ(static_cast<void*>(w), static_cast<void*>(static_cast<object*>(w)));
    ModelPoolFree(r);
    ModelPoolFree(w);

    EXPECT_EQ(CreateObject("Wing"), nullptr);
    EXPECT_EQ(CreateObject("aircraft"), nullptr);
    EXPECT_EQ(CreateObject(""), nullptr);
    EXPECT_TRUE(zrtest_poolisempty());
}

// Running out of room must be reported as null, and freeing every part must leave the pool empty
// again.
TEST(CreateObject, AFullPoolGivesNoObject)
{
    InitModelPool();
    std::vector<void*> parts;
    while (void* p = CreateObject("rotor")) parts.push_back(p);
    EXPECT_GT(parts.size(), 100u);
    // The rest after the last rotor may still hold a smaller part; once that is taken too,
    // nothing more comes.
    while (void* p = CreateObject("object")) parts.push_back(p);
    EXPECT_EQ(CreateObject("object"), nullptr);
    EXPECT_EQ(CreateObject("rotor"), nullptr);
    for (void* p : parts) ModelPoolFree(p);
    EXPECT_TRUE(zrtest_poolisempty());
}

// Init must give the frame's fourth components 0, 0, 0, 1 whatever they held before, and Reset
// must put ww back to 1. A dummy gets through both without a system.
TEST(Parts, InitAndResetOfPlainPartsCloseTheFrame)
{
    InitModelPool();
    auto* p = static_cast<object*>(CreateObject("dummy"));
    p->xw = p->yw = p->zw = 3;
    p->Init(nullptr);
    EXPECT_EQ(p->xw, 0);
    EXPECT_EQ(p->zw, 0);
    EXPECT_EQ(p->ww, 1);
    p->ww = 5;
    p->Reset(nullptr);
    EXPECT_EQ(p->ww, 1);
    ModelPoolFree(p);
}

TEST(Parts, ChannelNumbersOutsideTheTableReadZero)
{
    float channels[ControlChannelCount];
    // The added half makes channel 0 hold 0.5, so a real reading can't be mistaken for the zero
    // given for a bad number.
    for (int i = 0; i < ControlChannelCount; i++) channels[i] = float(i) + 0.5f;
    const std::pair<int32_t, float> cases[] = {
        {0, 0.5f}, {31, 31.5f}, {32, 0}, {-1, 0}, {INT_MAX, 0}, {INT_MIN, 0},
    };
    for (auto [channel, value] : cases) EXPECT_EQ(ChannelValue(channels, channel), value) << channel;
}

// Both parts carry the same name, so only the class can tell them apart. The name must match in
// case as well, and a null part matches nothing.
TEST(Parts, LinksByNameOnlyReachTheExpectedClass)
{
    InitModelPool();
    auto* f = static_cast<object*>(CreateObject("flap"));
    auto* g = static_cast<object*>(CreateObject("graphic"));
    std::strcpy(f->Name, "aileron");
    std::strcpy(g->Name, "aileron");
    EXPECT_TRUE(PartLinkMatches(f, "aileron", "flap"));
    EXPECT_FALSE(PartLinkMatches(g, "aileron", "flap"));
    EXPECT_FALSE(PartLinkMatches(f, "Aileron", "flap"));
    EXPECT_FALSE(PartLinkMatches(f, "aileron", "brake"));
    EXPECT_FALSE(PartLinkMatches(nullptr, "aileron", "flap"));
    ModelPoolFree(f);
    ModelPoolFree(g);
}

}   // namespace
