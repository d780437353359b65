#include "browser/core/BbFillContentsFromRow.h"

#include "browser/core/BbContents.h"
#include "platform/XpPointTemplate.h"

void BbFillContentsFromRow(const HxDBContentData& row, const XpSharedPtr<BbContents>& contents) {
    if (!contents) {
        return;
    }
    contents->SetContentId(row.ContentID);
    contents->SetFileTypeAt(static_cast<XpFileType>(row.ContentType), 0);
    contents->SetFilePathAt(row.FullPath, 0);
    contents->SetFileSize(row.FileSize);
    contents->SetOriginalDateTime(row.Date);
    contents->SetRanking(row.Ranking);
    contents->SetCreatedDateTime(row.CreateDate);
    contents->SetModifiedDateTime(row.UpdateDate);
    contents->SetImageSize(XpPointTemplate<int32_t>(row.Width, row.Height));
    contents->SetGpsPosition(row.GeoPosition);
    if (row.ExposureTimeNumerator >= 0) {
        contents->SetExposureTime(row.ExposureTimeNumerator, row.ExposureTimeDenominator);
    }
    if (row.ISO >= 0) {
        contents->SetIsoSpeed(row.ISO);
    }
    if (row.Flash >= 0) {
        contents->SetFlash(row.Flash);
    }
    if (row.FocalLength >= 0.0) {
        contents->SetFocalLength(row.FocalLength);
    }
    if (row.FNumber >= 0.0) {
        contents->SetFNumber(row.FNumber);
    }
    contents->SetMake(row.Make);
    contents->SetModel(row.Model);
    const struct {
        const XpStringT& path;
        int32_t type;
    } sideFiles[] = {{row.SubFilePath1, row.SubFileType1},
                     {row.SubFilePath2, row.SubFileType2},
                     {row.SubFilePath3, row.SubFileType3},
                     {row.SubFilePath4, row.SubFileType4},
                     {row.SubFilePath5, row.SubFileType5}};
    for (const auto& side : sideFiles) {
        if (!side.path.IsEmpty()) {
            contents->AddFile(side.path, static_cast<XpFileType>(side.type));
        }
    }
    contents->SetStatusFlag(row.StatusFlag);
    contents->SetMark(row.Mark);
    contents->SetDuration(row.Duration);
}

void BbBuildContentsItemsFromRows(const std::vector<HxDBContentData>& rows,
                                  const XpSharedPtr<BbContents>& parent) {
    if (!parent) {
        return;
    }
    for (const HxDBContentData& row : rows) {
        XpStringT name;
        name.Format(u"%d", row.ContentID);
        XpSharedPtr<BbContents> item(new BbContentsItem(name, parent));
        BbFillContentsFromRow(row, item);
        (void)parent->AppendChild(item);
    }
}
