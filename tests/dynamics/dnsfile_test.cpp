#include "dynamics/dnsfile.h"
#include "modeltest.h"
#include "support/zrtest.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Every test leaves the pool as it found it: the reader returns its work blocks and the
// test returns the parts.
class DnsFile : public ZrTempDir {
protected:
    void SetUp() override
    {
        ZrTempDir::SetUp();
        InitModelPool();
    }
    void TearDown() override
    {
        EXPECT_TRUE(zrtest_poolisempty());
        ZrTempDir::TearDown();
    }
    // Reads bytes as a model file and gives the parts as text, one line per part.
    std::string read(const std::string& bytes)
    {
        zrtest_writefile("model.dns", bytes);
        object* list = ReadDnsFile("model.dns");
        std::string text = zrtest_listtext(list);
        zrtest_freeparts(list);
        return text;
    }
};

const char Header[] = "// DNS FILE\n";

std::string scrambled(const std::string& plain)
{
    std::string s = plain;
    for (char& c : s) c = char(uint8_t(c) * DnsScrambleFactor);
    return s;
}

struct ReadCase {
    const char* lines;
    const char* parts;
};

const ReadCase Cases[] = {
    // Fields by name and by number address the same field.
    {"wing w1;\nw1.Ca0 = 0.5;\nw1.14 = 0.7;", "wing w1 Ca0=0.7"},
    {"wing w1;\nw1.X = ( 1.0 0.0 -1.0 );", "wing w1 X=1,0,-1"},
    // The value token of a vector is skipped whatever it is.
    {"wing w1;\nw1.X = 1.0 0.0 -1.0 2.0", "wing w1 X=0,-1,2"},
    {"wing w1;\nw1.X = (1.0 0.0 -1.0 );", "wing w1 X=0,-1,0"},
    {"wing w1;\nw1.X = ( 1.0 2.0", "wing w1"},
    {"wing w1;\nstrcpy( w1.Brake, \"b1\" );", "wing w1 Brake=b1"},
    {"wing w1;\nstrcpy( w1.Brake, \" );", "wing w1"},
    {"wing w1;\nstrcpy( w1.Brake,", "wing w1"},
    // Outside strcpy the closing quote stays in the value.
    {"wing w1;\nw1.Brake = \"b1\";", "wing w1 Brake=b1\""},
    // A statement above the declaration finds no part.
    {"w1.Ca0 = 0.5;\nwing w1;", "wing w1"},
    // Two parts of one name: the first gets the statements.
    {"wing w1;\nwing w1;\nw1.Ca0 = 0.5;", "wing w1 Ca0=0.5\nwing w1"},
    {"wing w1;\nw1.Foo = 1;\nw1.wing = 1;\nw1.014 = 2;\nw2.Ca0 = 1;\nw1Ca0 = 1;", "wing w1"},
    {"wing w1;\nw1.Ca0=0.5;", "wing w1"},
    {"sound s1;\ns1.SoundFile = \"x\";", ""},
    {"dynamicsystem d;\nsimulation s;\nwind w;\ninteraction i;", ""},
    {"Wing w1;\nwing", ""},
    {"wing w1;\n        \nw1.Ca0 = 0.5;", "wing w1 Ca0=0.5"},
    // A comment is "//" at the very start of a line, nothing else.
    {"// wing w2;\nwing w1;", "wing w1"},
    {"wing w1;\n  // w1.Ca0 = 0.5;\n  w1.Ca0 = 0.25; // trailing words", "wing w1 Ca0=0.25"},
    {"wing w1;\n//\n/", "wing w1"},
    // Bytes outside printable ASCII break lines, so this comment declares a part.
    {"// \xc3\xbc wing w2;", "wing w2"},
    {"wing\tw1;\n\tw1.Ca0\t=\t0.5;", "wing w1 Ca0=0.5"},
    // The name is the second token less its last byte.
    {"wing w1 ;", "wing w"},
    {"wing ;\n.Ca0 = 1;", "wing  Ca0=1"},
    // int fields read like atoi, clamped instead of overflowing.
    {"gyro g;\ng.Channel = 3;\ng.Lock = 99999999999;\ng.Reverse = -1x;\ng.Fade = 2.5e1;",
     "gyro g Fade=25 Channel=3 Reverse=-1 Lock=2147483647"},
    {"gyro g;\ng.Channel = x;\ng.Gain = -4.;", "gyro g Gain=-4"},
    {"harrier h;\nh.X = ( 1 2 3 );\nh.1 = 5;\nh.R0 = ( 1 2 3 );\nstrcpy( h.SoundFile, \"jet\" );",
     "harrier h ForceMax=5 SoundFile=jet R0=1,2,3"},
    {"wheel wh;", "wheel wh Retract=-2"},
    {"wheel wh;\nwh.Retract = 0;\nwh.S = ( 0 0 -0.04 );", "wheel wh S=0,0,-0.04"},
    {"rotor r;\nstrcpy( r.SoundFile, \"heli\" );\nr.12 = 8000;\nr.Direction = 1;",
     "rotor r SoundFile=heli SoundFrequencyBase=8000 Direction=1"},
    {"dummy body;\nbody.Type = 6;\nbody.M = 0.6;\nbody.ZT = ( 0 0 11.111 );",
     "dummy body M=0.6 Type=6 ZT=0,0,11.111"},
    {"engine motor;\npropeller prop;\nstrcpy( prop.Engine, \"motor\" );\nmotor.Max = 1600;",
     "engine motor Max=1600\npropeller prop Engine=motor"},
    // Texts longer than their field are cut; the field behind stays untouched.
    {"object abcdefghijklmnopqrstuvwxyz0123456789;\nabcdefghijklmnopqrstuvwxyz01234.M = 2;",
     "object abcdefghijklmnopqrstuvwxyz01234 M=2"},
    {"engine e;\nstrcpy( e.SoundFile, \"0123456789012345678901234567890123456789012345678901234567890123456789\" );",
     "engine e SoundFile=012345678901234567890123456789012345678901234567890123456789012"},
    {"wing w1;\nstrcpy( w1.Flap, \"0123456789012345678901234567890123456789\" );",
     "wing w1 Flap=0123456789012345678901234567890"},
};

