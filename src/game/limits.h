// The world's limits: the sizes of the global records and what the data
// files can put in them, kept in one place for the game, the checker and
// the editor. Every size a reader or a check needs follows from these.
#pragma once

// ---- rooms and exits ----
constexpr int MAXROOMS = 200;    // rows of the exit table beyond row 0
constexpr int NOEXIT = 0;
constexpr int BLOCKED = 200;     // an exit walking and wandering refuse, fleeing takes

// ---- objects and NPCs ----
constexpr int MAXOBJS = 50;      // records of obj: the most objects obj.dat gives
constexpr int MAXNPCS = 100;     // the most NPCs npc.dat makes
constexpr int OBJSIZE = MAXOBJS;
constexpr int NPCSIZE = MAXNPCS + 1;  // the last record is the loader's buffer
constexpr int NPCBUF = MAXNPCS;
// The numbers line of an object record and of an NPC type record.
constexpr int OBJNUMBERS = 8;
constexpr int NPCNUMBERS = 14;

// ---- the text fields of an object or NPC ----
// Sizes of the fields, then the reads that fill them: a read keeps one
// character fewer than it asks for and drops the last (the line end), so a
// line of the file fits whole when it holds at most read - 2 characters.
constexpr int TITLESIZE = 81, TITLEREAD = 80;
constexpr int SMALLSIZE = 40, SMALLREAD = 40;
constexpr int SYNSIZE = 30, SYNREAD = 30;
constexpr int NSYNS = 5;         // syn[0] stays empty, 1..4 are loaded
constexpr int TITLEMAX = TITLEREAD - 2;
constexpr int SMALLMAX = SMALLREAD - 2;
constexpr int SYNMAX = SYNREAD - 2;

// ---- lines of the room and help files ----
constexpr int TEXTREAD = 80;     // a room or help line is read in pieces of 79
constexpr int TEXTMAX = TEXTREAD - 2;  // a room line the screen shows whole
constexpr int SCREENLINE = 79;   // a screen line; the terminal wraps a longer one mid-word

// ---- the player ----
constexpr int NAMESIZE = 20, PTITLESIZE = 70;
constexpr int MAXLEVEL = 30;

// ---- what the player carries and wears ----
constexpr int INVSIZE = 45;      // inv
constexpr int INVBKSIZE = 65;    // invbk, its packing buffer
constexpr int INVUSED = 40;      // entries of inv and invbk that are used
constexpr int EQUIPSIZE = 20;    // equipinv: slots 0..19, of which 18 are named
constexpr int NSLOTS = 18;       // bpos: slot 0 and the 17 of wearing, wielding, holding
constexpr int WIELDED = 16, HELD = 17;

// ---- the typed line ----
constexpr int LINESIZE = 60;     // response and lastrep
constexpr int LINELONG = 55;     // a longer line is refused
constexpr int WORDSIZE = 20;     // an object's or NPC's name as typed: 19 characters
constexpr int PROMPTSIZE = 40;

// ---- the message queue ----
constexpr int QLINES = 25;
constexpr int QWIDTH = 80;
