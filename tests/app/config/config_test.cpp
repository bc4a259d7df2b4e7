// Configuration files: the main settings and the aircraft files read, checked and written.
#include <signal.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/config/config.h"
#include "app/gamestate.h"
#include "engine/input/zrinput.h"
#include "engine/system/zrsystem.h"
#include "support/zrtest.h"

namespace {

// The order here is the order the writer uses, since the tests compare the saved file with these
// lines as one text. Floats carry five decimals. A new setting needs its line at the matching
// place, and the line count checked further down changes with it.
const char* const DefaultMainLines[] = {
    "winwidth 640",
    "winheight 480",
    "fullscreen 0",
    "show_velocity 1",
    "show_height 1",
    "show_altitude 1",
    "show_fps 1",
    "show_vario 1",
    "show_wind 0",
    "use_sound 1",
    "game_type 10",
    "scenery isle",
    "aircraft cap232",
    "distance_viewer_aircraft 5.00000",
    "gl_procedural_texture_size 256",
    "gl_max_texture_size 512",
    "simulation_speed 1.00000",
    "control_sensitivity 0.75000",
    "inputdevice_calibration <none>",
};

// The file the writer gives for the defaults with some lines replaced (matched by their key).
std::string mainfile(const std::vector<std::string>& changed = {})
{
    // A replacement must start with the whole key and the blank after it: for "winwidth 640" the
    // key is "winwidth ", so "winwidth 1024" takes the line's place. An entry that matches no key
    // changes nothing, and of two entries for one key the later wins.
    std::string text;
    for (const char* line : DefaultMainLines) {
        std::string l = line;
        std::string key = l.substr(0, l.find(' ') + 1);
        for (const std::string& c : changed)
            if (c.compare(0, key.size(), key) == 0) l = c;
        text += l + "\r\n";
    }
    return text;
}

// A literal with the NUL bytes inside it.
template <size_t N> std::string bytes(const char (&text)[N]) { return std::string(text, N - 1); }

// Splits at CR LF and drops the pair. Text that ends in CR LF gives no empty last element, so the
// size is the number of lines. A last line without its CR LF is still returned, and a lone LF does
// not split.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

// The values a table's rows point at, as a test found them.
struct TableValues {
    std::vector<std::vector<char>> bytes;
    // The number of bytes kept for a row: the whole buffer for a string, whatever the length of
    // the text in it, and one four-byte value for an int or a float.
    static size_t size(const ConfigEntry& row)
    {
        return row.value_type == ConfigString ? (size_t)row.size
                                              : row.value_type == ConfigInt ? sizeof(int32_t) : sizeof(float);
    }
    // Copies the bytes out of the targets, so later loads cannot change what was kept. The walk
    // stops at the ConfigEnd row before its target is looked at.
    void save(const ConfigEntry* table)
    {
        bytes.clear();
        for (const ConfigEntry* row = table; row->value_type != ConfigEnd; row++) {
            const char* at = static_cast<const char*>(row->target);
            bytes.emplace_back(at, at + size(*row));
        }
    }
    // Pairs rows and copies by position alone, so it must get the table that save() got, with the
    // same rows in the same order.
    void restore(ConfigEntry* table) const
    {
        size_t i = 0;
        for (ConfigEntry* row = table; row->value_type != ConfigEnd; row++, i++)
            std::memcpy(row->target, bytes[i].data(), bytes[i].size());
    }
};

// Loading a file writes straight into process-wide settings, so each test would otherwise pass its
// values on to the next. The fixture keeps the targets of both tables and whole copies of the game
// state, the snapshot and the scenery name, because a test may also change fields that a table row
// does not cover.
class Config : public ZrTempDir {
protected:
    TableValues mainvalues, aircraftvalues;
    GameState game;
    AircraftState snapshot;
    char scenery[sizeof AircraftConfigScenery];
    void SetUp() override
    {
        // The globals are copied before anything else runs, so that they hold what the test found
        // and not what a derived SetUp or the test body sets later.
        mainvalues.save(MainConfigTable);
        aircraftvalues.save(AircraftConfigTable);
        game = TheGameState;
        snapshot = AircraftConfigSnapshot;
        std::memcpy(scenery, AircraftConfigScenery, sizeof scenery);
        ZrTempDir::SetUp();
        // Several tests compare the whole log with a single line, so it has to start out empty.
        zrsystem_resetlog();
    }
    // The settings the loads and saves changed go back to what the test found.
    void TearDown() override
    {
        ZrTempDir::TearDown();
        mainvalues.restore(MainConfigTable);
        aircraftvalues.restore(AircraftConfigTable);
        TheGameState = game;
        AircraftConfigSnapshot = snapshot;
        std::memcpy(AircraftConfigScenery, scenery, sizeof scenery);
    }
    std::string log() { return zrtest_readfile("zr.log"); }
};

}   // namespace

