// The walk-through's reader refuses what is not a step, so that a mistyped
// line fails before any edition replays the scenario instead of being
// skipped by one of them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/walkthrough.h"
#include "tests/e2e/x_session.h"

namespace {

TEST(WalkthroughReader, RefusesEveryLineThatIsNotAStepNamingItsLine) {
    std::istringstream lines(read_file(scenario_path("not_steps.txt")));
    int cases = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        ++cases;
        std::vector<WalkStep> steps;
        std::string error;
        EXPECT_FALSE(read_walkthrough_text("title Glintvale\n" + line + "\n", "case", &steps, &error)) << line;
        EXPECT_EQ(error.rfind("case:2: ", 0), 0u) << line << ": " << error;
    }
    EXPECT_GT(cases, 20);
}

TEST(WalkthroughReader, ReadsTheWheelAtTheCentreOrAtAPoint) {
    std::vector<WalkStep> steps;
    std::string error;
    ASSERT_TRUE(read_walkthrough_text("wheel -2\n  wheel 3 at 10 20  \n", "case", &steps, &error)) << error;
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].verb, WalkVerb::WHEEL);
    EXPECT_EQ(steps[0].count, -2);
    EXPECT_EQ(steps[0].to.x, CLIENT_WIDTH / 2);
    EXPECT_EQ(steps[0].to.y, CLIENT_HEIGHT / 2);
    EXPECT_EQ(steps[1].count, 3);
    EXPECT_EQ(steps[1].to.x, 10);
    EXPECT_EQ(steps[1].to.y, 20);
    EXPECT_EQ(steps[1].line, 2);
}

}  // namespace
