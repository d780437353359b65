/*
 * Answers questions about CUPS queues from two views of the same queue: Qt's QPrinterInfo gives
 * names, paper sizes and page layout, libcups gives the destination, its options and its media
 * types. No queue handle is kept between calls, so a method that needs the queue looks it up by
 * name. Paper and media ids in a record can be positions in the queue's lists, and they mean the
 * same thing in different methods only because the lists are numbered alike everywhere. BeginJob
 * draws pages on the sheet that GetPageGeometry measures, while SubmitFile sends the bytes of a
 * finished file as a job of one document.
 */
#include "host/print/HostPrintSpoolerCups.h"

#include <cups/cups.h>
#include <sys/stat.h>

#include <QFile>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

#include "host/print/HostPrintPdfJobPrivate.h"
#include "host/print/HostPrinterPropertiesDialog.h"
#include "host/ui/HostQt.h"
#include "platform/XpSpecialFolder.h"

namespace {

std::string ToUtf8(std::u16string_view text) {
    return HostToQString(text).toStdString();
}

// Null becomes an empty text, so the result of cupsGetOption, null for an option that is not set,
// can be passed in directly.
std::u16string FromUtf8(const char* text) {
    return HostFromQString(QString::fromUtf8(text != nullptr ? text : ""));
}

// A destination of the server, freed with it.
struct CupsDestFree {
    // cupsGetNamedDest gives a single destination in its own allocation, which cupsFreeDests frees
    // as an array of one.
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
using CupsDest = std::unique_ptr<cups_dest_t, CupsDestFree>;

struct CupsDestInfoFree {
    void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using CupsDestInfo = std::unique_ptr<cups_dinfo_t, CupsDestInfoFree>;

CupsDest GetDest(std::u16string_view name) {
    // The UTF-8 copy needs a name because c_str() must stay valid through the call. The result is
    // null when the server has no such queue.
    const std::string utf8 = ToUtf8(name);
    return CupsDest(cupsGetNamedDest(CUPS_HTTP_DEFAULT, utf8.c_str(), nullptr));
}

// A destination with the server's description of it; both null when either cannot be had.
struct CupsDestWithInfo {
    CupsDest dest;
    // Declared after dest, so it is freed first, before the destination it was made from.
    CupsDestInfo info;
    explicit operator bool() const { return dest != nullptr && info != nullptr; }
};

CupsDestWithInfo GetDestWithInfo(std::u16string_view name) {
    CupsDestWithInfo result;
    result.dest = GetDest(name);
    if (result.dest != nullptr) {
        result.info.reset(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, result.dest.get()));
    }
    return result;
}

// The id of the queue's paper size at `index`: the Windows number of a standard size, else one
// of the queue's own ids by position (Qt gives 256 for every size without a Windows number).
uint16_t PaperIdAt(const QList<QPageSize>& sizes, int index) {
    const int id = sizes[index].windowsId();
    // A4 has the Windows number 9 and keeps it. A size for which Qt gives 256 at index 3 becomes
    // kHostPrintFirstUserPaperId + 3. Such an id holds only against the same full list in the same
    // order, so callers pass supportedPageSizes unfiltered.
    if (id > 0 && id < kHostPrintFirstUserPaperId) {
        return static_cast<uint16_t>(id);
    }
    return static_cast<uint16_t>(kHostPrintFirstUserPaperId + index);
}

QPrinterInfo InfoOf(std::u16string_view name) {
    return QPrinterInfo::printerInfo(HostToQString(name));
}

// The queue's media types as the server names them (keywords), with its default.
struct MediaTypeKeywords {
    std::vector<std::string> supported;
    std::string fallback;
};

// Looks for the default in three places, in this order: the queue's media-type default, the
// media-type inside its media-col default, then the first supported keyword. The fallback stays
// empty only when none of them gives a value.
MediaTypeKeywords ReadMediaTypeKeywords(cups_dest_t* dest, cups_dinfo_t* info) {
    MediaTypeKeywords keywords;
    if (ipp_attribute_t* supported =
            cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, "media-type")) {
        for (int i = 0; i < ippGetCount(supported); ++i) {
            const char* value = ippGetString(supported, i, nullptr);
            // A null value is kept as an empty string, not skipped: the index in this list becomes
            // the media type id, and a gap would shift the ids after it.
            keywords.supported.emplace_back(value != nullptr ? value : "");
        }
    }
    if (ipp_attribute_t* fallback =
            cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media-type")) {
        const char* value = ippGetString(fallback, 0, nullptr);
        keywords.fallback = value != nullptr ? value : "";
    } else if (ipp_attribute_t* media =
                   cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media-col")) {
        // The type of the default medium.
        if (ipp_t* collection = ippGetCollection(media, 0)) {
            // IPP_TAG_ZERO matches a value of whatever type, so the attribute is found whether the
            // server sends it as a keyword or as a name.
            if (ipp_attribute_t* type = ippFindAttribute(collection, "media-type", IPP_TAG_ZERO)) {
                const char* value = ippGetString(type, 0, nullptr);
                keywords.fallback = value != nullptr ? value : "";
            }
        }
    }
    // A queue of a PPD has no default type on the server (CUPS leaves it out): its first.
    if (keywords.fallback.empty() && !keywords.supported.empty()) {
        keywords.fallback = keywords.supported.front();
    }
    return keywords;
}

// For the folder /data and the printer Office this gives /data/icc/Office.icc, with or without a
// slash at the folder's end. Without a folder the path is empty, which IsFile answers with false.
std::u16string ProfilePath(std::u16string_view name) {
    std::u16string folder(XpGetSpecialFolderPath(kXpSpecialFolderApplicationData, false).GetView());
    if (folder.empty()) {
        return {};
    }
    if (folder.back() != u'/') {
        folder += u'/';
    }
    return folder + u"icc/" + std::u16string(name) + u".icc";
}

bool IsFile(const std::u16string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file counts, while a directory of that
    // name does not.
    return !path.empty() && ::stat(ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The record's paper on the printer, portrait, with the device's least margins (the printable
// area); the margins that the previous size left are not kept.
void SetPortraitSheet(QPrinter& printer, const QPrinterInfo& info,
                      const HostPrintDevMode& devMode) {
    printer.setPageOrientation(QPageLayout::Portrait);
    const QList<QPageSize> sizes = info.supportedPageSizes();
    for (int i = 0; i < sizes.size(); ++i) {
        // Paper ids are matched by the numbering that GetPapers hands out. When no size has the
        // record's id, the printer keeps the page size it was made with.
        if (PaperIdAt(sizes, i) == devMode.paperSize) {
            printer.setPageSize(sizes[i]);
            break;
        }
    }
    // Read after the size is set, because the least margins belong to the page size. They are in
    // the layout's own units, so those units go along with them.
    const QPageLayout sized = printer.pageLayout();
    printer.setPageMargins(sized.minimumMargins(), sized.units());
}

// The options of a job: IPP's orientation-requested (3 portrait, 4 landscape) and copies.
struct CupsOptions {
    int count = 0;
    cups_option_t* options = nullptr;
    CupsOptions() = default;
    // A copy would hold the same option array, and both destructors would free it.
    CupsOptions(const CupsOptions&) = delete;
    CupsOptions& operator=(const CupsOptions&) = delete;
    ~CupsOptions() { cupsFreeOptions(count, options); }
    void Add(const char* name, const std::string& value) {
        // cupsAddOption may move the array and returns the new count, so both are stored back on
        // each call. A name that is already there gets the new value and no second entry.
        count = cupsAddOption(name, value.c_str(), count, &options);
    }
};

void AddRecordOptions(CupsOptions& options, const HostPrintDevMode& devMode) {
    // A record with zero or negative copies still asks for one.
    options.Add("copies", std::to_string(devMode.copies > 0 ? devMode.copies : 1));
    options.Add("orientation-requested", devMode.orientation == kHostPrintLandscape ? "4" : "3");
}

}  // namespace

HostPrintSpoolerCups::HostPrintSpoolerCups() = default;

HostPrintSpoolerCups::~HostPrintSpoolerCups() = default;

std::vector<std::u16string> HostPrintSpoolerCups::EnumPrinterNames() {
    std::vector<std::u16string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        names.push_back(HostFromQString(name));
    }
    return names;
}

std::u16string HostPrintSpoolerCups::GetDefaultPrinterName() {
    return HostFromQString(QPrinterInfo::defaultPrinterName());
}

bool HostPrintSpoolerCups::OpenPrinter(std::u16string_view name) {
    // Both views must know the queue, since later calls use libcups for some answers and Qt for
    // others.
    return !name.empty() && GetDest(name) != nullptr && !InfoOf(name).isNull();
}

std::u16string HostPrintSpoolerCups::GetPortName(std::u16string_view name) {
    const CupsDest dest = GetDest(name);
    if (dest == nullptr) {
        return {};
    }
    return FromUtf8(cupsGetOption("device-uri", dest->num_options, dest->options));
}

bool HostPrintSpoolerCups::GetDefaultDevMode(std::u16string_view name, HostPrintDevMode& devMode) {
    const CupsDest dest = GetDest(name);
    const QPrinterInfo info = InfoOf(name);
    if (dest == nullptr || info.isNull()) {
        return false;
    }
    // Starts from a fresh record, so fields not set below have the defaults of HostPrintDevMode
    // and nothing of the caller's old values. On failure the caller's record is untouched.
    devMode = HostPrintDevMode();
    const QList<QPageSize> sizes = info.supportedPageSizes();
    const QPageSize fallbackSize = info.defaultPageSize();
    for (int i = 0; i < sizes.size(); ++i) {
        // Compares the dimensions and not the names, so a default listed under another name is
        // still found. Without a match paperSize stays at the record's own default.
        if (sizes[i].isEquivalentTo(fallbackSize)) {
            devMode.paperSize = PaperIdAt(sizes, i);
            break;
        }
    }
    // IPP's orientation-requested: 4 and 5 are the two landscapes.
    const char* orientation =
        cupsGetOption("orientation-requested", dest->num_options, dest->options);
    const std::string requested = orientation != nullptr ? orientation : "";
    devMode.orientation =
        requested == "4" || requested == "5" ? kHostPrintLandscape : kHostPrintPortrait;
    devMode.copies = 1;
    // The description of the queue is optional here: without it the media type stays at its
    // default and the call still succeeds.
    if (const CupsDestInfo destInfo(cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get())); destInfo) {
        const MediaTypeKeywords keywords = ReadMediaTypeKeywords(dest.get(), destInfo.get());
        for (size_t i = 0; i < keywords.supported.size(); ++i) {
            if (keywords.supported[i] == keywords.fallback) {
                // With the keywords stationery and photo and the default photo, the id is
                // kHostPrintFirstUserMediaTypeId + 1. GetMediaTypes numbers its entries the same
                // way, so the properties dialog can select this one.
                devMode.mediaType = kHostPrintFirstUserMediaTypeId + static_cast<uint32_t>(i);
            }
        }
    }
    // Matching by the system is asked for only when the profile file exists, the same test by
    // which GetIcmProfile returns its path.
    devMode.icmMethod = IsFile(ProfilePath(name)) ? kHostPrintIcmSystem : kHostPrintIcmNone;
    return true;
}

bool HostPrintSpoolerCups::GetPapers(std::u16string_view name, const HostPrintDevMode&,
                                     std::vector<HostPrintPaper>& papers) {
    const QPrinterInfo info = InfoOf(name);
    if (info.isNull()) {
        return false;
    }
    const QList<QPageSize> sizes = info.supportedPageSizes();
    papers.clear();
    for (int i = 0; i < sizes.size(); ++i) {
        papers.push_back({PaperIdAt(sizes, i), HostFromQString(sizes[i].name())});
    }
    return true;
}

bool HostPrintSpoolerCups::GetMediaTypes(std::u16string_view name, const HostPrintDevMode&,
                                         std::vector<HostPrintMediaType>& mediaTypes) {
    const CupsDestWithInfo queue = GetDestWithInfo(name);
    if (!queue) {
        return false;
    }
    cups_dest_t* dest = queue.dest.get();
    cups_dinfo_t* info = queue.info.get();
    // Cleared only once the queue is found, so a failed call leaves the caller's list alone. A
    // queue without media types gives an empty list and true.
    mediaTypes.clear();
    const MediaTypeKeywords keywords = ReadMediaTypeKeywords(dest, info);
    for (size_t i = 0; i < keywords.supported.size(); ++i) {
        const char* shown = cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, dest, info, "media-type",
                                                  keywords.supported[i].c_str());
        // The keyword itself is shown when CUPS has no localized text for it.
        mediaTypes.push_back({kHostPrintFirstUserMediaTypeId + static_cast<uint32_t>(i),
                              FromUtf8(shown != nullptr ? shown : keywords.supported[i].c_str())});
    }
    return true;
}

