// The exact file-type code of a file from a look at its content (the burst flag
// of a JPEG picture, the model of a KXA raw file, the pack header of an MPEG
// program stream, the registration of a transport stream, the stream handler of
// an AVI, the coding of an MP4), the shooting date of every kind of content,
// and the lists of supported and importable kinds. Every check opens the file,
// reads a bounded part of it and closes it again. Free functions without shared
// state (the import list is built once, under a one-time initialisation): safe
// from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/XpFileType.h"
#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"

// The kind by content, by extension first (an existing folder is
// kXpFileTypeFolder).
XpFileType XpFormatCheckerGetTypeByContent(const XpStringT& path);
// The shooting date of the file, by its kind by content; false when it has
// none.
[[nodiscard]] bool XpFormatCheckerGetShootingDate(const XpStringT& path, XpDateTime* date);
// The EXIF date text `tag` (36867 DateTimeOriginal, 306 DateTime) of a still
// picture of kind `type`, searched from IFD0 through the sub-IFDs.
bool XpFormatCheckerGetExifDate(const XpStringT& path, XpFileType type, uint16_t tag,
                                XpDateTime* date);
// The EXIF DateTime when it differs from the file's modification time by
// exactly one second (the file system's rounding), else the modification time.
[[nodiscard]] bool XpFormatCheckerGetModifiedDate(const XpStringT& path, XpDateTime* date);

// The still kinds always, and the movie kinds that a movie plug-in of
// `pluginFolder` supports.
void XpFormatCheckerGetSupportedTypes(std::vector<XpFileType>* types,
                                      const XpStringT& pluginFolder);
// Of `candidates`, in order, the still kinds that are always shown and the
// movie kinds that a plug-in of the folder supports; `types` is cleared first.
void XpFormatCheckerGetMovieTypes(const std::vector<XpFileType>& candidates,
                                  std::vector<XpFileType>* types, const XpStringT& pluginFolder);
// The movie kinds that a plug-in can analyse for import; the folder of the
// first call decides for the life of the process.
void XpFormatCheckerGetImportTypes(std::vector<XpFileType>* types, const XpStringT& pluginFolder);

// A ".kxa" file whose IFD0 Software begins "RAWCAM-01 v" (the first model).
bool XpFormatCheckerIsKnownKxaModel(const XpStringT& path);

// The probes behind the classification, for the callers that already know the
// extension. The transport-stream packet size (188 or 192) and the offset of
// the first packet; 0 when none.
int XpFormatCheckerFindTsPacketSize(const XpStringT& path, int64_t* offset);
XpFileType XpFormatCheckerProbeTsType(const XpStringT& path);
XpFileType XpFormatCheckerProbeAviType(const XpStringT& path);

// The date readers of the movie kinds.
[[nodiscard]] bool XpFormatCheckerGetDvAviDate(const XpStringT& path, XpDateTime* date);
bool XpFormatCheckerGetAviIditDate(const XpStringT& path, XpDateTime* date);
[[nodiscard]] bool XpFormatCheckerGetHdvTsDate(const XpStringT& path, XpDateTime* date);
bool XpFormatCheckerGetMpegPsDate(const XpStringT& path, XpDateTime* date);

// Installs these checks as the content facts of camera-media objects (the
// platform layer's IXpCameraContentInfo). Called once by the composition root
// before camera media are read.
void XpFormatCheckerInstallCameraContentInfo();
