#pragma once
// The "Find" dialog: searches the store and puts the hits into the clip list.
#include <QDialog>
#include <functional>
#include <vector>

#include "tools/ClipSearch.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TClipStore;

namespace tools {

// What the main window lends the search dialog.
class ISearchHost {
  public:
    virtual ~ISearchHost() = default;
    // The category selected in the tree, or the default category when none is.
    virtual qint64 SearchCategoryId() = 0;
    // Silences the clip list's selection and row-count handlers while the dialog is open.
    virtual void SetListHandlersSilent(bool silent) = 0;
    // Suspends list painting, shows the busy cursor and empties the list (row height 19,
    // width of column 7 set to 0).
    virtual void BeginSearchResults() = 0;
    // Adds the hits as list rows (icon and hotkey text as the list shows them), restores the
    // cursor and resumes painting.
    virtual void EndSearchResults(const std::vector<TSearchHit>& hits) = 0;
    // Status bar panel 2.
    virtual void SetStatusText(const QString& text) = 0;
    // Makes the Comments tab active as a tab change does.
    virtual void ShowCommentsTab() = 0;
};

class TfrmFind : public QDialog {
    Q_OBJECT

  public:
    TfrmFind(TClipStore& store, ISearchHost& host, QWidget* parent = nullptr);
    ~TfrmFind() override;

    QLineEdit* txtFind() const { return txtFind_; }
    QButtonGroup* rgSrch() const { return rgSrch_; }
    QButtonGroup* rgCat() const { return rgCat_; }
    QPushButton* btnFind() const { return btnFind_; }
    QPushButton* btnCancel() const { return btnCancel_; }
    bool Searching() const { return searching_; }

    void btnFindClick();
    // Rows examined between two looks at the event queue (tests shrink it).
    void SetSliceRows(int rows) { sliceRows_ = rows; }
    // Called between slices, after pending events ran (tests use it to press Cancel).
    void SetSliceHook(std::function<void()> hook) { sliceHook_ = std::move(hook); }

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void SetInputsEnabled(bool on);

    TClipStore& store_;
    ISearchHost& host_;
    QGroupBox* GroupBox1_ = nullptr;
    QLineEdit* txtFind_ = nullptr;
    QButtonGroup* rgSrch_ = nullptr;
    QButtonGroup* rgCat_ = nullptr;
    QPushButton* btnFind_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    bool searching_ = false;
    bool cancelled_ = false;
    int sliceRows_ = 256;
    std::function<void()> sliceHook_;
};

}  // namespace tools
