/*
 * Turns calls on one printer into spooler requests that carry the printer's name and, where
 * settings matter, the settings record kept since opening. Open has to run first: it checks the
 * name, lets a subclass attach its driver, then reads the port, the record and the two lists, the
 * record before the lists because they are asked for with it. Simple getters and setters then work
 * on the kept values, while geometry, profile, dialog and job calls hand the current record to the
 * spooler. Without a record the getters fall back to neutral values and jobs are refused.
 */
#include "output/XpPrinter.h"

#include "host/print/IHostPrintSpooler.h"

namespace {

// A paper name ends at the 64th character, as the spooler's name field does.
constexpr size_t kPaperNameLength = 64;

// Passes the length along with the pointer, so the view need not end in a NUL.
XpStringT ToXp(std::u16string_view text) {
    return XpStringT(text.data(), static_cast<int32_t>(text.size()));
}

}  // namespace

// The name is held twice: name_ keeps what GetName reports, while nameCopy_ is what the spooler is
// asked with and is emptied when Open finds the printer unknown.
XpPrinter::XpPrinter(IHostPrintSpooler& spooler, const XpStringT& name)
    : spooler_(spooler), name_(name), nameCopy_(name.GetView()) {}

XpPrinter::~XpPrinter() = default;

bool XpPrinter::Open() {
    if (!spooler_.OpenPrinter(nameCopy_)) {
        nameCopy_.clear();
        return false;
    }
    // Attaching must come before the lists are read: ReadPaperList calls the virtual MapPaperId,
    // which in XpPrinterKivo needs the bound extension to translate ids. A failure here returns
    // before anything is read, with the name copy kept.
    if (!AttachDriver()) {
        return false;
    }
    ReadPortName();
    // A failed read of the record or a list does not fail the opening. A printer can therefore be
    // open with a null devMode_, which is why the job and dialog methods test both before they
    // dereference the record.
    ReadDevMode();
    ReadPaperList();
    ReadMediaTypeList();
    opened_ = true;
    return true;
}

bool XpPrinter::IsOpen() const {
    return opened_;
}

XpStringT XpPrinter::GetName() const {
    return name_;
}

XpStringT XpPrinter::GetPortName() const {
    return portName_;
}

void XpPrinter::GetPaperList(std::vector<XpPrinterPaper>& papers) const {
    papers.insert(papers.end(), papers_.begin(), papers_.end());
}

bool XpPrinter::HasDriverExtension() const {
    return false;
}

void XpPrinter::SetPaperSize(uint16_t) {}

uint16_t XpPrinter::GetPaperSize() const {
    return devMode_ ? devMode_->paperSize : 0;
}

XpStringT XpPrinter::GetPaperName() const {
    if (!devMode_) {
        return XpStringT();
    }
    // Goes through the virtual getter instead of the record's field, so that a subclass which
    // translates paper ids compares them with list ids translated the same way by MapPaperId.
    const uint16_t id = GetPaperSize();
    for (const XpPrinterPaper& paper : papers_) {
        if (paper.id == id) {
            return paper.name;
        }
    }
    return XpStringT();
}

// Both outputs keep the caller's values when there is no record or the spooler gives no geometry,
// so the caller must initialise them; GetPrintableRect behaves alike.
void XpPrinter::GetPhysicalPageSize(int32_t& width, int32_t& height) const {
    HostPrintPageGeometry geometry;
    if (devMode_ && spooler_.GetPageGeometry(nameCopy_, *devMode_, geometry)) {
        width = geometry.physicalWidth;
        height = geometry.physicalHeight;
    }
}

void XpPrinter::GetPrintableRect(XpRect& rect) const {
    HostPrintPageGeometry geometry;
    if (devMode_ && spooler_.GetPageGeometry(nameCopy_, *devMode_, geometry)) {
        rect = XpRect(geometry.printable.left, geometry.printable.top, geometry.printable.right,
                      geometry.printable.bottom);
    }
}

void XpPrinter::GetMediaTypeList(std::vector<XpPrinterMediaType>& mediaTypes) const {
    mediaTypes.insert(mediaTypes.end(), mediaTypes_.begin(), mediaTypes_.end());
}

XpStringT XpPrinter::GetMediaTypeName() const {
    if (!devMode_) {
        return XpStringT();
    }
    for (const XpPrinterMediaType& type : mediaTypes_) {
        if (type.id == devMode_->mediaType) {
            return type.name;
        }
    }
    return XpStringT();
}

int XpPrinter::GetOrientation() const {
    // A missing record counts as portrait, and a record value other than portrait counts as
    // landscape.
    return !devMode_ || devMode_->orientation == kHostPrintPortrait ? kHostPrintPortrait
                                                                    : kHostPrintLandscape;
}

