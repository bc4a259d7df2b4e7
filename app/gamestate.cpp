/*
 * Defines the two global state records and the transposing copies that carry an aircraft's pose
 * between its two forms.
 */
#include "app/gamestate.h"

GameState TheGameState;
AircraftState TheAircraftState;

void AircraftPoseRowsFromMatrix(AircraftState& a)
{
    // The translation's x, for example, goes from model_matrix[12] to pose_rows[3].
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) a.pose_rows[r * 4 + c] = a.model_matrix[c * 4 + r];
}

void AircraftMatrixFromPoseRows(AircraftState& a)
{
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++) a.model_matrix[c * 4 + r] = a.pose_rows[r * 4 + c];
}
