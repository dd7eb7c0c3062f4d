// The game's terminal as the editor uses it: the terminal platform's files
// built a second time with their plat_ verbs named term_ (CMakeLists.txt),
// and tty.cpp, the editor's hold on it. The editor's own plat_ verbs hand
// the screen to these while a room is shown or a line typed.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- the terminal platform, renamed ----
void term_write(const char *s, size_t n);
void term_write_err(const char *s, size_t n);
void term_flush();
bool term_kbhit(uint32_t wake);
int term_getch();
uint32_t term_time();
void term_cls();
void term_locate(int row, int col);
void term_move(int rows, int cols);
int term_columns();
bool term_get_rc(int *row, int *col);
void term_set_ansi(bool on);

// ---- tty.cpp ----
// A person at a terminal: its modes are taken (raw until term_raw(false)),
// Ctrl-Z and resizes go as in the game, and every signal that would end
// the editor puts the modes back first. False when not at a terminal.
bool term_open();
// Raw keys while a line is typed; the modes as found between lines.
void term_raw(bool on);
// A Ctrl-C came since the last look (it drops the line, never the editor).
bool term_interrupted();
// The terminal lent to another program ($EDITOR, the pager) and taken back:
// meanwhile Ctrl-C and Ctrl-\ are that program's and Ctrl-Z stops both.
void term_lend(bool lent);
