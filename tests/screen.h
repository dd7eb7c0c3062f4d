// A small terminal for the tests: what a screen would show after the bytes a
// program wrote, drawn as xterm draws them (the wait to wrap at the end of a
// row, scrolling at the bottom, a line feed that also returns the carriage,
// and the few escapes the game sends). Checks of the screen are made against
// this, not against the bytes the code happens to send.
#pragma once
#include <string>
#include <vector>

struct screen {
    int rows, cols;
    int r = 0, c = 0;      // the cursor, 0-based
    bool wrap = false;     // the last column was written: the next character wraps
    bool markers;          // the fake's <CLS> and <AT r,c> stand for clearing and placing
    bool literal = false;  // a console that shows escapes as text: ESC as "^["

    explicit screen(int cols = 80, int rows = 25, bool markers = true);
    void feed(const std::string &bytes);
    // The window takes a new width. A terminal that reflows (tmux, screen,
    // rxvt-unicode) joins the rows a line wrapped over and splits them again,
    // its cursor staying on its character; one that does not (xterm) cuts or
    // pads each row and keeps its cursor within the window.
    void resize(int cols, bool reflow);
    // Row i as shown, without the blanks at its end.
    std::string row(int i) const;
    // The row the cursor is on.
    std::string here() const { return row(r); }
    // Every row, without trailing blank rows, one "\n" after each.
    std::string text() const;

private:
    std::vector<std::vector<std::string>> cell;  // one UTF-8 character each
    std::vector<bool> wrapped;  // row i ran on into row i + 1 (printing wrapped it; erasing ends it)
    int esc = 0;           // 0 text, 1 after ESC, 2 in CSI, 3 after ESC O
    std::string param;
    void linefeed();
    void csi(char final);
};
