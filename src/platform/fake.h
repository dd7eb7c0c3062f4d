// The fake machine for tests: a virtual clock, scripted keys and seconds,
// captured output, and switches for hang-up, a silent terminal and failing saves.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Back to a fresh machine: clock at `start`, no keys, empty capture, files in `dir`.
void fake_reset(uint32_t start, const std::string &dir);
// Queue keys; "\r" or "\n" ends a line.
void fake_type(const std::string &keys);
// Queue a pause: the clock moves on one second at each idle key test.
void fake_wait(int seconds);
// Queue a raw key code (e.g. 8 for Backspace, 200 for a high byte).
void fake_key(int code);
// Queue a hang-up: from then on the key functions report the end of input.
void fake_hangup();
// Queue a step that runs when the game next tests for a key at this point of
// the script (to set up or look at the game state mid-session).
void fake_call(std::function<void()> f);

// How often the game has found no key and gone to sleep since the reset.
int fake_sleeps();
uint32_t fake_now();
// For driving the clock rules directly: time goes on to t (a stall), or the
// calendar clock is set back to it.
void fake_set_now(uint32_t t);
// The calendar clock set on or back while no time passes.
void fake_step_clock(int64_t seconds);
std::string &fake_output();          // everything written since reset
std::string &fake_notes();           // everything plat_note wrote since reset
std::vector<std::string> &fake_sounds();  // "tone 80", "delay 10", "off"

struct fake_options {
    bool ansi = true;          // the terminal answers the cursor report
    bool no_color = false;
    bool reader = false;       // the player asked for a screen reader's mode
    bool speaker = true;       // tones are heard (a sound device opened)
    bool fail_save = false;    // plat_create fails
    bool interactive = false;  // a person types (the editing keys apply), not a script
    int columns = 0;           // the screen's width; 0 unknown
    // plat_stamp calls every file settled, however new: a test that changes
    // a file mid-session gives each version its own modification time (the
    // fake keeps file times in whole seconds). Off, files changed within the
    // last 2 seconds are unsettled, as on the real machine.
    bool settled_files = true;
    int dos_major = -1, dos_minor = 0;
    // The rest of the facts plat_sysfacts reports.
    int dos_drive = 2;         // 0 for A; used when dos_major >= 0
    bool mouse = false;
    std::string osname = "Fake", osrelease = "1.0", place = "/";
    int hour = 12, min = 0, sec = 0, hund = 0;
    int wday = 0, month = 1, mday = 1;
};
fake_options &fake_opts();

// Runs the whole game until it leaves; returns the exit status.
int fake_run();
// Runs one game function on the state the last run left (a fatal error
// inside it jumps back here); returns the exit status, or -1 when it returned.
int fake_run_one(void (*fn)());