TEST_F(DnsFile, StatementsSetTheFieldsTheyName)
{
    for (const auto& c : Cases) {
        std::string plain = std::string(Header) + c.lines;
        EXPECT_EQ(read(plain), c.parts) << c.lines;
    }
}

// The same models scrambled, with CR LF, and with a last line that has no break.
TEST_F(DnsFile, ScrambledAndCrLfFilesReadLikeTheirPlainTwins)
{
    for (const auto& c : Cases) {
        std::string plain = std::string(Header) + c.lines;
        std::string crlf;
        for (char ch : plain) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        EXPECT_EQ(read(scrambled(plain)), c.parts) << c.lines;
        EXPECT_EQ(read(crlf), c.parts) << c.lines;
        EXPECT_EQ(read(plain + "\r\n\r\n\n// comment"), c.parts) << c.lines;
        EXPECT_EQ(read(scrambled(crlf + "\n// end")), c.parts) << c.lines;
    }
}

TEST_F(DnsFile, ReadsTheSampleGliderInDeclarationOrder)
{
    std::string text = zrtest_readfile(zrtest_sourcedir() + "/tests/dynamics/fixtures/glider.dns");
    ASSERT_FALSE(text.empty());
    std::string parts = read(text);
    EXPECT_EQ(parts, read(scrambled(text)));
    EXPECT_EQ(parts.substr(0, parts.find('\n')),
              "dummy body X=0.05,0,0 Y=0,0.04,0 Z=0,0,0.09 M=0.6 Type=6 XT=20,0,0 YT=0,25,0 ZT=0,0,11.111");
    EXPECT_NE(parts.find("\nwing wingR X=1,0,0 Y=0,1,0 Z=0,-0.087,-0.996 R=-0.02,-0.375,0.02 "
                         "Ca1=5 Cw3=1 Cw5=0.047 C1=-1 Cw00=0.015 Ca00=0.3 Cca=0.3 Area=0.15 "
                         "Rl=-0.02,-0.375,0.02 Channel=1 ChannelB=20 Edge=0.2 Slope=5 Loss=0.8\n"),
              std::string::npos)
        << parts;
    EXPECT_EQ(parts.substr(parts.rfind('\n') + 1),
              "tip tipR R=-0.02,-0.75,0.07 Max=60 Kc=5 Kd=1 Kz=1000 Dz=10");
}

