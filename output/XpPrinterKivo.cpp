/*
 * Drives a printer through the maker's extension library, which reads and writes the settings
 * record in place of direct field access. During the base class's Open, AttachDriver finds the
 * library's path through the spooler, checks its location, loads it and binds the whole set of
 * entry points; a failure at one of these steps fails the opening. From then on bound_ guards the
 * calls into the library, and methods that pass the record also need it to be non-null. Paper ids
 * exist in two numberings, the program's and the driver's, and are translated on the way in and
 * out for certain printer families.
 */
#include "output/XpPrinterKivo.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "host/print/IHostPrintSpooler.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpTiffTagData.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/XpSpecialFolder.h"

namespace {

// The Exif standard's ExifVersion tag, which holds the version as digits such as 0220.
constexpr uint16_t kTagExifVersion = 0x9000;
// Results of the extension that mean yes.
constexpr int16_t kBorderlessPossible = 2;
// The answers for "on" differ from the values written: SetBorderless writes 1 and GetBorderless
// expects 4, SetExifPrint writes 1 and GetExifPrint expects 8. The getters must compare with these
// constants, not with 1.
constexpr int16_t kBorderlessOn = 4;
constexpr int16_t kExifPrintSupported = 6;
constexpr int16_t kExifPrintOn = 8;
// The printer families of the special paper ids (the type's high byte), and the one type that
// translates 300 and 301 on the way to the driver.
constexpr int kFamilyPaper125 = 0x01;
constexpr int kFamilyPaper300 = 0x02;
constexpr uint16_t kTypeTranslatingPaper300 = 0x200;

// The type is made unsigned before the shift, so one with the top bit set is not shifted as a
// negative number. A type of 0x0201 gives family 2.
int HighByte(int16_t type) {
    return (static_cast<uint16_t>(type) >> 8) & 0xFF;
}

std::string RealPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result itself, so it has to be released with
    // free after copying. A path that does not resolve, for instance because the file is missing,
    // comes back as an empty string.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return {};
    }
    std::string result(resolved);
    ::free(resolved);
    return result;
}

// True for an absolute path of a regular file inside the program's folder, also once every
// link and ".." in it is resolved: the library a driver names runs in this process, so it is
// loaded only from where the program's own libraries are installed.
bool IsInProgramFolder(const std::string& path) {
    if (path.empty() || path.front() != '/') {
        return false;
    }
    const std::string folder =
        RealPath(XpGetSpecialFolderPath(kXpSpecialFolderProgram, false).ToMultiByte().GetCStr());
    const std::string file = RealPath(path);
    struct stat st {};
    if (folder.empty() || file.empty() || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return false;
    }
    // The character after the prefix must be a slash, or a sibling folder would match. With the
    // folder /opt/app, /opt/app/x.so passes, while /opt/application/x.so shares the prefix but has
    // an l at position 8 and is refused.
    return file.size() > folder.size() + 1 && file.compare(0, folder.size(), folder) == 0 &&
           file[folder.size()] == '/';
}

// Looks up one name and stores it as the slot's function type. The cast checks nothing, so the
// index alone ties a name to its signature; a missing symbol leaves the slot as it was.
template <typename Fn>
bool Bind(void* module, int index, Fn& slot) {
    void* symbol = ::dlsym(module, kXpDrxEntryPointNames[index]);
    if (symbol == nullptr) {
        return false;
    }
    slot = reinterpret_cast<Fn>(symbol);
    return true;
}

// The leading decimal number of a text, as the C library reads one (0 when there is none).
long ReadDecimal(const XpStringT& text) {
    // Base 10 is given explicitly because version texts start with a zero: 0220 reads as 220,
    // where automatic base detection would take it as octal 144.
    return std::strtol(text.ToMultiByte().GetCStr(), nullptr, 10);
}

}  // namespace

void XpPrinterKivo::ModuleClose::operator()(void* module) const {
    ::dlclose(module);
}

XpPrinterKivo::XpPrinterKivo(IHostPrintSpooler& spooler, const XpStringT& name)
    : XpPrinter(spooler, name) {}

XpPrinterKivo::~XpPrinterKivo() {
    // The entry points lie inside the library, so they are dropped and bound_ is cleared before
    // dlclose can unmap the code they point to.
    entries_ = XpPrinterDriverEntryPoints();
    bound_ = false;
    module_.reset();
    paperIds_.clear();
}

