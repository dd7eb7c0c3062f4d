// Start-up, the main loop and its continuation points.
#include "support.h"
#include <gtest/gtest.h>

TEST(Startup, BannerThenRoom)
{
    session s(tiny_world());
    std::string out = s.line("quit").run();
    EXPECT_EQ(s.status, 1);
    EXPECT_NE(out.find("Check out room #45!\n"), std::string::npos);
    EXPECT_NE(out.find("Press enter to continue..Loading data files...The square.\nA wide square.\n\n<27hp 90m 80mv leader: 100%> quit\r\n"), std::string::npos) << out;
}
