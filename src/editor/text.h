// The editor's text helpers, written once: case, numbers, words and lines.
#pragma once
#include <string>
#include <vector>

std::string lower(std::string s);
std::string upper(std::string s);
std::string num(long long v);
// A count with its noun agreeing: "1 edit", "2 edits".
std::string plural(long long n, const char *one, const char *many);
// s without the blanks and tabs around it.
std::string trim(const std::string &s);
// The words of s, split at blanks and tabs, as a command line is.
std::vector<std::string> words(const std::string &s);

// ---- lines, as the game's readers count them ----
// CR LF, a lone CR and LF each end one line.
// starts[i] is where line i+1 begins; the last entry is the size.
std::vector<size_t> linestarts(const std::string &t);
int nlines(const std::vector<size_t> &ls);
// Line n (1-based) without its line end.
std::string line_at(const std::string &t, const std::vector<size_t> &ls, int n);
// The lines of a text, each with its line end.
std::vector<std::string> cutlines(const std::string &text);
// One of those lines without its line end.
std::string bare(const std::string &line);
// The lines of a text a builder wrote in $EDITOR, line ends removed; blank
// lines at the end are the editor's, not the text's.
std::vector<std::string> editedlines(const std::string &t);
// The line end the file uses ("\r\n" when its first line ends so).
std::string eol_of(const std::string &t);
// Replaces lines [from, to) (1-based, to exclusive) with `with` (whole lines,
// line ends included).
std::string splice_lines(const std::string &t, const std::vector<size_t> &ls, int from, int to,
                         const std::string &with);

// ---- words wrapped ----
// The words of s in lines of at most width columns, broken at blanks; a
// word longer than a line stays whole on a line of its own. Runs of blanks
// between words become one.
std::vector<std::string> fillwords(const std::string &s, int width);
// Lines as paragraphs: each run of lines between blank lines joined and
// filled at blanks into lines of at most width, each begun with indent;
// one blank line kept between two, none before the first or after the last.
std::vector<std::string> fillparagraphs(const std::vector<std::string> &lines, int width,
                                        const std::string &indent);
