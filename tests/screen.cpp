/*
 * Turns a stream of bytes into a grid of character cells with a cursor. Bytes pass through a small
 * state machine that either writes a cell, moves the cursor or collects an escape sequence, which
 * is then carried out on the grid. Writing in the last column only sets a wait to wrap, and the
 * next character makes the move and marks the row as continued. Those marks let a change of width
 * join the rows of one line and split them anew.
 */
#include "screen.h"
#include <cstdio>

screen::screen(int cols_, int rows_, bool markers_)
    : rows(rows_), cols(cols_), markers(markers_),
      cell((size_t)rows_, std::vector<std::string>((size_t)cols_, " ")), wrapped((size_t)rows_, false)
{
}

void screen::resize(int ncols, bool reflow)
{
    if (!reflow) {
        for (auto &line : cell)
            line.resize((size_t)ncols, " ");
        cols = ncols;
        // Without reflow the cursor is only pulled inside the new width, and the wait to wrap is
        // dropped. The marks of continued rows stay.
        c = c < cols ? c : cols - 1;
        wrap = false;
        return;
    }
    // The lines as the program wrote them, and where the cursor stands in its own.
    std::vector<std::vector<std::string>> lines;
    size_t cline = 0, coff = 0;
    for (int i = 0; i < rows; i++) {
        // A row begins a new line unless the row above ran on into it.
        if (i == 0 || !wrapped[(size_t)i - 1])
            lines.emplace_back();
        if (i == r) {
            cline = lines.size() - 1;
            // The cursor becomes an offset into its joined line. A waiting cursor counts as one
            // past the last column: in a first row of 80 columns, column 79 with the wait set
            // gives 80, not 79.
            coff = lines.back().size() + (size_t)c + (wrap ? 1 : 0);
        }
        auto &l = lines.back();
        l.insert(l.end(), cell[(size_t)i].begin(), cell[(size_t)i].end());
    }
    std::vector<std::vector<std::string>> nrows;
    std::vector<bool> nwrapped;
    int nr = 0, nc = 0;
    for (size_t k = 0; k < lines.size(); k++) {
        auto &l = lines[k];
        size_t len = l.size();
        // Blanks at the end are padding and must not fill extra rows. The cursor's line is kept at
        // least as long as the cursor's offset, so that its place survives.
        while (len > 0 && l[len - 1] == " ")
            len--;
        if (k == cline && coff > len)
            len = coff;
        // Rounds up: 100 characters at width 40 take 3 rows. An empty line still takes one.
        size_t n = len == 0 ? 1 : (len + (size_t)ncols - 1) / (size_t)ncols;
        for (size_t j = 0; j < n; j++) {
            std::vector<std::string> row((size_t)ncols, " ");
            for (size_t x = 0; x < (size_t)ncols && j * (size_t)ncols + x < len && j * (size_t)ncols + x < l.size(); x++)
                row[x] = l[j * (size_t)ncols + x];
            nrows.push_back(row);
            nwrapped.push_back(j + 1 < n);
        }
        if (k == cline) {
            // The line's n rows were just added, so its first is at size minus n. Offset 100 at
            // width 40 lands on its third row, column 20.
            nr = (int)(nrows.size() - n + coff / (size_t)ncols);
            nc = (int)(coff % (size_t)ncols);
            // Offset 80 in an 80-character line at width 40 would point to a third row that does
            // not exist, so the cursor goes back to column 39 of the second.
            if (coff == len && coff > 0 && coff % (size_t)ncols == 0) {
                nr--;  // at the very end of a full row: waiting to wrap
                nc = ncols - 1;
            }
        }
    }
    // Blank rows at the bottom beyond the cursor are no lines.
    while ((int)nrows.size() > nr + 1 && nrows.back() == std::vector<std::string>((size_t)ncols, " "))
        nrows.pop_back(), nwrapped.pop_back();
    // Rows that no longer fit leave at the top, as in scrolling, and the cursor's row number moves
    // with them.
    while ((int)nrows.size() > rows) {
        nrows.erase(nrows.begin());
        nwrapped.erase(nwrapped.begin());
        nr--;
    }
    while ((int)nrows.size() < rows) {
        nrows.emplace_back((size_t)ncols, " ");
        nwrapped.push_back(false);
    }
    // A multiple of the width normally gives column 0, so together with the last column this picks
    // out the step back made above, and the wait to wrap is set again.
    bool full = nc == ncols - 1 && coff > 0 && coff % (size_t)ncols == 0;
    cell = nrows;
    wrapped = nwrapped;
    cols = ncols;
    r = nr < 0 ? 0 : nr;
    c = nc;
    wrap = full;
}

void screen::linefeed()
{
    if (r < rows - 1) {
        r++;
        return;
    }
    // At the bottom the cursor stays and the rows move up. The marks must shift together with the
    // cells, or they would describe the wrong rows.
    cell.erase(cell.begin());
    cell.emplace_back((size_t)cols, " ");
    wrapped.erase(wrapped.begin());
    wrapped.push_back(false);
}