// Each file is loaded, then saved again: the saved file shows the record the load made, and
// that the save after a damaged file writes a whole, valid one.
TEST_F(Config, MainFilesGiveTheirRecordOrALogLineAndTheDefaults)
{
    // The setting name inside the junk stands in mid-line and must not be taken as a key. The
    // literal is split after \x7f because the E that follows is a hex digit and would be read as
    // part of the escape. bytes() is needed to keep the text after the first NUL.
    std::string junk = bytes("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe winwidth\x01 99\n");
    struct Case {
        const char* what;
        std::string file;
        // Left empty when the whole file amounts to the defaults, as for "winwidth abc", where the
        // value is no number and the width stays 640.
        std::vector<std::string> expect;   // lines of the saved file that differ from the defaults
        // Searched for as a part of the log, so a case with several refused values names just one
        // of them. For example, "simulation_speed 5" is set to the upper end 1.2 with a note,
        // while "winwidth 99999" is refused and the earlier value stays.
        const char* logged;                // a note of the load, or null for none
    } cases[] = {
        {"every key",
         "winwidth 1024\nwinheight 768\nfullscreen 1\nshow_velocity 0\nshow_height 0\n"
         "show_altitude 0\nshow_fps 0\nshow_vario 0\nshow_wind 1\nuse_sound 0\ngame_type -7\n"
         "scenery field\naircraft glider\ndistance_viewer_aircraft 12.5\n"
         "gl_procedural_texture_size 128\ngl_max_texture_size 2048\nsimulation_speed 0.5\n"
         "control_sensitivity 0.25\ninputdevice_calibration radio/joystick.zrc\n",
         {"winwidth 1024", "winheight 768", "fullscreen 1", "show_velocity 0", "show_height 0",
          "show_altitude 0", "show_fps 0", "show_vario 0", "show_wind 1", "use_sound 0",
          "game_type -7", "scenery field", "aircraft glider",
          "distance_viewer_aircraft 12.50000", "gl_procedural_texture_size 128",
          "gl_max_texture_size 2048", "simulation_speed 0.50000", "control_sensitivity 0.25000",
          "inputdevice_calibration radio/joystick.zrc"},
         nullptr},
        {"one line, the rest missing", "winwidth 800", {"winwidth 800"}, nullptr},
        {"CR LF", "winheight 600\r\nshow_wind 1\r\n", {"winheight 600", "show_wind 1"}, nullptr},
        {"every matching line in file order", "simulation_speed 0.5\nsimulation_speed 0.8\n",
         {"simulation_speed 0.80000"}, nullptr},
        {"a key without a value", "show_velocity\nshow_height \nwinwidth abc\n", {}, nullptr},
        {"an int scans up to the point", "show_wind 1.7\nuse_sound 0.9\n",
         {"show_wind 1", "use_sound 0"}, nullptr},
        {"further values ignored", "winwidth 800 600\n", {"winwidth 800"}, nullptr},
        {"a key is a prefix of the line", "scenery_x foo\n", {"scenery foo"}, nullptr},
        {"size out of range refused", "winwidth 99999\n", {}, "main.zri line 1: winwidth 99999 refused, kept 640"},
        {"a refused value keeps the earlier good one", "winwidth 800\nwinwidth 5\n",
         {"winwidth 800"}, "line 2: winwidth 5 refused, kept 800"},
        {"int overflow refused", "winheight 99999999999999999999\n", {}, "winheight 99999999999999999999 refused"},
        {"not a power of two", "gl_procedural_texture_size 300\ngl_max_texture_size 0\n", {},
         "gl_procedural_texture_size 300 refused, kept 256"},
        {"speed clamped", "simulation_speed 5\ncontrol_sensitivity -1\nfullscreen 3\n",
         {"simulation_speed 1.20000", "control_sensitivity 0.00000", "fullscreen 1"},
         "simulation_speed 5 out of range, set to 1.2"},
        {"the ends of a range are in it", "simulation_speed 1.2\ndistance_viewer_aircraft 0.1\n",
         {"simulation_speed 1.20000", "distance_viewer_aircraft 0.10000"}, nullptr},
        {"NaN and infinity refused", "distance_viewer_aircraft nan\nsimulation_speed inf\n", {},
         "distance_viewer_aircraft nan refused, kept 5"},
        {"overlong name", "aircraft " + std::string(200, 'a') + "\nscenery " + std::string(127, 'b') + "\n",
         {"scenery " + std::string(127, 'b')}, "aircraft too long, kept cap232"},
        {"a name with a folder", "scenery ../../etc/passwd\naircraft a\\b\n", {},
         "scenery ../../etc/passwd is not a plain name, kept isle"},
        {"overlong calibration path", "inputdevice_calibration radio/" + std::string(130, 'c') + "\n",
         {}, "inputdevice_calibration too long, kept <none>"},
        {"binary junk around good lines",
         junk + "winwidth 1024\n" + junk + bytes("\xff\xfe\x00\x01\naircraft pellora\n") + junk,
         {"winwidth 1024", "aircraft pellora"}, nullptr},
    };
    // The cases share the globals with no reset between them. The first case changes every key and
    // the second expects only "winwidth 800" to differ from the defaults, so this also shows that
    // a load starts from the defaults and not from the values in memory.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zrsystem_resetlog();
        zrtest_writefile("main.zri", c.file);
        // The result is 1 even where a value in the file is refused: it tells that there was a
        // file with content, not that each line was accepted.
        EXPECT_EQ(MainConfigLoad(), 1);
        std::string logged = log();
        EXPECT_NE(logged.find("loading main configfile main.zri=ok\n"), std::string::npos) << logged;
        if (c.logged)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged.find(" line "), std::string::npos) << logged;
        // The save replaces the damaged input, so from here on main.zri holds the writer's output.
        ASSERT_EQ(MainConfigSave(), 1);
        EXPECT_EQ(zrtest_readfile("main.zri"), mainfile(c.expect));
    }
}

