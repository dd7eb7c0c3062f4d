// The info report on the machine the game runs on.
#include "console/console.h"

// Prints a five-line report in two steps: info collects the machine's facts into one struct, and
// infofacts formats whatever struct it is given without asking the platform anything.
static const char *const days[7] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
static const char *const months[12] = {"January", "February", "March", "April",
                                       "May", "June", "July", "August",
                                       "September", "October", "November", "December"};

void infofacts(const sysfacts *f)
{
    // A negative major number means no DOS version to report, so the name and release strings are
    // used; 0 still counts as DOS.
    if (f->dos_major >= 0) {
        // From 20 up the major number holds ten times the OS/2 one: 20 and 30 print as 2.30.
        if (f->dos_major < 20)
            outf("\nYou are currently running DOS version %d.%d.\n", f->dos_major, f->dos_minor);
        else
            outf("\nYou are currently running OS/2 version %d.%d.\n", f->dos_major / 10, f->dos_minor);
    } else {
        outf("\nYou are currently running %s version %s.\n", f->osname, f->osrelease);
    }
    // A zero drive letter selects the place string instead.
    if (f->drive)
        outf("You are currently on drive %c:.\n", f->drive);
    else
        outf("You are currently on drive %s.\n", f->place);
    if (f->mouse)
        outs("You have a mouse driver loaded.\n");
    else
        outs("You don't have a mouse driver loaded.\n");
    // Noon and the hours after it are PM; 12 keeps its number, midnight shows as 0.
    const char *suffix = "AM";
    int hour = f->hour;
    if (hour >= 12)
        suffix = "PM";
    if (hour > 12)
        hour -= 12;
    // Nothing is zero-padded: 14:05:09 and 7 hundredths print as 2:5:9.7 PM.
    outf("The current time is:  %d:%d:%d.%d %s\n", hour, f->min, f->sec, f->hund, suffix);
    // Days count from 0 for Sunday, months from 1; a value out of range falls back to Sunday or
    // January, so the tables are never read past their ends.
    int wd = f->wday >= 0 && f->wday < 7 ? f->wday : 0;
    int mo = f->month >= 1 && f->month <= 12 ? f->month - 1 : 0;
    outf("The current date is:  %s, %s %d\n", days[wd], months[mo], f->mday);
}

void info()
{
    sysfacts f = {};
    plat_sysfacts(&f);
    infofacts(&f);
}
