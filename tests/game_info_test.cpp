// The info report: the five sentences from the facts a platform gives.
#include "support.h"
#include "console/console.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Builds a baseline that each test then alters only where it needs to: drive C, noon, Sunday,
// January 1. Weekdays count from 0 for Sunday, while months count from 1.
sysfacts dos(int major, int minor)
{
    // The empty braces zero every field not set below, so minutes, seconds and hundredths print as
    // 0 and the mouse counts as absent.
    sysfacts f = {};
    f.dos_major = major;
    f.dos_minor = minor;
    f.drive = 'C';
    f.hour = 12;
    f.wday = 0;
    f.month = 1;
    f.mday = 1;
    return f;
}

// Feeds the facts straight to infofacts, with no session or typed command. The reset comes first
// because the whole output is returned and must hold this one report alone.
std::string report(const sysfacts &f)
{
    fake_reset(0, "/tmp");
    infofacts(&f);
    return fake_output();
}

// The n-th line of the report (0: the blank line before it).
std::string line(const std::string &text, int n)
{
    size_t p = 0;
    for (int i = 0; i < n && p != std::string::npos; i++)
        p = text.find('\n', p) + 1;
    // The final + 1 keeps the line end, so expected strings must finish with one too. For
    // "\nA\nB\n" and n = 2, p goes from 0 to 1 to 3 and the result is "B\n".
    return text.substr(p, text.find('\n', p) + 1 - p);
}

}  // namespace

TEST(Info, WholeReportFromDosFacts)
{
    sysfacts f = dos(6, 22);
    f.drive = 'A' + 2;
    f.mouse = true;
    EXPECT_EQ(report(f), "\nYou are currently running DOS version 6.22.\n"
                         "You are currently on drive C:.\n"
                         "You have a mouse driver loaded.\n"
                         "The current time is:  12:0:0.0 PM\n"
                         "The current date is:  Sunday, January 1\n");
}

TEST(Info, Versions)
{
    // A major number of 20 is shown as OS/2 with the number divided by ten, giving 2.30, while 10
    // is still plain DOS. Minor numbers get no padding: 5 prints as 6.5, not 6.05.
    struct tcase {
        int major, minor;
        std::string shows;
    } cases[] = {
        {6, 22, "You are currently running DOS version 6.22.\n"},
        {20, 30, "You are currently running OS/2 version 2.30.\n"},
        {10, 0, "You are currently running DOS version 10.0.\n"},
        {3, 30, "You are currently running DOS version 3.30.\n"},
        {6, 5, "You are currently running DOS version 6.5.\n"},
    };
    for (auto &c : cases)
        EXPECT_EQ(line(report(dos(c.major, c.minor)), 1), c.shows) << c.major << "." << c.minor;
}

TEST(Info, Times)
{
    // Hours from 13 up lose twelve and noon stays 12 PM, but midnight prints as 0 AM, not 12. No
    // part is padded, so 13, 5, 9, 7 becomes 1:5:9.7 PM.
    struct tcase {
        int hour, min, sec, hund;
        std::string shows;
    } cases[] = {
        {12, 0, 0, 0, "The current time is:  12:0:0.0 PM\n"},
        {12, 5, 0, 0, "The current time is:  12:5:0.0 PM\n"},
        {11, 59, 59, 99, "The current time is:  11:59:59.99 AM\n"},
        {0, 0, 0, 0, "The current time is:  0:0:0.0 AM\n"},
        {0, 30, 15, 50, "The current time is:  0:30:15.50 AM\n"},
        {23, 59, 59, 99, "The current time is:  11:59:59.99 PM\n"},
        {13, 5, 9, 7, "The current time is:  1:5:9.7 PM\n"},
    };
    for (auto &c : cases) {
        sysfacts f = dos(6, 22);
        f.hour = c.hour;
        f.min = c.min;
        f.sec = c.sec;
        f.hund = c.hund;
        EXPECT_EQ(line(report(f), 4), c.shows) << c.hour;
    }
}

TEST(Info, Dates)
{
    struct tcase {
        int wday, month, mday;
        std::string shows;
    } cases[] = {
        {0, 1, 1, "The current date is:  Sunday, January 1\n"},
        {1, 3, 4, "The current date is:  Monday, March 4\n"},
        {6, 12, 31, "The current date is:  Saturday, December 31\n"},
        {3, 9, 17, "The current date is:  Wednesday, September 17\n"},
    };
    for (auto &c : cases) {
        sysfacts f = dos(6, 22);
        f.wday = c.wday;
        f.month = c.month;
        f.mday = c.mday;
        EXPECT_EQ(line(report(f), 5), c.shows) << c.wday << " " << c.month;
    }
}

TEST(Info, HostWithoutDos)
{
    // With a negative major number the system's own name and release are printed, and with drive 0
    // the place stands where the drive letter would.
    sysfacts f = dos(-1, 0);
    strcpy(f.osname, "Linux");
    strcpy(f.osrelease, "6.1");
    f.drive = 0;
    strcpy(f.place, "/home");
    f.mouse = false;
    std::string out = report(f);
    EXPECT_EQ(line(out, 1), "You are currently running Linux version 6.1.\n");
    EXPECT_EQ(line(out, 2), "You are currently on drive /home.\n");
    EXPECT_EQ(line(out, 3), "You don't have a mouse driver loaded.\n");
}

TEST(Info, CommandReportsThePlatformsFacts)
{
    // The drive here is a number counted from 0 for A, so 2 must come out as C:, whereas sysfacts
    // holds the letter itself.
    struct tcase {
        int major, minor, drive;
        std::string version, drive_line;
    } cases[] = {
        {6, 22, 2, "DOS version 6.22.", "drive C:."},
        {20, 30, 0, "OS/2 version 2.30.", "drive A:."},
        {10, 0, 3, "DOS version 10.0.", "drive D:."},
    };
    for (auto &c : cases) {
        session s(tiny_world());
        // These must be in place before run() plays the queued lines, since the info command
        // gathers its facts then. Date and mouse are left at the fake platform's defaults.
        fake_opts().dos_major = c.major;
        fake_opts().dos_minor = c.minor;
        fake_opts().dos_drive = c.drive;
        fake_opts().hour = 23;
        fake_opts().min = 59;
        fake_opts().sec = 59;
        fake_opts().hund = 99;
        std::string out = s.line("info").line("quit").run();
        EXPECT_EQ(reply(out, "info"), "\nYou are currently running " + c.version + "\n"
                                      "You are currently on " + c.drive_line + "\n"
                                      "You don't have a mouse driver loaded.\n"
                                      "The current time is:  11:59:59.99 PM\n"
                                      "The current date is:  Sunday, January 1\n");
    }
}