void screen::csi(char final)
{
    // Reads up to two numbers, the second after ";". Characters other than digits and ";" are
    // ignored, and a missing number stays 0.
    int a = 0, b = 0, *v = &a;
    for (char ch : param) {
        if (ch == ';')
            v = &b;
        else if (ch >= '0' && ch <= '9')
            *v = *v * 10 + (ch - '0');
    }
    // For the cursor moves a missing or zero count means one step.
    int n = a > 0 ? a : 1;
    switch (final) {
    case 'A': r = r - n < 0 ? 0 : r - n; break;
    case 'B': r = r + n >= rows ? rows - 1 : r + n; break;
    case 'C': c = c + n >= cols ? cols - 1 : c + n; break;
    case 'D': c = c - n < 0 ? 0 : c - n; break;
    case 'H':
        // Positions in the sequence count from 1 and the fields from 0: "5;10" gives row 4, column
        // 9. Values beyond the window stop at its edge.
        r = (a > 0 ? a : 1) - 1;
        c = (b > 0 ? b : 1) - 1;
        r = r >= rows ? rows - 1 : r;
        c = c >= cols ? cols - 1 : c;
        break;
    case 'J':
        // Clearing everything leaves the cursor where it is. Any other number clears from the
        // cursor to the end, and the cleared rows no longer run on.
        if (a == 2) {
            for (auto &line : cell)
                for (auto &x : line)
                    x = " ";
            wrapped.assign((size_t)rows, false);
        } else {
            for (int j = c; j < cols; j++)
                cell[(size_t)r][(size_t)j] = " ";
            for (int i = r + 1; i < rows; i++)
                for (auto &x : cell[(size_t)i])
                    x = " ";
            for (int i = r; i < rows; i++)
                wrapped[(size_t)i] = false;
        }
        break;
    case 'K':
        for (int j = c; j < cols; j++)
            cell[(size_t)r][(size_t)j] = " ";
        wrapped[(size_t)r] = false;
        break;
    case 'm':
        return;  // colours leave the cursor and the wait to wrap alone
    default:
        break;
    }
    wrap = false;
}

void screen::feed(const std::string &bytes)
{
    for (size_t i = 0; i < bytes.size(); i++) {
        unsigned char ch = (unsigned char)bytes[i];
        // The state and the collected parameters are members, so an escape sequence may be split
        // between two calls.
        if (esc == 1) {
            esc = ch == '[' ? 2 : ch == 'O' ? 3 : 0;
            param.clear();
            continue;
        }
        if (esc == 2) {
            // A byte from 0x40 to 0x7e ends the sequence and names the action; anything before it
            // is kept as parameter text.
            if (ch >= 0x40 && ch <= 0x7e) {
                esc = 0;
                csi((char)ch);
            } else {
                param += (char)ch;
            }
            continue;
        }
        if (esc == 3) {
            esc = 0;
            continue;
        }
        if (markers && ch == '<') {
            if (bytes.compare(i, 5, "<CLS>") == 0) {
                param = "2";
                csi('J');
                r = c = 0;
                // Four, because the loop's own step passes the fifth character of the marker.
                i += 4;
                continue;
            }
            int row = 0, col = 0, len = 0;
            // The length is stored only once the closing ">" has matched, so len > 0 tells a whole
            // marker from a cut one. Unlike the escape, it counts rows and columns from 0.
            if (sscanf(bytes.c_str() + i, "<AT %d,%d>%n", &row, &col, &len) == 2 && len > 0) {
                r = row < rows ? row : rows - 1;
                c = col < cols ? col : cols - 1;
                wrap = false;
                i += (size_t)len - 1;
                continue;
            }
        }
        if (literal && ch == 27) {
            // The two characters go through the normal path and take up cells; the rest of the
            // sequence then prints as plain text.
            feed("^[");
            continue;
        }
        switch (ch) {
        case 27: esc = 1; continue;
        case '\r': c = 0; wrap = false; continue;
        case '\n': c = 0; wrap = false; linefeed(); continue;
        case '\b':
            // From the wait to wrap xterm steps back from the last column.
            if (c > 0)
                c--;
            wrap = false;
            continue;
        case '\t':
            // Goes to the next multiple of 8, so column 5 and column 0 both lead to 8, and stops
            // at the last column.
            c = (c / 8 + 1) * 8;
            if (c >= cols)
                c = cols - 1;
            continue;
        }
        if (ch < 0x20 || ch == 0x7f)
            continue;
        if (ch >= 0x80 && ch < 0xc0) {
            // More of the character just written.
            int pc = wrap ? c : c - 1;
            if (pc >= 0)
                cell[(size_t)r][(size_t)pc] += (char)ch;
            continue;
        }
        // The delayed wrap happens here, just before the next printed character. The row is marked
        // before the line feed, which may scroll it up along with its mark.
        if (wrap) {
            c = 0;
            wrap = false;
            wrapped[(size_t)r] = true;
            linefeed();
        }
        cell[(size_t)r][(size_t)c] = std::string(1, (char)ch);
        if (c == cols - 1)
            wrap = true;
        else
            c++;
    }
}

std::string screen::row(int i) const
{
    std::string s;
    for (const std::string &x : cell[(size_t)i])
        s += x;
    size_t e = s.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : s.substr(0, e + 1);
}

std::string screen::text() const
{
    int last = rows - 1;
    // Only blank rows at the bottom are left out; those between rows of text stay as empty lines.
    while (last >= 0 && row(last).empty())
        last--;
    std::string s;
    for (int i = 0; i <= last; i++)
        s += row(i) + "\n";
    return s;
}