TEST_F(Config, MissingOrEmptyMainFileGivesTheDefaults)
{
    // The first pass has no file, the second a file of zero bytes; both must give the same result.
    for (bool empty : {false, true}) {
        zrsystem_resetlog();
        // The save at the end of the first pass leaves a main.zri behind, which the second pass
        // must not read.
        std::filesystem::remove("main.zri");
        if (empty) zrtest_writefile("main.zri", "");
        // These three values differ from the defaults on purpose: if the load failed without
        // resetting the settings, the checks below would find 1, 9 and "x".
        zrsystemstate.width = 1;
        TheGameState.control_sensitivity = 9;
        snprintf(zrinput_calibrationpath, sizeof zrinput_calibrationpath, "x");
        // A result of 0 does not mean that the settings are untouched: they have been set to the
        // defaults, and the program can go on with them.
        EXPECT_EQ(MainConfigLoad(), 0);
        EXPECT_EQ(log(), "loading main configfile main.zri=fail\n");
        EXPECT_EQ(zrsystemstate.width, 640);
        EXPECT_EQ(TheGameState.control_sensitivity, 0.75f);
        EXPECT_STREQ(zrinput_calibrationpath, "<none>");
        EXPECT_STREQ(TheGameState.aircraft, "cap232");
        // The defaults written: 19 lines with CR LF.
        ASSERT_EQ(MainConfigSave(), 1);
        std::string text = zrtest_readfile("main.zri");
        EXPECT_EQ(text, mainfile());
        EXPECT_EQ(lines(text).size(), 19u);
    }
}

TEST_F(Config, MainFileWrittenAndReadGivesTheSameRecord)
{
    // Gives the rows that are not set below a known value as well, whatever an earlier load left
    // in them.
    ConfigTableReset(MainConfigTable);
    zrsystemstate.width = 1280;
    zrsystemstate.height = 1024;
    TheGameState.show_vario = 0;
    TheGameState.game_type = 12345678;
    // 127 characters is the length the overlong name case above accepts, so the write and the read
    // are tried on a long name too.
    snprintf(TheGameState.scenery, sizeof TheGameState.scenery, "%s", std::string(127, 's').c_str());
    // The three floats are sums of powers of two that fit in five decimals (0.34375 is 11/32,
    // 0.03125 is 1/32). The text is then exact, and the checks can ask for equality instead of a
    // tolerance.
    TheGameState.distance_viewer_aircraft = 7.125f;
    TheGameState.simulation_speed = 0.34375f;
    TheGameState.control_sensitivity = 0.03125f;
    snprintf(zrinput_calibrationpath, sizeof zrinput_calibrationpath, "radio/radio.zrc");
    GameState before = TheGameState;
    ASSERT_EQ(MainConfigSave(), 1);
    // Without this reset the values would still be in memory, and the checks could pass even if
    // the load read nothing.
    ConfigTableReset(MainConfigTable);
    ASSERT_EQ(MainConfigLoad(), 1);
    EXPECT_EQ(zrsystemstate.width, 1280);
    EXPECT_EQ(zrsystemstate.height, 1024);
    EXPECT_EQ(TheGameState.show_vario, 0);
    EXPECT_EQ(TheGameState.game_type, 12345678);
    EXPECT_STREQ(TheGameState.scenery, before.scenery);
    EXPECT_EQ(TheGameState.distance_viewer_aircraft, before.distance_viewer_aircraft);
    EXPECT_EQ(TheGameState.simulation_speed, before.simulation_speed);
    EXPECT_EQ(TheGameState.control_sensitivity, before.control_sensitivity);
    EXPECT_STREQ(zrinput_calibrationpath, "radio/radio.zrc");
}

