/*
 * Checks the random draws in three ways: fixed sequences for two seeds, the range and mean of a
 * million draws, and the seed taken at start-up. The generator keeps its state between calls, so
 * each test sets a seed before it draws, and the same seed replays the same draws.
 */
#include "engine/system/zrsystem.h"

#include <string>

#include "support/zrtest.h"

// First draws of the published generator, computed once by a separate script of it.
TEST(Random, FirstDrawsMatchThePublishedGenerator)
{
    struct { int32_t seed; float draws[8]; } cases[] = {
        {1, {0.28538093f, 0.253358215f, 0.0934685394f, 0.608496964f, 0.903420329f,
             0.195873201f, 0.462953568f, 0.939021409f}},
        {12345, {0.0271993261f, 0.0589527823f, 0.239167884f, 0.0243494324f, 0.114989616f,
                 0.701181948f, 0.603950977f, 0.427812994f}},
    };
    for (const auto& c : cases) {
        zrsystem_seedrandom(c.seed);
        for (int i = 0; i < 8; i++) EXPECT_EQ(zrsystem_random(), c.draws[i]) << c.seed << " " << i;
    }
    // Seeds below 1 are taken as 1.
    zrsystem_seedrandom(0);
    EXPECT_EQ(zrsystem_random(), 0.28538093f);
}

TEST(Random, DrawsStayInsideZeroToOne)
{
    zrsystem_seedrandom(987654321);
    double sum = 0;
    const int draws = 1000000;
    for (int i = 0; i < draws; i++) {
        float r = zrsystem_random();
        ASSERT_GT(r, 0.0f) << i;
        ASSERT_LT(r, 1.0f) << i;
        sum += r;
    }
    // For even draws the mean of a million strays by about 0.0003, so 0.002 leaves wide room. The
    // fixed seed makes the sum the same on each run.
    EXPECT_NEAR(sum / draws, 0.5, 0.002);
}

class RandomInit : public ZrTempDir {};

TEST_F(RandomInit, SeedComesFromTheCounterAndIsLogged)
{
    zrsystem_resetlog();
    zrsystem_initrandom();
    std::string line = zrsystem_loglinefromend(1);
    int seed = 0;
    ASSERT_EQ(sscanf(line.c_str(), "zrsystem:  init random with %d", &seed), 1) << line;
    EXPECT_GE(seed, 1);
    // The logged seed reproduces the sequence.
    float first = zrsystem_random(), second = zrsystem_random();
    // Two draws came after the logged seed, so seeding again must give those same two in order.
    zrsystem_seedrandom(seed);
    EXPECT_EQ(zrsystem_random(), first);
    EXPECT_EQ(zrsystem_random(), second);
}
