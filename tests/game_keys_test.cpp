// Typed input at its limits: every key code, lines longer than the buffer
// and pastes far longer still. Nothing is stored past response, the echo
// shows exactly what was stored, and the next line is answered normally.
#include "support.h"
#include "game/state.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <cstring>
#include <filesystem>

namespace {

const std::string PROMPT = "<27hp 90m 80mv leader: 100%> ";

// The echo of the first command line: what follows the first prompt, up to
// the line end that Enter echoes.
std::string first_echo(const std::string &raw)
{
    size_t p = raw.find(PROMPT);
    if (p == std::string::npos)
        return "<no prompt>";
    p += PROMPT.size();
    size_t e = raw.find("\r\n", p);
    return raw.substr(p, e == std::string::npos ? std::string::npos : e - p);
}

// Sessions leave their folders behind; these tests make hundreds.
struct tidy {
    const session &s;
    ~tidy() { std::filesystem::remove_all(s.dir); }
};

size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        n++;
    return n;
}

TEST(Keys, EveryByteValue)
{
    for (int b = 0; b < 256; b++) {
        SCOPED_TRACE("key code " + std::to_string(b));
        session s(tiny_world());
        tidy tidy_s{s};
        s.type("x").key(b).type("\r").line("quit");
        std::string out = s.run();
        bool printable = b >= 32 && b <= 127;
        std::string stored = b == 8 ? "" : printable ? std::string("x") + (char)b : "x";
        std::string echo = b == 8 ? "x\b \b" : stored;
        if (b == 13) {
            // Enter itself: the line x, then an empty line.
            EXPECT_EQ(first_echo(s.raw()), "x");
            EXPECT_STREQ(lastrep, "");
        } else {
            EXPECT_EQ(first_echo(s.raw()), echo);
            EXPECT_STREQ(lastrep, stored.c_str());
        }
        EXPECT_EQ(count(out, "What!?!\n"), b == 8 ? 0u : 1u);
        EXPECT_NE(out.find(PROMPT + "quit\r\n"), std::string::npos);
        EXPECT_EQ(s.status, 1);
    }
}

struct longline {
    int typed;        // characters typed before Enter
    int backspaces;   // then this many Backspaces
    int stored;       // what response holds
    bool dispatched;  // 55 characters or fewer reach the command table
};

TEST(Keys, LinesAtAndPastTheBuffer)
{
    const longline table[] = {
        {55, 0, 55, true}, {56, 0, 56, false}, {58, 0, 58, false}, {59, 0, 59, false},
        {60, 0, 59, false}, {200, 0, 59, false}, {70, 11, 48, true}, {61, 4, 55, true},
    };
    for (const longline &c : table) {
        SCOPED_TRACE(std::to_string(c.typed) + " typed, " + std::to_string(c.backspaces) + " rubbed out");
        std::string rubs;
        for (int i = 0; i < c.backspaces; i++)
            rubs += "\b \b";
        std::string echo = std::string((size_t)std::min(c.typed, 59), 'a') + rubs;

        session s(tiny_world());

        tidy tidy_s{s};
        s.type(std::string((size_t)c.typed, 'a'));
        for (int i = 0; i < c.backspaces; i++)
            s.key(8);
        s.type("\r").line("quit");
        std::string out = s.run();
        EXPECT_EQ(first_echo(s.raw()), echo);
        EXPECT_EQ(lastrep, std::string((size_t)c.stored, 'a'));
        EXPECT_EQ(count(out, "What!?!\n"), c.dispatched ? 1u : 0u);

        // The line after it is answered as usual.
        session t(tiny_world());
        tidy tidy_t{t};
        t.type(std::string((size_t)c.typed, 'a'));
        for (int i = 0; i < c.backspaces; i++)
            t.key(8);
        t.type("\r").line("look").line("quit");
        out = t.run();
        EXPECT_EQ(count(out, "The square.\nA wide square.\n"), 2u) << out;
        EXPECT_EQ(t.status, 1);
    }
}