bool HostPrintSpoolerCups::GetPageGeometry(std::u16string_view name,
                                           const HostPrintDevMode& devMode,
                                           HostPrintPageGeometry& geometry) {
    const QPrinterInfo info = InfoOf(name);
    if (info.isNull()) {
        return false;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    // The sheet is measured in portrait whatever the record says; the orientation is applied below
    // by swapping sides.
    SetPortraitSheet(printer, info, devMode);
    const QPageLayout layout = printer.pageLayout();
    const int resolution = printer.resolution();
    const QRect full = layout.fullRectPixels(resolution);
    const QRect paint = layout.paintRectPixels(resolution);
    const int left = paint.left();
    const int top = paint.top();
    // Uses left plus width because QRect::right() is one pixel less. With a full width of 5000, a
    // left margin of 100 and a paint width of 4750, the right margin is 150.
    const int right = full.width() - (paint.left() + paint.width());
    const int bottom = full.height() - (paint.top() + paint.height());
    if (devMode.orientation == kHostPrintPortrait) {
        geometry.physicalWidth = full.width();
        geometry.physicalHeight = full.height();
        geometry.printable = {left, top, full.width() - right, full.height() - bottom};
    } else {
        // Qt keeps the portrait margins on a landscape page; the sheet is turned a quarter
        // clockwise to read the page (the image is turned +90 degrees onto it), so the
        // portrait's left margin is on top.
        geometry.physicalWidth = full.height();
        geometry.physicalHeight = full.width();
        // A portrait sheet of 5000 x 7000 with margins left 100, top 200, right 150 and bottom 300
        // becomes 7000 x 5000 with the printable area {300, 100, 6800, 4850}: the bottom margin is
        // now on the left and the top margin on the right.
        geometry.printable = {bottom, left, full.height() - top, full.width() - right};
    }
    return true;
}

std::u16string HostPrintSpoolerCups::GetIcmProfile(std::u16string_view name,
                                                   const HostPrintDevMode&) {
    const std::u16string path = ProfilePath(name);
    return IsFile(path) ? path : std::u16string();
}

std::string HostPrintSpoolerCups::GetDriverExtensionPath(std::u16string_view) {
    return {};
}

int HostPrintSpoolerCups::ShowPrinterProperties(HostWindow* parent, std::u16string_view name,
                                                HostPrintDevMode& devMode) {
    std::vector<HostPrintPaper> papers;
    std::vector<HostPrintMediaType> mediaTypes;
    // Both lists must be had before the dialog is made; -1 tells the caller that it was not shown.
    // Otherwise the result is that of DoModal.
    if (!GetPapers(name, devMode, papers) || !GetMediaTypes(name, devMode, mediaTypes)) {
        return -1;
    }
    HostPrinterPropertiesDialog dialog(name, std::move(papers), std::move(mediaTypes), devMode);
    return static_cast<int>(dialog.DoModal(parent));
}

std::unique_ptr<IHostPrintJob> HostPrintSpoolerCups::BeginJob(std::u16string_view name,
                                                              const HostPrintDevMode& devMode,
                                                              std::u16string_view documentName,
                                                              std::u16string_view outputFile) {
    const QPrinterInfo info = InfoOf(name);
    if (info.isNull()) {
        return nullptr;
    }
    // The resolution and printable area of the queue itself, as GetPageGeometry gives them.
    QPrinter native(info, QPrinter::HighResolution);
    SetPortraitSheet(native, info, devMode);
    // The queue name decides where the document ends up: with an output file it is left empty, so
    // the job keeps the file and sends nothing to the server.
    auto job = std::make_unique<HostPrintPdfJob>(outputFile.empty() ? ToUtf8(name) : std::string(),
                                                 devMode, documentName);
    // The layout passed is the portrait one even for a landscape record, as Begin does the turning
    // itself. If Begin fails, the job is destroyed here.
    if (!job->Begin(native.pageLayout(), native.resolution(), outputFile)) {
        return nullptr;
    }
    return job;
}

bool HostPrintSpoolerCups::SupportsDocumentFormat(std::u16string_view name,
                                                  std::string_view mimeType) {
    const CupsDestWithInfo queue = GetDestWithInfo(name);
    const std::string type(mimeType);
    // The test of queue comes first, so null handles do not reach libcups. The type is copied to a
    // string because a string_view need not end in a null character.
    return queue && cupsCheckDestSupported(CUPS_HTTP_DEFAULT, queue.dest.get(), queue.info.get(),
                                           "document-format", type.c_str()) != 0;
}

bool HostPrintSpoolerCups::SubmitFile(std::u16string_view name, const HostPrintDevMode& devMode,
                                      const std::string& path, std::string_view mimeType,
                                      std::u16string_view documentName, HostPrintScaling scaling) {
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // The whole file is read before the server is asked for anything, so an unreadable or empty
    // file does not leave a job behind.
    const QByteArray bytes = file.readAll();
    const CupsDestWithInfo queue = GetDestWithInfo(name);
    if (!queue || bytes.isEmpty()) {
        return false;
    }
    cups_dest_t* dest = queue.dest.get();
    cups_dinfo_t* info = queue.info.get();
    CupsOptions options;
    AddRecordOptions(options, devMode);
    options.Add("print-scaling", scaling == HostPrintScaling::kFill ? "fill" : "fit");
    const std::string title = ToUtf8(documentName);
    int job = 0;
    // The steps must keep this order: create the job, start its document, write the data, finish
    // the document. The job's id comes from this call and the later ones need it.
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &job, title.c_str(), options.count,
                          options.options) != IPP_STATUS_OK) {
        return false;
    }
    const std::string format(mimeType);
    // The final 1 marks this as the job's last document, so the server need not wait for more.
    // From here on the job exists on the server, and each failure cancels it so that it is not
    // left there incomplete.
    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, job, title.c_str(), format.c_str(),
                              options.count, options.options, 1) != HTTP_STATUS_CONTINUE) {
        (void)cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, job);
        return false;
    }
    const bool written =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.constData(),
                             static_cast<size_t>(bytes.size())) == HTTP_STATUS_CONTINUE;
    // Called even when writing failed, since it ends the open request on the shared connection and
    // reads the server's answer. Only then can the cancel request go out.
    const bool finished = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info) == IPP_STATUS_OK;
    if (!written || !finished) {
        (void)cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, job);
        return false;
    }
    return true;
}