bool XpPrinterKivo::HasDriverExtension() const {
    return true;
}

// The extension writes the driver's own id into the record, so the program's id is translated
// first. Without a bound library or a record the call does nothing.
void XpPrinterKivo::SetPaperSize(uint16_t paperId) {
    if (bound_ && GetDevMode() != nullptr) {
        (void)entries_.paperSizeSet(ToDriverPaperId(paperId), GetDevMode());
    }
}

// Asks the extension and translates back to the program's numbering. The base class's GetPaperName
// calls this override and finds the name because the paper list was translated by the same
// function.
uint16_t XpPrinterKivo::GetPaperSize() const {
    if (!bound_ || GetDevMode() == nullptr) {
        return 0;
    }
    return FromDriverPaperId(entries_.paperSizeGet(GetDevMode()));
}

bool XpPrinterKivo::SupportsExifPrint() const {
    return bound_ && entries_.exifPrint() == kExifPrintSupported;
}

bool XpPrinterKivo::GetExifPrint() const {
    return bound_ && GetDevMode() != nullptr && entries_.exifPrintGet(GetDevMode()) == kExifPrintOn;
}

void XpPrinterKivo::SetExifPrint(bool on) {
    if (bound_ && GetDevMode() != nullptr) {
        (void)entries_.exifPrintSet(on ? 1 : 0, GetDevMode());
    }
}

bool XpPrinterKivo::CanExifPrintFile(const XpStringT& path) const {
    XpImageIoJpeg reader;
    const XpSharedPtr<XpTiffTagManager> tags = reader.ReadExifTagsFromPath(path);
    if (!tags) {
        return false;
    }
    const XpTiffTagDataBase* version = tags->FindTag(kTagExifVersion, true);
    if (version == nullptr) {
        return false;
    }
    // Dividing by 100 leaves the major version: 0221 gives 2 and is accepted, 0110 gives 1 and is
    // refused. Text without a leading number reads as 0 and is refused too.
    return ReadDecimal(version->FormatValue(0)) / 100 >= 2;
}

bool XpPrinterKivo::SupportsBorderless() const {
    return bound_ && entries_.borderlessPaperSizeCount() > 0 &&
           entries_.borderlessPaperTypeCount() > 0;
}

bool XpPrinterKivo::IsBorderlessAvailable() const {
    if (!bound_ || GetDevMode() == nullptr) {
        return false;
    }
    const int16_t paperType = entries_.paperTypeGet(GetDevMode());
    // Stays in the driver's numbering, without FromDriverPaperId, since it goes straight back to
    // the extension, whose pair query expects a driver id.
    const int16_t paperSize = entries_.paperSizeGet(GetDevMode());
    return entries_.borderlessPTypeAndPSize(paperType, paperSize) == kBorderlessPossible;
}

bool XpPrinterKivo::GetBorderless() const {
    return bound_ && GetDevMode() != nullptr &&
           entries_.borderlessGet(GetDevMode()) == kBorderlessOn;
}

void XpPrinterKivo::SetBorderless(bool on) {
    if (bound_ && GetDevMode() != nullptr) {
        (void)entries_.borderlessSet(on ? 1 : 0, GetDevMode());
    }
}

bool XpPrinterKivo::AttachDriver() {
    return LoadExtension();
}

uint16_t XpPrinterKivo::MapPaperId(int16_t driverPaperId) const {
    return FromDriverPaperId(driverPaperId);
}