// A save that cannot be completed says so and leaves the old file as it was.
TEST_F(Config, FailedSaveIsReportedAndKeepsTheOldFile)
{
    zrtest_writefile("main.zri", "winwidth 800\r\n");
    // A folder under the temporary file's name keeps the save from opening that file for writing,
    // so it fails before main.zri is touched.
    std::filesystem::create_directory("main.zri.tmp");
    EXPECT_EQ(MainConfigSave(), 0);
    EXPECT_EQ(log(), "saving main configfile main.zri=fail\n");
    EXPECT_EQ(zrtest_readfile("main.zri"), "winwidth 800\r\n");
    // The blocked name is freed so that the second save can write its temporary file and gets as
    // far as the rename.
    std::filesystem::remove("main.zri.tmp");

    // The rename over a folder fails: nothing is left behind.
    std::filesystem::remove("main.zri");
    // A file cannot be renamed over a folder, and the file inside lets the test see that the
    // folder was not cleared away either.
    zrtest_writefile("main.zri/keep", "x");
    zrsystem_resetlog();
    EXPECT_EQ(MainConfigSave(), 0);
    EXPECT_EQ(log(), "saving main configfile main.zri=fail\n");
    // After a failed rename the save has to delete its own temporary file.
    EXPECT_FALSE(std::filesystem::exists("main.zri.tmp"));
    EXPECT_EQ(zrtest_readfile("main.zri/keep"), "x");
}

// A process saving in a loop is killed at random moments: the file on disk is always the old
// or the new settings, whole.
TEST_F(Config, SaveKilledAtAnyMomentLeavesAWholeFile)
{
    ConfigTableReset(MainConfigTable);
    // The two contents a whole file may have: one is the text of the defaults, two is read back
    // from a real save with three settings changed.
    std::string one = mainfile(), two;
    {
        zrsystemstate.width = 1024;
        TheGameState.control_sensitivity = 0.5f;
        snprintf(zrinput_calibrationpath, sizeof zrinput_calibrationpath, "radio/joystick.zrc");
        // This also puts a whole file on disk before the first run, so a kill that comes early
        // still leaves something valid to read.
        ASSERT_EQ(MainConfigSave(), 1);
        two = zrtest_readfile("main.zri");
        // If both texts were equal, the check after each kill could not show that the saves really
        // alternate between two records.
        ASSERT_NE(one, two);
    }
    // The fixed seed gives the same delays each time the test runs; where the kill lands in a save
    // still depends on the machine.
    std::mt19937 random(16);
    int interrupted = 0;
    for (int run = 0; run < 200; run++) {
        // A temporary file seen after the kill is this run's: the kill came inside a save.
        std::filesystem::remove("main.zri.tmp");
        // The child sends one byte through this pipe after its first save, which tells the parent
        // that the saving is under way.
        int started[2];
        ASSERT_EQ(pipe(started), 0);
        // The child inherits the working folder and a copy of the globals, so it writes the same
        // main.zri while its changes to the settings stay out of the parent.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(started[0]);
            // The loop has no end: the child must never return into the test framework, where it
            // would go on with the remaining tests and the clean-up. It leaves by the kill, or by
            // _exit if the byte cannot be sent.
            for (int i = 0;; i++) {
                ConfigTableReset(MainConfigTable);
                // Even rounds save the defaults and odd rounds the changed record, so each save
                // replaces a file that differs from the one it writes.
                if (i % 2) {
                    zrsystemstate.width = 1024;
                    TheGameState.control_sensitivity = 0.5f;
                    snprintf(zrinput_calibrationpath, sizeof zrinput_calibrationpath,
                             "radio/joystick.zrc");
                }
                MainConfigSave();
                // The parent's clock starts once the saves run, however long a loaded
                // machine took to schedule this process.
                if (i == 0 && write(started[1], "s", 1) != 1) _exit(1);
            }
        }
        // With the parent's copy of the write end closed, the child holds the last one. If the
        // child ends early, poll sees the hang-up at once and does not wait out the time limit.
        close(started[1]);
        pollfd ready = {started[0], POLLIN, 0};
        // Waits up to 60000 ms. The result is 1 for the byte and also for a hang-up; a child that
        // left by _exit is found below, because its status is not that of a killed process.
        const int waited = poll(&ready, 1, 60000);
        close(started[0]);
        // The child is killed and reaped before the assertion, because a failing ASSERT returns
        // from the test and would leave the child saving for ever.
        if (waited != 1) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        ASSERT_EQ(waited, 1) << "run " << run << ": the saving process never started";
        // A delay of 0 to 2999 microseconds, to spread the kills over different points of the
        // write and the rename.
        usleep(random() % 3000);
        // SIGKILL cannot be caught, so the child gets no chance to finish or tidy up a save.
        kill(child, SIGKILL);
        int status = 0;
        // Only after the child has been reaped is it certain that nothing writes the file any
        // more, so the read must stay below this line.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        std::string text = zrtest_readfile("main.zri");
        ASSERT_TRUE(text == one || text == two) << "run " << run << ":\n" << text;
        // The temporary file is there only if the kill came after it was created and before it was
        // renamed or removed.
        if (std::filesystem::exists("main.zri.tmp")) interrupted++;
        // The file read after the kill is a valid one for the next run.
        zrsystem_resetlog();
        ASSERT_EQ(MainConfigLoad(), 1);
        EXPECT_EQ(log().find(" line "), std::string::npos);
    }
    // Some kills must have come in the middle of a save, or the test proved nothing.
    EXPECT_GT(interrupted, 0);
    std::printf("%d of 200 kills left a temporary file behind\n", interrupted);
}

