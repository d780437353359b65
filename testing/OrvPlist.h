// Property lists written by Python's plistlib, from a Python literal (a dict or a list), for
// fixtures that the program's own property-list reader must then read. Any thread.
#pragma once

#include <string>

#include "testing/OrvShell.h"

// Writes the literal to `path`; false when Python refused it or could not write the file.
inline bool OrvWritePlist(const std::string& path, const std::string& literal) {
    return OrvRunProgram({"python3", "-c",
                          "import ast, plistlib, sys\n"
                          "with open(sys.argv[1], 'wb') as f:\n"
                          "    plistlib.dump(ast.literal_eval(sys.argv[2]), f)\n",
                          path, literal})
               .status == 0;
}
