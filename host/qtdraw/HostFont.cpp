/*
 * Builds the QFont for a HostFont value and answers all measuring through it. HostToQFont is the
 * common route: PixelSize settles the em height and BaseFont applies the other attributes, so each
 * measurement sees the same font the drawing code gets. The QFont is made afresh on each call. The
 * one piece of shared state is the table of stock fonts, guarded by its mutex; a stock font that
 * was not set is derived from the application font.
 */
#include "host/qtdraw/HostFont.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

#include "host/qtdraw/HostFontQt.h"
#include "host/qtdraw/HostTextLayout.h"

namespace {

QString ToQString(std::u16string_view s) {
    return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size()));
}

std::u16string FromQString(const QString& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()),
                          static_cast<size_t>(s.size()));
}

// The pixel size is a parameter and not read from the font, because PixelSize itself measures with
// this function while the em height is still unknown; going through HostToQFont there would
// recurse without end.
QFont BaseFont(const HostFont& font, int pixelSize) {
    QFont q(ToQString(font.Face()));
    // Qt refuses pixel sizes of zero or less, hence the floor of 1.
    q.setPixelSize(std::max(1, pixelSize));
    q.setKerning(false);
    // Weight 0 leaves QFont's own default; other positive weights are held to 100 to 900, so 950
    // becomes 900.
    if (font.Weight() > 0) {
        q.setWeight(static_cast<QFont::Weight>(std::clamp(font.Weight(), 100, 900)));
    }
    q.setItalic(font.Italic());
    q.setUnderline(font.Underline());
    q.setStyleStrategy(
        font.Quality() == HostFontQuality::NonAntialiased
            ? QFont::NoAntialias
            : QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return q;
}

// Holds only the fonts given to SetStock; the mutex must be held for each access to the map.
struct Stocks {
    std::mutex mutex;
    std::map<HostStockFont, HostFont> fonts;
};

Stocks& TheStocks() {
    static Stocks stocks;
    return stocks;
}

}  // namespace

int32_t HostFont::PixelSize() const {
    if (height_ < 0) {
        return -height_;
    }
    if (height_ == 0) {
        return 12;
    }
    // The cell height scales with the em height: measure at the cell height and scale.
    const QFontMetricsF metrics(BaseFont(*this, height_));
    const double cell = metrics.ascent() + metrics.descent();
    // If measuring at 20 pixels gives a cell of 25, the em height is 20 * 20 / 25 = 16. A font
    // that reports no cell height keeps the requested height as it is.
    return cell > 0
               ? std::max<int32_t>(1, static_cast<int32_t>(std::lround(height_ * height_ / cell)))
               : height_;
}

std::u16string HostFont::ResolvedFace() const {
    return FromQString(QFontInfo(HostToQFont(*this)).family());
}

HostFontMetrics HostFont::Metrics() const {
    const QFontMetrics m(HostToQFont(*this));
    return {m.ascent(), m.descent(), m.ascent() + m.descent(), m.averageCharWidth()};
}

int32_t HostFont::TextWidth(std::u16string_view text) const {
    if (text.empty()) {
        return 0;
    }
    return QFontMetrics(HostToQFont(*this)).horizontalAdvance(ToQString(text));
}

XpPoint HostFont::TextExtent(std::u16string_view text) const {
    const QFontMetrics m(HostToQFont(*this));
    // Empty text has width 0 but still the height of one line.
    return XpPoint(text.empty() ? 0 : m.horizontalAdvance(ToQString(text)),
                   m.ascent() + m.descent());
}

XpPoint HostFont::TextExtent(std::u16string_view text, int32_t width, uint32_t flags) const {
    const QFont font = HostToQFont(*this);
    const QFontMetrics m(font);
    // The layout measures through a reference to m, so m has to live as long as the layout does.
    const HostTextLayout layout([&m](std::u16string_view s) {
        return static_cast<int32_t>(m.horizontalAdvance(ToQString(s)));
    });
    const std::vector<HostTextLine> lines = layout.Lines(text, width, flags);
    int32_t widest = 0;
    for (const HostTextLine& line : lines) {
        widest = std::max(widest, line.width);
    }
    return XpPoint(widest, (m.ascent() + m.descent()) * static_cast<int32_t>(lines.size()));
}

QFont HostToQFont(const HostFont& font) {
    return BaseFont(font, font.PixelSize());
}

bool HostFonts::HasFace(std::u16string_view face) {
    if (face.empty()) {
        return false;
    }
    // Qt answers a request for a missing face with a substitute, so only the family reported back
    // shows whether the face exists.
    return QFontInfo(QFont(ToQString(face))).family() == ToQString(face);
}

HostFont HostFonts::Stock(HostStockFont which) {
    {
        Stocks& stocks = TheStocks();
        std::lock_guard<std::mutex> lock(stocks.mutex);
        if (auto it = stocks.fonts.find(which); it != stocks.fonts.end()) {
            return it->second;
        }
    }
    // The lock is already released here, so Qt is not called under the mutex. Each stock font
    // shares this fallback.
    const QFont app = QGuiApplication::font();
    // A font sized in points reports a pixel size of -1; QFontInfo then gives the size actually
    // used.
    const int pixels = app.pixelSize() > 0 ? app.pixelSize() : QFontInfo(app).pixelSize();
    // The minus sign marks an em height: 12 pixels become height -12, which PixelSize turns back
    // into 12. Weight and style of the application font are not carried over.
    return HostFont(FromQString(app.family()), -pixels);
}

void HostFonts::SetStock(HostStockFont which, const HostFont& font) {
    Stocks& stocks = TheStocks();
    std::lock_guard<std::mutex> lock(stocks.mutex);
    stocks.fonts[which] = font;
}
