/*
 * Computes the four power curves in double precision into static arrays; the once flag makes
 * concurrent first callers wait until the tables are complete.
 */
#include "imaging/XpGammaTables.h"

#include <cmath>
#include <mutex>

namespace {

uint16_t g_tables[4][65536];
std::once_flag g_built;

// Each entry is the double result rounded to the nearest integer, within 16 bits.
uint16_t Entry(double value) {
    const long v = std::lround(value);
    return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
}

void Build() {
    for (int i = 0; i < 65536; ++i) {
        const double x = i / 65535.0;
        g_tables[0][i] = Entry(std::pow(x, 2.19921875) * 65535);
        g_tables[1][i] = Entry(std::pow(x, 0.4547069271758437) * 65535);
        // The straight part ends at 0.04045 * 65535 = 2650.9, so 2650 is its last index and gives
        // 205.
        g_tables[2][i] = i <= 2650 ? Entry(i * 0.07739938080495357)
                                   : Entry(std::pow((x + 0.055) * 0.9478672985781991, 2.4) * 65535);
        g_tables[3][i] = i < 206 ? Entry(i * 12.92)
                                 : Entry((1.055 * std::pow(x, 0.4166666666666667) - 0.055) * 65535);
    }
}

}  // namespace

void XpBuildGammaTables() {
    std::call_once(g_built, Build);
}

const uint16_t* XpGammaTable(int index) {
    XpBuildGammaTables();
    // The mask keeps the index inside the array: 4 wraps to table 0.
    return g_tables[index & 3];
}
