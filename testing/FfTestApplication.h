// A test fixture that builds the program's real application object in folders of its own: a
// fresh temporary folder holds the home, XDG, settings-store and program folders, which the
// fixture points HOME, XDG_*, ORV_REGISTRY_DIR and ORV_PROGRAM_DIR at (ORV_MACHINE_REGISTRY is
// unset, so the machine hive is "machine.db" in the store's folder). Create runs
// FfCreateApplication; Destroy (or the destructor) runs FfDestroyApplication, puts the
// environment back and removes the folder. Used on the test's main thread.
//
//   FfTestApplication app;                  // folders ready, no application yet
//   app.CopyProgramFile("Strings.xml");     // optional: files beside the program
//   ASSERT_TRUE(app.Create());
//   FfGetApplication()->GetConfiguration()...
#pragma once

#include <memory>
#include <string>
#include <vector>

class FfApplication;

class ScopedEnv;
class OrvTempFolder;

class FfTestApplication {
  public:
    // Makes the folders and moves the environment into them; the program folder is empty.
    FfTestApplication();
    // Destroys the application when it still exists, restores the environment, removes the
    // folders.
    ~FfTestApplication();
    FfTestApplication(const FfTestApplication&) = delete;
    FfTestApplication& operator=(const FfTestApplication&) = delete;

    // FfCreateApplication; the application, or null.
    FfApplication* Create();
    // FfDestroyApplication, when the application exists.
    void Destroy();
    FfApplication* App() const;

    // Copies a data file of the installed program (string tables, calendar events) from the
    // build's program folder into the fixture's; false when it is missing there.
    bool CopyProgramFile(const std::string& name) const;
    // Writes a file of the given text into the fixture's program folder.
    bool WriteProgramFile(const std::string& name, const std::string& text) const;
    // Links the fixture's shared folder (Shared2 beside the program folder, where the application
    // finds the movie plug-ins) to the build tree's, which holds the built plug-ins, so that
    // movie types count as readable. Before Create; false when the build has no shared folder.
    bool LinkBuiltSharedFolder() const;

    const std::string& Root() const { return root_; }
    std::string HomeFolder() const { return root_ + "/home"; }
    std::string ConfigFolder() const { return root_ + "/config"; }
    std::string DataFolder() const { return root_ + "/data"; }
    std::string CacheFolder() const { return root_ + "/cache"; }
    std::string ProgramFolder() const { return root_ + "/program"; }
    std::string SharedFolder() const { return root_ + "/Shared2"; }
    std::string RegistryFolder() const { return root_ + "/registry"; }
    // The settings store's files.
    std::string UserHive() const { return RegistryFolder() + "/user.db"; }
    std::string MachineHive() const { return RegistryFolder() + "/machine.db"; }

  private:
    void SetVariable(const char* name, const char* value);

    std::unique_ptr<OrvTempFolder> folder_;  // goes last, after the environment is back
    std::string root_;                       // empty when the folder could not be made
    std::string installedProgramFolder_;
    std::vector<std::unique_ptr<ScopedEnv>> environment_;
};
