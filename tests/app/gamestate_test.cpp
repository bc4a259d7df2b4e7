/*
 * Checks the starting values of the two global records, then the copying between an aircraft's
 * model matrix and its pose rows in each direction, on a local aircraft.
 */
#include "app/gamestate.h"
#include "dynamics/parts.h"   // ControlChannelCount

#include <gtest/gtest.h>

#include <string>

TEST(GameState, RecordsStartWithTheirDefaults)
{
    // These are the process-wide records themselves, not fresh copies, so the checks hold only if
    // nothing has written to them earlier in the run.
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
    // Ties the array's length to the channel count, so the two must change together.
    EXPECT_EQ(sizeof TheAircraftState.channels / sizeof(float), size_t(ControlChannelCount));
}

// Row r, column c of pose_rows is component r of model_matrix's column c, both ways.
TEST(GameState, PoseRowsAreTheModelMatrixTransposed)
{
    AircraftState a;
    // Element c * 4 + r holds 4c + r + 1, so a swapped index shows: row 0, column 3 must read 13.
    for (int i = 0; i < 16; i++) a.model_matrix[i] = float(i + 1);
    AircraftPoseRowsFromMatrix(a);
    EXPECT_EQ(a.pose_rows[0 * 4 + 3], 13.0f);   // position x
    EXPECT_EQ(a.pose_rows[2 * 4 + 0], 3.0f);    // forward z
    EXPECT_EQ(a.pose_rows[1 * 4 + 2], 10.0f);   // up y
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(a.pose_rows[r * 4 + c], a.model_matrix[c * 4 + r]);

    // Values from 100 up cannot be mistaken for the 1 to 16 left in model_matrix by the first
    // half.
    for (int i = 0; i < 16; i++) a.pose_rows[i] = float(100 + i);
    AircraftMatrixFromPoseRows(a);
    EXPECT_EQ(a.model_matrix[12], 103.0f);
    EXPECT_EQ(a.model_matrix[2], 108.0f);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) EXPECT_EQ(a.model_matrix[c * 4 + r], a.pose_rows[r * 4 + c]);
}
