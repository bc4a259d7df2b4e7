#include "app/gamestate.h"
#include "dynamics/parts.h"   // ControlChannelCount

#include <gtest/gtest.h>

#include <string>

TEST(GameState, RecordsStartWithTheirDefaults)
{
    EXPECT_EQ(TheGameState.run_state, 0);
    EXPECT_EQ(TheGameState.game_type, 10);
    EXPECT_EQ(TheGameState.crash_delay, 2.0f);
    EXPECT_EQ(TheGameState.current_aircraft, nullptr);
    EXPECT_STREQ(TheGameState.scenery, "");
    EXPECT_EQ(TheGameState.hud_formats[3], nullptr);

    EXPECT_STREQ(TheAircraftState.name, "");
    EXPECT_EQ(TheAircraftState.next, nullptr);
    EXPECT_EQ(TheAircraftState.meshes, nullptr);
    EXPECT_EQ(TheAircraftState.part_list, nullptr);
    for (float c : TheAircraftState.channels) EXPECT_EQ(c, 0);
    EXPECT_EQ(sizeof TheAircraftState.channels / sizeof(float), size_t(ControlChannelCount));
}
