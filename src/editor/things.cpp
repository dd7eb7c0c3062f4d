// Objects, NPCs, help and the map: their commands join the editor here.
#include "editor/editor.h"

const std::vector<command> thing_commands = {};