namespace {

// Start position, heading in degrees and viewer position, as the checks below read them. The
// numbers differ from zero and from those in the test files, so a pose taken from here can be told
// from one that was read.
const ConfigStart TestStart = {{10, 20, 0.5f}, 90, {-5, 0, 1.7f}};

class AircraftConfig : public Config {
protected:
    void SetUp() override
    {
        // The base has to run first: it copies the globals before the scenery is changed here, and
        // the aircraft folder belongs in the temporary folder it sets up.
        Config::SetUp();
        std::filesystem::create_directory("aircraft");
        a = AircraftState{};
        snprintf(a.name, sizeof a.name, "testplane");
        // The load compares this name with the SCENERY line of the file, and the pose in the file
        // counts only if they agree.
        snprintf(TheGameState.scenery, sizeof TheGameState.scenery, "isle");
    }
    AircraftState a;
};

// Reads as many floats from v as there are expected values, so v must point at that many or more.
// The usual tolerance is one unit of the fifth decimal, the last one the files keep.
void expectvec(const float* v, std::vector<float> expect, float tolerance = 1e-5f)
{
    for (size_t i = 0; i < expect.size(); i++) EXPECT_NEAR(v[i], expect[i], tolerance) << i;
}

// Checks the rotation part and element 15 and leaves out elements 12 to 14, the position, which
// differs from case to case. The signature fits the check member of the cases, so it can stand
// there itself: rows of 2, 2 and -5 on the diagonal must also end as this level matrix.
void expectlevel(const AircraftState& a)
{
    expectvec(&a.model_matrix[0], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    EXPECT_EQ(a.model_matrix[15], 1.0f);
}

}   // namespace

TEST_F(AircraftConfig, FilesGiveTheirRecordOrALogLineAndTheDefaults)
{
    const std::string full =
        "AIRCRAFTPOSITION 12.00000 -3.50000 0.80000\n"
        "AIRCRAFTORIENTATION 0.00000 -1.00000 0.00000 1.00000 0.00000 0.00000 0.00000 0.00000 1.00000\n"
        "AIRCRAFTVELOCITY 1.00000 2.00000 3.00000\n"
        "VIEWING_POSITION -10.00000 1.00000 1.70000\n"
        "VIEW_MODE 33\n"
        "FIELD_OF_VIEW_RCPILOT 0.61000\nFIELD_OF_VIEW_AUTOZOOM 0.62000\n"
        "FIELD_OF_VIEW_FOLLOW 0.40000\nFIELD_OF_VIEW_COCKPIT 0.30000\n"
        "FOLLOWMODE_TIMEDISTANCE 0.80000\nFOLLOWMODE_MIN_DISTANCE 0.60000\n"
        "FOLLOWMODE_HEIGHT 0.20000\nCOCKPITMODE_DISTANCE 1.50000\nCOCKPITMODE_HEIGHT 0.15000\n"
        "COCKPITMODE_MIN_HEIGHT -2.00000\nCOCKPITMODE_MAX_HEIGHT 2.00000\n"
        "COCKPITMODE_MIN_DISTANCE 0.40000\nCOCKPITMODE_MAX_DISTANCE 3.00000\n"
        "WIND_DIRECTION -0.50000\nWIND_VELOCITY 0.30000\nAUTOZOOM_FACTOR 10.00000\n"
        "AUTOZOOM_DISTMIN 4.00000\nAUTOZOOM_DISTRANGE 200.00000\nSCENERY isle\n";
    struct Case {
        const char* what;
        std::string file;
        const char* logged;   // a line of the load's log, or null for no note
        // A plain function pointer, so the lambdas capture nothing; those that need more than the
        // record read the globals.
        void (*check)(const AircraftState&);
    } cases[] = {
        {"every key", full, nullptr,
         [](const AircraftState& r) {
             // The nine numbers in the file run across the matrix, while memory holds it axis by
             // axis. The second number, -1, therefore lands in element 4 and the fourth, 1, in
             // element 1. Position goes to elements 12 to 14.
             expectvec(&r.model_matrix[0], {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 12, -3.5f, 0.8f, 1});
             expectvec(r.velocity, {1, 2, 3});
             expectvec(r.viewer_position, {-10, 1, 1.7f});
             EXPECT_EQ(r.VIEW_MODE, 33);
             // Listed in the order of the file, so a swapped pair of rows shows up as a wrong
             // index. The wind is kept in channels 30 and 31, and the three autozoom values in the
             // global game state, not in the aircraft.
             std::vector<float> views = {r.FIELD_OF_VIEW_RCPILOT, r.FIELD_OF_VIEW_AUTOZOOM,
                 r.FIELD_OF_VIEW_FOLLOW, r.FIELD_OF_VIEW_COCKPIT, r.FOLLOWMODE_TIMEDISTANCE,
                 r.FOLLOWMODE_MIN_DISTANCE, r.FOLLOWMODE_HEIGHT, r.COCKPITMODE_DISTANCE,
                 r.COCKPITMODE_HEIGHT, r.COCKPITMODE_MIN_HEIGHT, r.COCKPITMODE_MAX_HEIGHT,
                 r.COCKPITMODE_MIN_DISTANCE, r.COCKPITMODE_MAX_DISTANCE, r.channels[30],
                 r.channels[31], TheGameState.AUTOZOOM_FACTOR, TheGameState.AUTOZOOM_DISTMIN,
                 TheGameState.AUTOZOOM_DISTRANGE};
             expectvec(views.data(), {0.61f, 0.62f, 0.4f, 0.3f, 0.8f, 0.6f, 0.2f, 1.5f, 0.15f,
                                      -2, 2, 0.4f, 3, -0.5f, 0.3f, 10, 4, 200});
             EXPECT_STREQ(AircraftConfigScenery, "isle");
         }},
        {"only the scenery: the start position, level, at rest", "SCENERY isle", nullptr,
         [](const AircraftState& r) {
             // The heading of 90 degrees in TestStart is not used here: with the same scenery and
             // no orientation line the aircraft is level along the axes. Only a change of scenery,
             // in the next case, turns it.
             expectlevel(r);
             expectvec(&r.model_matrix[12], {10, 20, 0.5f});
             expectvec(r.velocity, {0, 0, 0});
             expectvec(r.viewer_position, {-5, 0, 1.7f});
             EXPECT_EQ(r.VIEW_MODE, 30);
             EXPECT_EQ(r.FIELD_OF_VIEW_RCPILOT, 0.7f);
             EXPECT_EQ(r.COCKPITMODE_MIN_HEIGHT, -1.0f);
             EXPECT_EQ(r.channels[31], 0.1f);
             EXPECT_EQ(TheGameState.AUTOZOOM_DISTRANGE, 300.0f);
         }},
        {"saved in another scenery", "AIRCRAFTPOSITION 1 2 3\nAIRCRAFTVELOCITY 5 5 5\n"
         "VIEWING_POSITION 7 7 7\nVIEW_MODE 32\nFIELD_OF_VIEW_COCKPIT 0.4\nWIND_VELOCITY 0.5\n"
         "SCENERY field\n",
         "current scenery different from scenery in aircraft file: >isle<=>field<\n",
         [](const AircraftState& r) {
             // Heading 90 degrees: forward (cos h, -sin h, 0), side (sin h, cos h, 0).
             expectvec(&r.model_matrix[0], {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0});
             // Position, velocity and viewer position from the file belong to the other scenery
             // and give way to the start values. View mode, field of view and wind do not depend
             // on the place and are kept.
             expectvec(&r.model_matrix[12], {10, 20, 0.5f});
             expectvec(r.velocity, {0, 0, 0});
             expectvec(r.viewer_position, {-5, 0, 1.7f});
             EXPECT_EQ(r.VIEW_MODE, 32);
             EXPECT_EQ(r.FIELD_OF_VIEW_COCKPIT, 0.4f);
             EXPECT_EQ(r.channels[31], 0.5f);
         }},
        {"view mode outside the four", "VIEW_MODE 7\n", "VIEW_MODE 7 refused, kept 30",
         [](const AircraftState& r) { EXPECT_EQ(r.VIEW_MODE, 30); }},
        {"zero orientation", "AIRCRAFTORIENTATION 0 0 0 0 0 0 0 0 0\nAIRCRAFTPOSITION 1 2 3\n",
         "AIRCRAFTORIENTATION is no rotation, set to level",
         [](const AircraftState& r) {
             // Only the rotation is replaced; the position 1 2 3 from the same file still counts.
             expectlevel(r);
             expectvec(&r.model_matrix[12], {1, 2, 3});
         }},
        {"orientation that is no rotation", "AIRCRAFTORIENTATION 2 0 0 0 2 0 0 0 -5\n",
         "AIRCRAFTORIENTATION made a rotation", expectlevel},
        {"wind clamped", "WIND_DIRECTION 3\nWIND_VELOCITY -0.5\n",
         "WIND_DIRECTION 3 out of range, set to 1",
         [](const AircraftState& r) {
             // Both values are moved to the nearer end of their range: 3 becomes 1 and -0.5
             // becomes 0.
             EXPECT_EQ(r.channels[30], 1.0f);
             EXPECT_EQ(r.channels[31], 0.0f);
         }},
        {"zoom range zero and NaN", "AUTOZOOM_DISTRANGE 0\nAUTOZOOM_DISTRANGE nan\n",
         "AUTOZOOM_DISTRANGE 0 refused, kept 300",
         [](const AircraftState&) { EXPECT_EQ(TheGameState.AUTOZOOM_DISTRANGE, 300.0f); }},
        {"NaN in a position", "AIRCRAFTPOSITION 1 nan 3\n",
         "AIRCRAFTPOSITION value 2 nan refused, kept 20",
         [](const AircraftState& r) { expectvec(&r.model_matrix[12], {1, 20, 3}); }},
        {"a scenery name with a folder", "SCENERY ../field\n",
         "SCENERY ../field is not a plain name, kept isle",
         [](const AircraftState& r) {
             EXPECT_STREQ(AircraftConfigScenery, "isle");
             // A refused name must not count as another scenery, or the start heading of 90
             // degrees would show in this matrix.
             expectlevel(r);
         }},
        {"CR LF and a cut last line", "VIEW_MODE 31\r\nAIRCRAFTVELOCITY 1.0 2.", nullptr,
         [](const AircraftState& r) {
             EXPECT_EQ(r.VIEW_MODE, 31);
             // The cut number "2." still reads as 2, and the missing third value keeps its default
             // of 0.
             expectvec(r.velocity, {1, 2, 0});
         }},
        {"binary junk", bytes("\0\x01\xff\xfeVIEW\n\x80\x80 VIEW_MODE 31\nVIEW_MODE 33\n\xff\0"),
         nullptr, [](const AircraftState& r) { EXPECT_EQ(r.VIEW_MODE, 33); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zrsystem_resetlog();
        // A fresh record for each case, so a value that is right cannot be a leftover of the case
        // before.
        a = AircraftState{};
        snprintf(a.name, sizeof a.name, "testplane");
        zrtest_writefile("aircraft/testplane.cfg", c.file);
        ASSERT_EQ(AircraftConfigLoad(&a, TestStart), 1);
        std::string logged = log();
        // rfind with position 0 tests whether the log starts with this text, so notes about single
        // values come after it.
        EXPECT_EQ(logged.rfind("loading config file aircraft/testplane.cfg=ok\n", 0), 0u) << logged;
        if (c.logged)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged.find(" line "), std::string::npos) << logged;
        c.check(a);
        // Whatever the load settled on, from the file or from TestStart, is also the pose and
        // speed that a restart goes back to.
        EXPECT_EQ(memcmp(a.start_matrix, a.model_matrix, sizeof a.start_matrix), 0);
        EXPECT_EQ(memcmp(a.start_velocity, a.velocity, sizeof a.velocity), 0);

        // The next save writes a whole file: 24 lines, in table order.
        ASSERT_EQ(AircraftConfigSave(&a), 1);
        std::vector<std::string> saved = lines(zrtest_readfile("aircraft/testplane.cfg"));
        ASSERT_EQ(saved.size(), 24u);
        int line = 0;
        for (const ConfigEntry* row = AircraftConfigTable; row->value_type; row++) {
            // Rows without values of their own have no line in the file, so line moves on only for
            // the rows that are written.
            if (row->value_count > 0) {
                EXPECT_EQ(saved[line++].rfind(std::string(row->key) + " ", 0), 0u) << row->key;
            }
        }
    }
}

TEST_F(AircraftConfig, MissingEmptyOrUnsafeFileStartsNoFlight)
{
    // Marks in the record that a failed load must leave alone. This differs from the main
    // settings, which go back to the defaults when their file is missing.
    a.velocity[0] = 4;
    a.VIEW_MODE = 32;
    // First an empty file, then none. The list type is written out because a string and nullptr in
    // plain braces give the compiler no common type.
    for (const char* file : std::initializer_list<const char*>{"", nullptr}) {
        zrsystem_resetlog();
        std::filesystem::remove("aircraft/testplane.cfg");
        if (file) zrtest_writefile("aircraft/testplane.cfg", file);
        EXPECT_EQ(AircraftConfigLoad(&a, TestStart), 0);
        EXPECT_EQ(log(), "loading config file aircraft/testplane.cfg=fail\n");
        EXPECT_EQ(a.velocity[0], 4.0f);
        EXPECT_EQ(a.VIEW_MODE, 32);
    }
    // A name that reaches out of the folder is neither read nor written.
    zrtest_writefile("outside.cfg", "VIEW_MODE 31\n");
    // Put together with the folder and the ending, this name would lead to the outside.cfg just
    // written; if it were read, VIEW_MODE would become 31.
    snprintf(a.name, sizeof a.name, "../outside");
    EXPECT_EQ(AircraftConfigLoad(&a, TestStart), 0);
    EXPECT_EQ(a.VIEW_MODE, 32);
    EXPECT_EQ(AircraftConfigSave(&a), 0);
    EXPECT_EQ(zrtest_readfile("outside.cfg"), "VIEW_MODE 31\n");
}

// F4 and the next start: the pose, velocity and view settings come back to the five decimals
// written, and the saved pose is the start pose at once.
TEST_F(AircraftConfig, SavedAndLoadedGivesTheSameRecord)
{
    a.model_matrix[15] = 1;
    float c = std::cos(0.3f), s = std::sin(0.3f);
    // A turn of 0.3 radians about the third axis with a position in elements 12 to 14. Sine and
    // cosine do not fit in five decimals, so the matrix is compared with a tolerance after the
    // load.
    float m[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 123.456f, -78.9f, 4.25f, 1};
    memcpy(a.model_matrix, m, sizeof m);
    float v[3] = {12.5f, -3.25f, 0.75f};
    memcpy(a.velocity, v, sizeof v);
    a.viewer_position[0] = -8;
    a.VIEW_MODE = 31;
    a.FIELD_OF_VIEW_AUTOZOOM = 0.55f;
    a.FOLLOWMODE_HEIGHT = -1.25f;
    a.channels[30] = 0.375f;
    a.channels[31] = 0.625f;
    TheGameState.AUTOZOOM_FACTOR = 9;
    ASSERT_EQ(AircraftConfigSave(&a), 1);
    EXPECT_EQ(log(), "saving aircraft config file aircraft/testplane.cfg=ok\n");
    // The start pose is a bit for bit copy of the record in memory, not the rounded numbers that
    // went into the file.
    EXPECT_EQ(memcmp(a.start_matrix, m, sizeof m), 0);
    EXPECT_EQ(memcmp(a.start_velocity, v, sizeof v), 0);

    // A second, zeroed record with the same name reads the same file, so what it holds afterwards
    // can only have come through the load.
    AircraftState b = {};
    snprintf(b.name, sizeof b.name, "testplane");
    // This setting is global and not part of b, so it has to be cleared by hand before the load
    // can prove that it brings back 9.
    TheGameState.AUTOZOOM_FACTOR = 0;
    ASSERT_EQ(AircraftConfigLoad(&b, TestStart), 1);
    expectvec(b.model_matrix, std::vector<float>(m, m + 16));
    expectvec(b.velocity, {12.5f, -3.25f, 0.75f});
    expectvec(b.viewer_position, {-8, 0, 0});
    EXPECT_EQ(b.VIEW_MODE, 31);
    EXPECT_EQ(b.FIELD_OF_VIEW_AUTOZOOM, 0.55f);
    EXPECT_EQ(b.FOLLOWMODE_HEIGHT, -1.25f);
    EXPECT_EQ(b.channels[30], 0.375f);
    EXPECT_EQ(b.channels[31], 0.625f);
    EXPECT_EQ(TheGameState.AUTOZOOM_FACTOR, 9.0f);
    expectvec(b.start_matrix, std::vector<float>(m, m + 16));
}

TEST_F(AircraftConfig, FailedSaveKeepsTheStartPose)
{
    // remove deletes a folder only when it is empty, which it is here; without the folder the save
    // cannot create its file.
    std::filesystem::remove("aircraft");
    a.model_matrix[12] = 50;
    // The current and the start position differ, so a save that took over the pose before the file
    // was written would leave 50 here instead of 7.
    a.start_matrix[12] = 7;
    EXPECT_EQ(AircraftConfigSave(&a), 0);
    EXPECT_EQ(log(), "saving aircraft config file aircraft/testplane.cfg=fail\n");
    EXPECT_EQ(a.start_matrix[12], 7.0f);
}
