// The index files of a camera medium: the input read as the model-configuration file
// ("MODELCFG.IND") with every value and section bit asked, and as the volume-identity file
// ("VOLUMEID.IND") with its identity text.
#include <cstring>

#include "fuzz/support/OrvFuzz.h"
#include "platform/XpMediumIndexFile.h"

int OrvFuzzOne(const uint8_t* data, size_t size) {
    {
        Xp_MODELCFG_IND_File model(XpFromUtf8(OrvFuzzWriteWorkFile("MODELCFG.IND", data, size)));
        (void)model.IsValid();
        (void)model.GetWordAt4();
        uint8_t bytes[16];
        (void)model.CopyBytesAt8(bytes);
        (void)model.GetSectionABit7();
        (void)model.IsSectionBBit7Clear();
        (void)model.IsSectionCBit7Clear();
        (void)model.IsSectionCBit6Clear();
        (void)model.IsSectionCBit5Clear();
        (void)model.IsSectionDBit7Clear();
        (void)model.IsSectionDBit6Clear();
        (void)model.IsSectionDBit5Clear();
        (void)model.IsVersionNotBelow(1, 2);
        (void)model.HasSectionA();
        (void)model.HasSectionB();
        (void)model.HasSectionC();
        (void)model.HasSectionD();
    }
    {
        Xp_VOLUMEID_IND_File volume(XpFromUtf8(OrvFuzzWriteWorkFile("VOLUMEID.IND", data, size)));
        (void)volume.IsValid();
        (void)volume.GetIdText();
    }
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The records of the index-file tests: a model configuration with its signature, version and
    // every section, one with none, and a volume identity.
    std::string model(32, '\0');
    std::memcpy(model.data(), "SM\x01\x02\x34\x12", 6);
    for (int i = 8; i < 32; ++i) {
        model[i] = static_cast<char>(i * 37);
    }
    seeds.Add("model", model);
    std::string bare(32, '\0');
    std::memcpy(bare.data(), "SM\x00\x01", 4);
    std::memset(bare.data() + 16, 0xFF, 16);
    seeds.Add("model-bare", bare);
    seeds.Add("volume", std::string("\x01\x23\x45\x67\x89\xab\xcd\xef\x10", 9));
}