void XpPrinter::SetOrientation(int orientation) {
    if (devMode_) {
        // Only the two known values reach the record: an argument other than portrait is stored as
        // landscape, matching how GetOrientation reads it.
        devMode_->orientation =
            orientation == kHostPrintPortrait ? kHostPrintPortrait : kHostPrintLandscape;
    }
}

int16_t XpPrinter::GetCopies() const {
    return devMode_ ? devMode_->copies : 0;
}

void XpPrinter::SetCopies(int16_t copies) {
    if (devMode_) {
        devMode_->copies = copies;
    }
}

XpStringT XpPrinter::GetIcmProfile() const {
    return devMode_ ? ToXp(spooler_.GetIcmProfile(nameCopy_, *devMode_)) : XpStringT();
}

bool XpPrinter::IsSystemIcm() const {
    return devMode_ && devMode_->icmMethod == kHostPrintIcmSystem;
}

bool XpPrinter::SupportsExifPrint() const {
    return false;
}

bool XpPrinter::GetExifPrint() const {
    return false;
}

void XpPrinter::SetExifPrint(bool) {}

bool XpPrinter::CanExifPrintFile(const XpStringT&) const {
    return false;
}

bool XpPrinter::SupportsBorderless() const {
    return false;
}

bool XpPrinter::IsBorderlessAvailable() const {
    return false;
}

bool XpPrinter::GetBorderless() const {
    return false;
}

void XpPrinter::SetBorderless(bool) {}

bool XpPrinter::AttachDriver() {
    return true;
}

uint16_t XpPrinter::MapPaperId(int16_t driverPaperId) const {
    return static_cast<uint16_t>(driverPaperId);
}

int XpPrinter::ShowPropertiesDialog(HostWindow* parent) {
    if (!opened_ || !devMode_) {
        return -1;
    }
    return spooler_.ShowPrinterProperties(parent, nameCopy_, *devMode_);
}

std::unique_ptr<IHostPrintJob> XpPrinter::BeginJob(const XpStringT& documentName,
                                                   const XpStringT& outputFile) {
    if (!opened_ || !devMode_) {
        return nullptr;
    }
    return spooler_.BeginJob(nameCopy_, *devMode_, documentName.GetView(), outputFile.GetView());
}

bool XpPrinter::SupportsDocumentFormat(std::string_view mimeType) const {
    // The query takes no settings, so an open printer is enough here, even one whose record could
    // not be read.
    return opened_ && spooler_.SupportsDocumentFormat(nameCopy_, mimeType);
}

bool XpPrinter::SubmitFile(const XpStringT& path, std::string_view mimeType,
                           const XpStringT& documentName, HostPrintScaling scaling) {
    if (!opened_ || !devMode_) {
        return false;
    }
    return spooler_.SubmitFile(nameCopy_, *devMode_, XpToUtf8(path), mimeType,
                               documentName.GetView(), scaling);
}

void XpPrinter::ReadPortName() {
    portName_ = ToXp(spooler_.GetPortName(nameCopy_));
}

void XpPrinter::ReadDevMode() {
    // Filled in a separate object and moved in only on success, so a half-filled record never
    // becomes devMode_.
    auto devMode = std::make_unique<HostPrintDevMode>();
    if (spooler_.GetDefaultDevMode(nameCopy_, *devMode)) {
        devMode_ = std::move(devMode);
    }
}

void XpPrinter::ReadPaperList() {
    // Clearing first keeps a repeated Open from doubling the entries, and leaves the list empty
    // when the spooler has none to give.
    papers_.clear();
    std::vector<HostPrintPaper> papers;
    // Lets the list be asked for with default settings when the record could not be read.
    const HostPrintDevMode fallback;
    if (!spooler_.GetPapers(nameCopy_, devMode_ ? *devMode_ : fallback, papers)) {
        return;
    }
    for (const HostPrintPaper& paper : papers) {
        const std::u16string_view name(paper.name);
        // The id passes through int16_t because driver ids are signed there; in the plain mapping
        // 40000 becomes -25536 and comes back as 40000. A name of 70 characters keeps its first
        // 64, a shorter one is kept whole.
        papers_.push_back(
            {MapPaperId(static_cast<int16_t>(paper.id)), ToXp(name.substr(0, kPaperNameLength))});
    }
}

void XpPrinter::ReadMediaTypeList() {
    mediaTypes_.clear();
    std::vector<HostPrintMediaType> mediaTypes;
    const HostPrintDevMode fallback;
    if (!spooler_.GetMediaTypes(nameCopy_, devMode_ ? *devMode_ : fallback, mediaTypes)) {
        return;
    }
    for (const HostPrintMediaType& type : mediaTypes) {
        // Unlike paper ids, media type ids are stored unmapped, so GetMediaTypeName can compare
        // them directly with the record's field.
        mediaTypes_.push_back({type.id, ToXp(type.name)});
    }
}
