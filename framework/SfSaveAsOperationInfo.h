// The parameters of a "save as" of an edited picture, carried between the viewer, the save-as
// dialog and the save command: the proposed free name next to the source, the check of the name
// the user typed (with a question before a file of the same name is replaced), the chosen name
// and quality, and the history of names in the registry. Shared through XpSharedPtr; Validate
// runs on the UI thread and waits there for the answers of its warnings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/XfObject.h"
#include "platform/XpStringT.h"

class SfSaveAsOperationInfo : public XfObject {
  public:
    // Results of Validate.
    static constexpr int32_t kAccepted = 0;
    static constexpr int32_t kRejected = 1;
    static constexpr int32_t kReplaceDeclined = 2;
    static constexpr int32_t kHistoryLength = 5;
    // The longest file name, in UTF-8 bytes with the extension.
    static constexpr size_t kMaxNameBytes = 255;

    // Looks up the extension and proposes "<title>(<n>)" with the first n that no file of any
    // extension in the folder has; with `limit` n stops at 999 (then the title itself).
    SfSaveAsOperationInfo(const XpStringT& folder, const XpStringT& sourcePath, bool limit);
    ~SfSaveAsOperationInfo() override;

    // The subkey of the program's key whose list "SaveName" holds the history; empty: none.
    void SetHistorySection(const XpStringT& section) { historySection_ = section; }
    void SetExtension(const XpStringT& extension) { extension_ = extension; }
    XpStringT GetProposedName() const { return proposedName_; }
    const XpStringT& GetChosenName() const { return chosenName_; }
    void SetQuality(int32_t quality) { quality_ = quality; }
    int32_t GetQuality() const { return quality_; }
    // False without a history section; else true, with the names when the key opens.
    bool GetNameHistory(std::vector<XpStringT>& names) const;
    // 0 accepted (ChosenName set, the history updated), 1 rejected (invalid or empty name),
    // 2 the user declined to replace an existing file.
    int32_t Validate(const XpStringT& typedName);

  private:
    // Posts a warning with the text and waits for its answer.
    int32_t Warn(const XpStringT& message, bool question);

    XpStringT folder_;
    XpStringT sourcePath_;
    XpStringT historySection_;
    XpStringT proposedName_;
    XpStringT chosenName_;
    XpStringT extension_;
    int32_t quality_ = 0;
};