TEST_F(DnsFile, FilesWithoutStatementsGiveNoParts)
{
    EXPECT_EQ(ReadDnsFile("missing.dns"), nullptr);
    EXPECT_EQ(ReadDnsFile(""), nullptr);
    EXPECT_EQ(ReadDnsFile(nullptr), nullptr);
    EXPECT_EQ(ReadDnsFile("."), nullptr);   // a directory
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {std::string(1, '\0') + "wing w1;", ""},
        {"// DNS FILE", ""},
        {"// DNS FILE\n// wing w1;", ""},
        {"\n\n\r\n", ""},
        // The text ends at its first NUL.
        {"// DNS FILE\nwing w1;" + std::string(1, '\0') + "\nwing w2;", "wing w1"},
    };
    for (const auto& [text, parts] : cases) EXPECT_EQ(read(text), parts) << text;
}

// Random bytes, and bytes of a plain model with its header broken: no crash, no stray write.
TEST_F(DnsFile, BinaryFilesAreReadWithoutHarm)
{
    std::mt19937 random(3);
    for (int round = 0; round < 20; round++) {
        std::string bytes(size_t(random() % 60000), '\0');
        for (char& c : bytes) c = char(random());
        read(bytes);
        // The same bytes made to look like plain text: printable runs, some keywords.
        for (char& c : bytes)
            if (uint8_t(c) % 7 == 0) c = '\n';
            else if (uint8_t(c) % 5 == 0) c = ' ';
        read(std::string(Header) + "wing w;\nrotor r;\n" + bytes);
    }
}

TEST_F(DnsFile, AFileTooLargeForThePoolGivesNoParts)
{
    std::string big(10 * 1024 * 1024, ' ');
    big.replace(0, 20, "// DNS FILE\nwing w;\n");
    EXPECT_EQ(read(big), "");
    // Just fitting beside the tables: read.
    std::string large(ModelPoolSize / 2, ' ');
    large.replace(0, 20, "// DNS FILE\nwing w;\n");
    EXPECT_EQ(read(large), "wing w");
}

TEST_F(DnsFile, LinesLongerThanAnyBufferAreHarmless)
{
    std::string longtoken(30000, 'a');
    std::string text = std::string(Header) + "wing " + longtoken + ";\nwing w;\n" + longtoken +
                       ".Ca0 = 1;\nw." + longtoken + " = 1;\nstrcpy( w." + longtoken + ", \"x\" );\n"
                       "strcpy( w.Brake, \"" + longtoken + "\" );\nw.Ca1 = " + longtoken + ";\n" +
                       longtoken + "\nw.Ca2 = 3;";
    EXPECT_EQ(read(text), "wing " + longtoken.substr(0, 31) + "\nwing w Ca2=3 Brake=" +
                              longtoken.substr(0, 31));
}

// Past 1999 lines or 9999 tokens the text ends before the first line that does not fit.
TEST_F(DnsFile, TheLineAndTokenTablesEndTheTextAtAWholeLine)
{
    std::string lines = std::string(Header) + "wing w;\n";
    for (int i = 2; i < 2500; i++) lines += "w.Ca0 = " + std::to_string(i) + ";\n";
    EXPECT_EQ(read(lines), "wing w Ca0=1998");

    std::string tokens = std::string(Header) + "wing w;\n";
    for (int i = 2; i < 1500; i++) tokens += "w.Ca0 = " + std::to_string(i) + " 1 2 3 4 5 6\n";
    // 3 + 2 + 1110 lines of 9 tokens fill 9995 entries; the next line's 9 do not fit.
    EXPECT_EQ(read(tokens), "wing w Ca0=1111");
}

TEST_F(DnsFile, TenThousandPartsExhaustThePoolAndLaterStatementsStillApply)
{
    std::string text = std::string(Header);
    for (int i = 0; i < 1800; i++) text += "object o" + std::to_string(i) + ";\n";
    text += "o0.M = 5;\n";
    for (int i = 1800; i < 10000; i++) text += "object o" + std::to_string(i) + ";\n";
    zrtest_writefile("many.dns", text);
    object* list = ReadDnsFile("many.dns");
    int count = 0;
    for (object* p = list; p; p = p->next, count++)
        ASSERT_STREQ(p->Name, ("o" + std::to_string(count)).c_str());
    EXPECT_GT(count, 500);
    EXPECT_LT(count, 1800);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->M, 5);
    // The work blocks are back in the pool.
    void* d = CreateObject("dynamicsystem");
    EXPECT_NE(d, nullptr);
    ModelPoolFree(d);
    zrtest_freeparts(list);
}

}   // namespace
