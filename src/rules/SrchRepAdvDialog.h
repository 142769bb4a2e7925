#pragma once
// The replacement list of a rule: search/replace pairs edited one row at a time.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

using TReplacementPair = QPair<QString, QString>;  // search text, replacement

// The rows the list starts with for the editor's two texts: with a CR in `search`, each CR
// ends one search text (text after the last CR is not taken) and the replacements pair up by
// position; without one, a single row holding both texts as they are.
QList<TReplacementPair> SplitReplacementPairs(const QString& search, const QString& replace);
// Every text followed by one CR, in row order: the search texts, then the replacements.
QPair<QString, QString> JoinReplacementPairs(const QList<TReplacementPair>& pairs);

// Centres `dialog` on `owner` (on the screen when that would leave it partly off the screen).
void CentreOnOwner(QWidget* dialog, QWidget* owner);

class TfrmSrchRepAdv : public QDialog {
    Q_OBJECT

  public:
    TfrmSrchRepAdv(const QString& search, const QString& replace, QWidget* owner);

    // The texts Save put together; valid once the dialog was accepted.
    QString SearchText() const { return searchText_; }
    QString ReplaceText() const { return replaceText_; }
    QList<TReplacementPair> Pairs() const;

    QLineEdit* txtSearch() const { return txtSearch_; }
    QLineEdit* txtReplace() const { return txtReplace_; }
    QPushButton* btnAdd() const { return btnAdd_; }
    QPushButton* btnDel() const { return btnDel_; }
    QPushButton* btnEdit() const { return btnEdit_; }
    QPushButton* btnSave() const { return btnSave_; }
    QPushButton* btnCancel() const { return btnCancel_; }
    QTreeWidget* lstSrchRep() const { return lstSrchRep_; }

    void btnAddClick();
    void btnEditClick();
    void btnDelClick();
    void btnSaveClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void AddRow(const QString& search, const QString& replace);

    QLineEdit* txtSearch_ = nullptr;
    QLineEdit* txtReplace_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnDel_ = nullptr;
    QPushButton* btnEdit_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QTreeWidget* lstSrchRep_ = nullptr;
    QLabel* lblNote_ = nullptr;
    int editingRow_ = -1;
    QString searchText_;
    QString replaceText_;
};