bool XpPrinterKivo::LoadExtension() {
    // Old entry points are cleared before the old library is closed, so a failure further down
    // leaves nothing callable from an earlier load.
    entries_ = XpPrinterDriverEntryPoints();
    bound_ = false;
    module_.reset();
    const XpStringT path = GetExtensionPath();
    // A driver that names no library fails the attachment, and with it Open; this class does not
    // fall back to plain printing.
    if (path.IsEmpty()) {
        return false;
    }
    const std::string file = path.ToMultiByte().GetCStr();
    if (!IsInProgramFolder(file)) {
        return false;
    }
    // RTLD_NOW resolves the library's undefined functions at once, so a missing dependency fails
    // here instead of at a later call; RTLD_LOCAL keeps its symbols from being used to resolve
    // libraries loaded afterwards.
    module_.reset(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
    if (module_ == nullptr) {
        return false;
    }
    if (!BindEntryPoints()) {
        return false;
    }
    // Read once after binding and used to choose the paper id translation, so it must be set
    // before Open goes on to read the paper list.
    printerType_ = static_cast<uint16_t>(entries_.printerType());
    return true;
}

XpStringT XpPrinterKivo::GetExtensionPath() const {
    const std::string path = Spooler().GetDriverExtensionPath(NameCopy());
    return XpStringA(path.c_str(), static_cast<int32_t>(path.size())).ToWide();
}

bool XpPrinterKivo::BindEntryPoints() {
    void* module = module_.get();
    XpPrinterDriverEntryPoints& e = entries_;
    // Each number is an index into kXpDrxEntryPointNames and must stay paired with the member of
    // matching signature; a changed name order has to be followed here. The chain stops at the
    // first name not found.
    bound_ = module != nullptr && Bind(module, 0, e.printerType) &&
             Bind(module, 1, e.paperTypeCount) && Bind(module, 2, e.paperTypeGet) &&
             Bind(module, 3, e.paperTypeSet) && Bind(module, 4, e.paperTypeList) &&
             Bind(module, 5, e.paperTypeNameList) && Bind(module, 6, e.borderlessPType) &&
             Bind(module, 7, e.borderlessPSize) && Bind(module, 8, e.borderlessPTypeAndPSize) &&
             Bind(module, 9, e.borderlessPaperTypeCount) &&
             Bind(module, 10, e.borderlessPaperTypeList) &&
             Bind(module, 11, e.borderlessPaperSizeCount) &&
             Bind(module, 12, e.borderlessPaperSizeList) && Bind(module, 13, e.borderlessGet) &&
             Bind(module, 14, e.borderlessSet) && Bind(module, 15, e.exifPrint) &&
             Bind(module, 16, e.exifPrintGet) && Bind(module, 17, e.exifPrintSet) &&
             Bind(module, 18, e.qualityCount) && Bind(module, 19, e.qualityList) &&
             Bind(module, 20, e.qualityGet) && Bind(module, 21, e.qualitySet) &&
             Bind(module, 22, e.paperSizeIdGet) && Bind(module, 23, e.paperSizeGet) &&
             Bind(module, 24, e.paperSizeSet);
    if (!bound_) {
        // A failed chain has already filled the slots before the missing name, so all are reset to
        // keep the set complete or empty.
        entries_ = XpPrinterDriverEntryPoints();
    }
    return bound_;
}

int16_t XpPrinterKivo::ToDriverPaperId(uint16_t paperId) const {
    const int16_t id = static_cast<int16_t>(paperId);
    if (!bound_) {
        return id;
    }
    // Only the special ids of the matching printer are translated. With type 0x0105, paper 126
    // goes through the extension while 124 and 300 pass unchanged; with type 0x0200, 300 and 301
    // are translated; with 0x0201 they are not.
    if (HighByte(entries_.printerType()) == kFamilyPaper125 && paperId >= 125 && paperId <= 128) {
        return entries_.paperSizeIdGet(id);
    }
    if (printerType_ == kTypeTranslatingPaper300 && (paperId == 300 || paperId == 301)) {
        return entries_.paperSizeIdGet(id);
    }
    return id;
}

uint16_t XpPrinterKivo::FromDriverPaperId(int16_t driverPaperId) const {
    // The reverse table is built on first use, by asking the extension for the driver id of each
    // special paper of the family. Other families add nothing, so their table stays empty and
    // their ids pass through.
    if (bound_ && paperIds_.empty()) {
        const int family = HighByte(static_cast<int16_t>(printerType_));
        auto add = [&](uint16_t programId) {
            // An earlier pair with the same driver id stays.
            paperIds_.emplace(entries_.paperSizeIdGet(static_cast<int16_t>(programId)), programId);
        };
        if (family == kFamilyPaper125) {
            for (uint16_t id = 125; id <= 128; ++id) {
                add(id);
            }
        } else if (family == kFamilyPaper300) {
            add(300);
            add(301);
        }
    }
    const auto found = paperIds_.find(driverPaperId);
    // If the extension answers 257 for paper 126, driver id 257 comes back as 126. An id not in
    // the table keeps its bits as an unsigned value, so -1 becomes 65535.
    return found != paperIds_.end() ? found->second : static_cast<uint16_t>(driverPaperId);
}
