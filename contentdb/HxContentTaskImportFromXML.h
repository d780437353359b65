// The XML import tasks: the suite's other programs hand pictures and movies to the browser as
// property-list documents (import-data, contents-info and update documents). The tasks read a
// document into content records, add its import folder to the registry list, store the new
// records under the registered folder of their own directory and refresh the known ones.
//
// The documents come from a folder that any program of the user can write, so every path in
// them is checked before it is used: only absolute paths without "." or ".." parts that exist,
// no volume root as an import folder, and files only inside the document's import folder or a
// registered folder. What is refused is kept as a list of refusals, each with its reason; the
// document's other contents are still imported. The XML reader runs no DTD and expands no
// entities. A task runs on one thread (the content-command thread or the caller's) and cannot
// be stopped.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "contentdb/HxContentScanner.h"
#include "contentdb/HxContentTask.h"
#include "contentdb/HxContentTaskDB.h"
#include "platform/XpStringT.h"

class SfContentInfoXML;
class XpIniElement;

// Why a path of a document was not used.
enum class HxImportRefusalReason {
    kNotAbsolute,     // relative, or with "." or ".." parts
    kMissing,         // no such file or folder
    kVolumeRoot,      // a volume root as the import folder
    kOutsideFolders,  // a file in neither the import folder nor a registered folder
    kUnreadable,      // the document itself cannot be read as a property list
};

struct HxImportRefusal {
    XpStringT path;
    HxImportRefusalReason reason;
};

class HxContentTaskImportFromXML : public HxContentTask {
  public:
    explicit HxContentTaskImportFromXML(const XpStringT& documentPath,
                                        HxDataBaseManager* manager = HxContentDataBaseManager());
    ~HxContentTaskImportFromXML() override;

    // True while the document exists.
    bool Prepare() override;
    // Reads the document and stores its contents; the document is deleted when both worked.
    [[nodiscard]] bool Run() override;
    bool Cancel() override { return false; }
    bool ResetCancel() override { return false; }

    // Loads the document and reads it by its "XMLFileType" (none: import data,
    // "ContentInfoXML": contents info, anything else: not read).
    [[nodiscard]] virtual bool LoadDocument(std::list<HxDBContentData>& records);
    virtual bool ReadImportData(const SfContentInfoXML& document,
                                std::list<HxDBContentData>& records);
    virtual bool ReadContentsInfo(const SfContentInfoXML& document,
                                  std::list<HxDBContentData>& records);
    // Stores the records that are new to the database; the base stores nothing.
    virtual bool StoreContents(std::list<HxDBContentData>& records);
    // Adds the folder to the registry list unless it or a folder holding it is there; folders
    // inside it leave the list.
    virtual bool AddImportFolder(const XpStringT& folder);

    const XpStringT& GetDocumentPath() const { return documentPath_; }
    // The KeywordID under which the last directory was stored; -1 before.
    int32_t GetResultID() const { return resultId_; }
    const std::vector<HxImportRefusal>& GetRefusals() const { return refusals_; }

  protected:
    // Ends the task when a database write reported false; returns `stored`.
    [[nodiscard]] bool Write(bool stored);
    // Ends the task when a database query of the scanner failed; false then.
    bool CheckReads();
    // The end of a run: a failure posts the error notification and makes the run report false.
    [[nodiscard]] bool Finish(bool result);
    // The import folder of the document when it may be used (refusals recorded otherwise).
    bool AcceptImportFolder(const XpStringT& folder);
    // Takes the document's "ImportDirPath" as the import folder when it may be used.
    void ReadImportFolder(const SfContentInfoXML& document);
    // A file of the document that may be used: absolute, existing and inside the import folder
    // or a registered folder.
    bool AcceptFile(const XpStringT& path);
    // The paths of a content's "Files" that may be used, in document order.
    std::vector<XpStringT> AcceptedFiles(const SfContentInfoXML& document,
                                         const XpIniElement* contents);

    XpStringT documentPath_;
    int32_t resultId_ = -1;
    HxContentScanner scanner_;
    HxContentTaskDB db_;
    XpStringT importFolder_;
    std::vector<XpStringT> registeredFolders_;
    std::vector<HxImportRefusal> refusals_;
};

// The import of new contents, each under the registered folder of its own directory.
class HxContentTaskImportFromXMLFirst : public HxContentTaskImportFromXML {
  public:
    using HxContentTaskImportFromXML::HxContentTaskImportFromXML;

    bool StoreContents(std::list<HxDBContentData>& records) override;
};

// An update document: its files that the database knows are refreshed, the others added.
class HxContentTaskUpdateFromXML : public HxContentTaskImportFromXMLFirst {
  public:
    using HxContentTaskImportFromXMLFirst::HxContentTaskImportFromXMLFirst;

    [[nodiscard]] bool Run() override;
    virtual bool ReadUpdateList(std::list<HxDBContentData>& newRecords,
                                std::list<HxDBContentData>& knownRecords);
    virtual bool UpdateExistingContents(std::list<HxDBContentData>& knownRecords);
};
