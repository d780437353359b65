// Starts the external programs of the program list with contents: finds the entry of a command
// or an install-setting name, checks the contents against what the program accepts (or, for a
// program the user registered, that its file still exists), hands the contents over as paths or
// as a contents-info document after "/input", and starts the program with an argument vector
// (ExtProgramArgs), never through a shell. A modal program is waited for with the main window
// disabled and the instance state 2, so that a second start of the browser does not bring it
// forward; its end gives state 1 again.
//
// The command ranges follow the list numbering: 41001-41030 the main list, 41031-41051 the
// second (the programs the user registered, numbered from 41032), 41052-41059 the fourth, 41060-
// 41089 the third.
//
// Threads: the UI thread only. Stateless: every operation takes the lists of the application's
// configuration.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/SfContentInfoXML.h"
#include "framework/SfExtProgramList.h"
#include "platform/XpStringT.h"

class BbContents;
class BbContentsVector;
class HostWindow;

class ExtProgramLauncher {
  public:
    static constexpr int32_t kIdConfirmRemove = 40028;
    static constexpr int32_t kFirstMainCommand = 41001;
    static constexpr int32_t kLastMainCommand = 41030;
    static constexpr int32_t kFirstSecondCommand = 41031;
    static constexpr int32_t kLastSecondCommand = 41051;
    static constexpr int32_t kFirstFourthCommand = 41052;
    static constexpr int32_t kLastFourthCommand = 41059;
    static constexpr int32_t kFirstThirdCommand = 41060;
    static constexpr int32_t kLastThirdCommand = 41089;
    // The export commands of the fifth and sixth list (the main view's).
    static constexpr int32_t kFirstFifthCommand = 41090;
    static constexpr int32_t kLastFifthCommand = 41094;
    static constexpr int32_t kFirstSixthCommand = 41095;
    static constexpr int32_t kLastSixthCommand = 41099;

    // The entry of the command in its range's list, checked (unless EveryTimeEnable), launched.
    // False for an id outside the ranges or without an entry, a failed check, or no process.
    static bool LaunchByCommand(int32_t commandId, const BbContentsVector& contents,
                                HostWindow* parent, const XpStringT& extra = XpStringT());
    // The last entry of the main, second, third and fourth list named so; a named entry of the
    // main, fourth or second list that fails its check gives false at once.
    static bool LaunchBySettingName(const XpStringT& name, const BbContentsVector& contents,
                                    HostWindow* parent, const XpStringT& extra = XpStringT());
    // Whether the process was started.
    static bool Launch(const SfExtProgramEntry& entry, const BbContentsVector& contents,
                       HostWindow* parent, const XpStringT& extra = XpStringT());
    // The argument vector Launch starts (the program first); `document` is the contents-info
    // document written for an XML-receiving entry (empty: it could not be written).
    static std::vector<XpStringT> BuildArgs(const SfExtProgramEntry& entry,
                                            const BbContentsVector& contents,
                                            const XpStringT& document, const XpStringT& extra,
                                            uint64_t parentWindow, bool modal);

    // Whether the program accepts the contents; a refusal (or a partial one) is warned about.
    static bool CheckSelection(const SfExtProgramEntry& entry, const BbContentsVector& contents);
    // True when the program file exists; else asks whether to remove the entry (removed for good
    // on Yes) and gives false.
    static bool ConfirmProgramExists(const SfExtProgramEntry& entry);
    // A warning with the text of the key, waited for.
    static void ShowLaunchWarning(const char16_t* key);
    // A new numbered document in the per-user "ExportData" folder; false when none was made.
    static bool GetNewExportDataFile(XpStringT* path);
    // A new empty ".tmp" document, made exclusively (0600) in the user's own 0700 folder under
    // the temporary folder; false when none was made.
    static bool MakeExportTempFile(XpStringT* path);

    // Starts the program of argv[0] in its own folder and lets it run; true when it started.
    static bool RunProgram(const std::vector<XpStringT>& argv);
    // Starts it and waits, the window's top-level frame disabled and marked waiting (state 2),
    // until it ends or the application quits (the program then runs on); state 1 afterwards.
    static bool RunProgramModal(const std::vector<XpStringT>& argv, HostWindow* window);

    // The record of a content in a contents-info document (a program's, or the one a drag and
    // the clipboard give).
    static SfContentInfoRecord RecordOf(BbContents& contents);
    static std::vector<SfContentInfoRecord> RecordsOf(const BbContentsVector& contents);

    // The application's program list; null without an application or configuration.
    static SfExtProgramList* Programs();
};
