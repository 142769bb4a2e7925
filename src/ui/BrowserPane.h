#pragma once
// What the clip viewer needs of the page on its "Web Browser" tab.

#include <QString>

class QWidget;

class IBrowserPane {
  public:
    virtual ~IBrowserPane() = default;
    // The widget the tab shows: toolbar, page and status line.
    virtual QWidget* PaneWidget() = 0;
    // A page is loading.
    virtual bool Busy() const = 0;
    // Copies the page's selection to the clipboard.
    virtual void CopySelection() = 0;
    // Puts an HTML text into the browser as its document.
    virtual void LoadHTMLIntoBrowser(const QString& html) = 0;
};