TEST(Keys, PasteOfTenThousand)
{
    // One line: only the first 59 characters are stored or shown.
    session s(tiny_world());
    tidy tidy_s{s};
    s.type(std::string(10000, 'z') + "\r").line("look").line("quit");
    std::string out = s.run();
    EXPECT_EQ(first_echo(s.raw()), std::string(59, 'z'));
    EXPECT_EQ(count(out, std::string(60, 'z')), 0u);
    EXPECT_EQ(count(out, "What!?!\n"), 0u);
    EXPECT_EQ(count(out, "The square.\nA wide square.\n"), 2u);
    EXPECT_STREQ(lastrep, "look");

    // Two thousand short lines: every one answered, none lost.
    std::string paste;
    while (paste.size() < 10000)
        paste += "look\r";
    session t(tiny_world());
    tidy tidy_t{t};
    t.type(paste).line("quit");
    out = t.run();
    EXPECT_EQ(count(out, "The square.\nA wide square.\n"), 1 + paste.size() / 5);
    EXPECT_EQ(t.status, 1);

    // Every key code, over and over, then a plain command.
    std::string noise;
    for (int i = 0; i < 10000; i++)
        noise += (char)(i * 7 % 256 == 13 ? 'q' : i * 7 % 256);
    session u(tiny_world());
    tidy tidy_u{u};
    u.type(noise + "\r").line("look").line("quit");
    out = u.run();
    EXPECT_LT(strlen(lastrep), sizeof lastrep);
    EXPECT_EQ(count(out, "The square.\nA wide square.\n"), 2u);
    for (unsigned char c : u.raw())
        ASSERT_TRUE(c >= 32 || c == '\n' || c == '\r' || c == '\b' || c == 27) << (int)c;
    for (unsigned char c : u.raw())
        ASSERT_LT(c, 128) << "a high byte was echoed";
}

// Answers beyond 32 bits read alike on every machine: a 32-bit long
// would wrap them.
TEST(Keys, AnswersReadInSixtyFourBits)
{
    const std::pair<const char *, const char *> cases[] = {
        {"2147483648", "You have scored 2147483648 exp"},
        {"4294967295", "You have scored 4294967295 exp"},
        {"4294967296", "You have scored 4294967295 exp"},
        {"99999999999", "You have scored 4294967295 exp"},
    };
    for (auto &[answer, shows] : cases) {
        session s(tiny_world());
        std::string out = s.line("exp").line(answer).line("score").line("quit").run();
        EXPECT_NE(out.find(shows), std::string::npos) << answer << "\n" << out;
    }
}

TEST(Keys, PastedAnswers)
{
    // A number answer keeps what its buffer holds; the rest is neither stored nor shown.
    session s(tiny_world());
    tidy tidy_s{s};
    s.line("exp").line(std::string(10000, '9')).line("score").line("quit");
    std::string out = s.run();
    EXPECT_NE(out.find("How much experience do you want: " + std::string(79, '9') + "\n"), std::string::npos);
    EXPECT_EQ(count(out, std::string(80, '9')), 0u);
    EXPECT_NE(out.find("You have scored 4294967295 exp"), std::string::npos);

    // A pasted name is refused as too long, and the question comes again.
    files w = tiny_world();
    w.erase("player.dat");
    session t(w);
    tidy tidy_t{t};
    t.line(std::string(10000, 'N')).line("Bob").type("\r").line("save").line("quit");
    out = t.run();
    EXPECT_NE(out.find("Sorry, but your name must be 15 characters or less.\n"
                       "Ah, I see we have a new player!  What is your name? Bob\n"),
              std::string::npos);
    EXPECT_EQ(count(out, std::string(256, 'N')), 0u);
    EXPECT_NE(out.find("Saving Bob...\n"), std::string::npos);
}

}  // namespace
