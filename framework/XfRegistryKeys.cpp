/*
 * Opens registry keys below the program's or the suite's path and reads typed values from them.
 * The program's openers get their base key from the application object and yield null without one;
 * the suite's openers go through XfOpenSuiteKey and differ only in root and access. The readers
 * check that a value exists before they touch the output, so an opener's null result can be passed
 * straight to them.
 */
#include "framework/XfRegistryKeys.h"

#include "framework/XfApplication.h"

namespace {

XpRegistry* OpenProgramSubKey(const XpStringT& subkey, int32_t access) {
    XfApplication* application = XfGetApplication();
    if (application == nullptr) {
        return nullptr;
    }
    return XpRegistry::OpenSubKey(application->GetRegistry(), subkey, access);
}

}  // namespace

XpRegistry* XfOpenRegistryKeyForRead(const XpStringT& subkey) {
    return OpenProgramSubKey(subkey, kXpRegistryRead);
}

XpRegistry* XfOpenRegistryKeyForWrite(const XpStringT& subkey) {
    return OpenProgramSubKey(subkey, kXpRegistryReadWrite);
}

XpRegistry* XfOpenSuiteKey(const XpStringT& subkey, bool followVersion, int32_t root,
                           int32_t access) {
    XfApplication* application = XfGetApplication();
    if (application == nullptr) {
        return nullptr;
    }
    // Before the program key is opened the root is not yet stored: the suite's key is fixed.
    XpStringT path = application->GetRegistryRoot();
    if (path.IsEmpty()) {
        path = kXfSuiteRegistryRoot;
    }
    if (!subkey.IsEmpty()) {
        path += u"/";
        path += subkey;
    }
    // The version is read from the machine's key whatever `root` is, so a user key follows the
    // machine's version: below the suite's key, subkey "A" with CurrentVersion "2.0" leads to
    // "A/2.0". Without that value the path gets no version.
    if (followVersion) {
        XpRegistry* machine = XpRegistry::Open(path, kXpRegistryRootMachine, kXpRegistryRead);
        XpStringT version;
        if (XfRegistryReadString(machine, u"CurrentVersion", &version)) {
            path += u"/";
            path += version;
        }
        XpRegistry::Close(machine);
    }
    return XpRegistry::Open(path, root, access);
}

XpRegistry* XfOpenSuiteKeyForWrite(const XpStringT& subkey, bool followVersion) {
    return XfOpenSuiteKey(subkey, followVersion, kXpRegistryRootUser, kXpRegistryReadWrite);
}

XpRegistry* XfOpenSuiteKeyForRead(const XpStringT& subkey, bool followVersion) {
    return XfOpenSuiteKey(subkey, followVersion, kXpRegistryRootUser, kXpRegistryRead);
}

XpRegistry* XfOpenSuiteMachineKeyForRead(const XpStringT& subkey, bool followVersion) {
    return XfOpenSuiteKey(subkey, followVersion, kXpRegistryRootMachine, kXpRegistryRead);
}

bool XfRegistryReadULong(const XpRegistry* key, const XpStringT& name, uint32_t* out) {
    if (key == nullptr || !key->HasValue(name)) {
        return false;
    }
    *out = key->GetDword(name, *out);
    return true;
}

bool XfRegistryReadLong(const XpRegistry* key, const XpStringT& name, int32_t* out) {
    // Goes through the unsigned read and converts back, so a stored 0xFFFFFFFF comes out as -1;
    // casting the old value only seeds the default.
    uint32_t value = static_cast<uint32_t>(*out);
    if (!XfRegistryReadULong(key, name, &value)) {
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

bool XfRegistryReadBool(const XpRegistry* key, const XpStringT& name, bool* out) {
    if (key == nullptr || !key->HasValue(name)) {
        return false;
    }
    *out = key->GetBool(name, *out);
    return true;
}

bool XfRegistryReadString(const XpRegistry* key, const XpStringT& name, XpStringT* out) {
    if (key == nullptr || !key->HasValue(name)) {
        return false;
    }
    *out = key->GetString(name, *out);
    return true;
}

bool XfRegistryReadStringList(const XpRegistry* key, const XpStringT& name,
                              std::vector<XpStringT>* out) {
    // A list is recognised by its count value: for the name "Rename" the test looks for
    // "RenameCount", not for "Rename" itself.
    if (key == nullptr || !key->HasValue(name + u"Count")) {
        return false;
    }
    *out = key->GetStringList(name, *out);
    return true;
}
