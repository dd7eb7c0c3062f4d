// A world's own tests: transcripts of typed lines and the output expected
// after each, played in-process on the checker's machine with a clock that
// moves only when the transcript says so.
#pragma once
#include <ostream>
#include <string>
#include <vector>

// One block of a transcript: what starts it (the game's start, a typed
// line, a pause) and the lines up to the next.
struct tblock {
    enum kinds { START, TYPED, WAIT };
    kinds kind = START;
    int line = 0;                   // 1-based line of the block's directive; START: 1
    std::string text;               // TYPED: the line typed; WAIT: the directive as written
    int seconds = 0;                // WAIT
    std::vector<std::string> raw;   // the block's lines as written, its directive first
    std::vector<std::string> lead;  // comments (and @player) before its first output line
    std::vector<std::string> rest;  // its other comments, among or after its output
    std::vector<std::string> expected;  // the output lines, unescaped
};

struct transcript {
    std::string path;
    std::string player;  // @player, as written; empty for a new character
    int playerline = 0;
    std::vector<tblock> blocks;  // blocks[0] is the start
    bool crlf = false;           // its lines end in CR LF, and are written back so
};

// Reads a transcript; "" or "FILE:LINE: why" for one that cannot be used.
std::string read_transcript(const std::string &path, transcript *t);
// The transcript's text, each block's output given by `got` (one list of
// lines a block, or the block's own when got is empty).
std::string transcript_text(const transcript &t, const std::vector<std::vector<std::string>> &got);

// Plays the transcript at path in the world in dir. Differences go to out;
// with update, the transcript is rewritten with what the game printed.
// 0 every output as expected (or updated), 1 a difference or a world the
// game cannot load (the checker's messages go to out), 2 a transcript that
// cannot be read or written (its message goes to err).
int play_transcript(const std::string &path, const std::string &dir, bool update,
                    std::ostream &out, std::ostream &err);

// The line ends and the unified diff of two lists of lines, as --play
// shows a difference.
std::string unified_diff(const std::vector<std::string> &a, const std::vector<std::string> &b);
