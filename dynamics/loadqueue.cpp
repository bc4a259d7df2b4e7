/*
 * Fills the fixed sound command list: rewind, append, then write the end mark before running it.
 */
#include "dynamics/loadqueue.h"

SoundCommand LoadQueue[LoadQueueRows];
int32_t LoadQueueCursor = 0;

void LoadQueueRewind() { LoadQueueCursor = 0; }

void LoadQueueAppend(int32_t code, void* subject, zrsoundslot** result)
{
    // Row 62 is the last one filled, leaving row 63 for SoundEnd.
    if (LoadQueueCursor < 0 || LoadQueueCursor >= LoadQueueRows - 1) return;
    LoadQueue[LoadQueueCursor++] = {code, subject, result};
}

void LoadQueueEnd()
{
    int32_t at = LoadQueueCursor;
    if (at < 0) at = 0;
    if (at > LoadQueueRows - 1) at = LoadQueueRows - 1;
    LoadQueue[at] = {SoundEnd, nullptr, nullptr};
}
