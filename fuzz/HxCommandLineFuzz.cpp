// The command line of the browser: the input's parts between zero bytes are the arguments
// (the program's name not included), fed to the browser's command-line record.
#include <string>
#include <string_view>
#include <vector>

#include "app/HxCommandLine.h"
#include "fuzz/support/OrvFuzz.h"

int OrvFuzzOne(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    for (size_t at = 0; at < input.size() && arguments.size() < 64;) {
        const size_t end = std::min(input.find('\0', at), input.size());
        arguments.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    HxCommandLine commandLine;
    HxParseCommandLine(arguments, commandLine);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The starts the suite's programs make: an import-data document, the import only, the
    // pick-up of waiting documents, bringing forward or not, and switches in other forms.
    const std::string nul(1, '\0');
    seeds.Add("import", "/i" + nul + "/home/u/.local/share/Kivo/ImportData/a.xml");
    seeds.Add("only", "-W" + nul + "/tmp/b.xml" + nul + "/b");
    seeds.Add("collect", "/c" + nul + "-f");
    seeds.Add("odd", "/" + nul + "--" + nul + "/ix" + nul + "/i" + nul + nul + "\xff\xfe");
}
