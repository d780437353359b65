// The ICC profile reader: the header and the tag table of a profile at the start of the
// stream, with every "desc" tag read, and the look-ups of the readers and the information panel.
#include "fuzz/support/OrvFuzz.h"
#include "imaging/XpIccProfile.h"
#include "imaging/XpIccProfileMaker.h"

namespace {

// Big-endian building of hand-made profiles, as the profile tests make them.
struct Bytes {
    // Grows at the end only; each method appends and returns the object, so a chain of calls reads
    // in file order.
    std::string b;
    Bytes& U32(uint32_t v) {
        // Shifts of 24, 16, 8 and 0 put the high byte first: 0x02100000 becomes 02 10 00 00.
        for (int s = 24; s >= 0; s -= 8) {
            b.push_back(static_cast<char>(v >> s));
        }
        return *this;
    }
    Bytes& U16(uint16_t v) {
        b.push_back(static_cast<char>(v >> 8));
        b.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& Sig(const char* s) { return U32(icc_tools::StringToSignature(s)); }
    // Writes exactly count bytes, cutting a longer text and filling a shorter one with zeros:
    // "Kivo" with 6 ends in two zeros.
    Bytes& Text(const std::string& s, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            b.push_back(i < s.size() ? s[i] : '\0');
        }
        return *this;
    }
};

std::string Profile(const std::vector<std::pair<const char*, Bytes>>& tags) {
    Bytes header;
    // The leading zero holds the place of the total size, filled in at the end. The fields must
    // add up to 128 bytes, which the offsets below rely on.
    header.U32(0).Sig("lcms").U32(0x02100000).Sig("mntr").Sig("RGB ").Sig("XYZ ");
    header.U16(2024).U16(2).U16(29).U16(13).U16(14).U16(15);
    header.Sig("acsp").Sig("APPL").U32(3).Sig("KIVO").U32(0x12345678).Text("", 8).U32(1);
    header.U32(0x0000F6D6).U32(0x00010000).U32(0x0000D32D).Sig("orva").Text("", 44);
    Bytes table;
    table.U32(static_cast<uint32_t>(tags.size()));
    // The first body follows the header, the tag count and 12 bytes per tag: 216 for seven tags.
    // Bodies are packed back to back, so after a 96-byte first body the second starts at 312.
    uint32_t offset = static_cast<uint32_t>(128 + 4 + 12 * tags.size());
    std::string bodies;
    for (const auto& [signature, body] : tags) {
        table.Sig(signature).U32(offset).U32(static_cast<uint32_t>(body.b.size()));
        bodies += body.b;
        offset += static_cast<uint32_t>(body.b.size());
    }
    std::string all = header.b + table.b + bodies;
    Bytes size;
    size.U32(static_cast<uint32_t>(all.size()));
    // Overwrites four bytes with four, so the length just measured stays true.
    return all.replace(0, 4, size.b);
}

}  // namespace

int OrvFuzzOne(const uint8_t* data, size_t size) {
    OrvFuzzStream stream(data, size);
    icc_profile profile;
    (void)profile.Read(*stream);
    (void)profile.GetHeader().GetDeviceClass();
    // Each signature found goes back through its text form, as FindTag looks up by string.
    for (const uint32_t signature : profile.GetTagSignatures()) {
        (void)profile.FindTag(icc_tools::SignatureToString(signature)).GetTypeSignature();
    }
    (void)profile.FindTag("desc").GetDescription().GetText();
    (void)profile.HasTag("cprt");
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    for (const XpIccStockProfile kind : {XpIccStockProfile::kSrgb, XpIccStockProfile::kAdobeRgb}) {
        const std::vector<uint8_t> bytes = XpIccMakeStockProfile(kind);
        seeds.Add(XpIccStockProfileFileName(kind), bytes);
    }
    Bytes desc;
    // The length 6 counts the two padding zeros; the zeros after the text leave the Unicode and
    // script parts empty.
    desc.Sig("desc").U32(0).U32(6).Text("Kivo", 6).U32(0).U32(0).U16(0).Text("", 68);
    Bytes text;
    text.Sig("text").U32(0).Text("no copyright", 13);
    Bytes curve;
    curve.Sig("curv").U32(0).U32(3).U16(0).U16(0x8000).U16(0xFFFF);
    Bytes para;
    // Function type 3 takes five parameters in 16.16 fixed point; the first, 0x26666, is about
    // 2.4.
    para.Sig("para").U32(0).U16(3).U16(0).U32(0x26666).U32(0xF2A7).U32(0xD59).U32(0x13D0).U32(
        0xA3D);
    Bytes mluc;
    // One record of 12 bytes; its text is 4 bytes long at offset 28, which is 16 bytes of fields
    // plus that record.
    mluc.Sig("mluc").U32(0).U32(1).U32(12).U16(0x656E).U16(0x7573).U32(4).U32(28).U16(0x4B).U16(
        0x49);
    Bytes xyz;
    xyz.Sig("XYZ ").U32(0).U32(0xF6D6).U32(0x10000).U32(0xD32D);
    Bytes sf32;
    sf32.Sig("sf32").U32(0).U32(0x10000).U32(0x8000);
    // The list order sets both the table order and the order of the bodies.
    seeds.Add("hand", Profile({{"desc", desc},
                               {"cprt", text},
                               {"rTRC", curve},
                               {"gTRC", para},
                               {"dmnd", mluc},
                               {"wtpt", xyz},
                               {"chad", sf32}}));
}
