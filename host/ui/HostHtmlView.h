// A view of HTML pages over Qt's text browser (rich text: no scripts, no web engine): it shows a
// local file or "about:blank" (Navigate), or HTML text made in memory once a document is loaded
// (LoadHtml), whose relative references (pictures, style sheets) resolve in the base folder
// (SetBaseFolder). Links to other places open in the desktop's browser. The page shows no context
// menu of its own: a right-button release over it is sent to the parent as its context-menu
// message, from this view at the screen point. UI thread only.
#pragma once

#include <string>
#include <string_view>

#include "host/ui/HostWindow.h"
#include "platform/XpStringT.h"

class HostHtmlView : public HostWindow {
  public:
    HostHtmlView();
    ~HostHtmlView() override;

    // "about:blank" (an empty page), a file path or a file: URL; false when the file does not
    // read (the page is then empty).
    bool Navigate(std::u16string_view location);
    // Replaces the shown document by the text; false before any document was loaded.
    bool LoadHtml(std::u16string_view html);
    // The folder LoadHtml's relative references resolve in (empty: none).
    void SetBaseFolder(const XpStringT& folder);
    bool HasDocument() const { return hasDocument_; }
    // The page's text as shown, without markup.
    std::u16string GetDocumentText() const;

  protected:
    QWidget* OnCreateWidget(QWidget* parent) override;

  private:
    bool hasDocument_ = false;
    std::u16string baseFolder_;
};
