#pragma once
// The Category Properties dialog: edits the retention rule of one category.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TClipStore;

class TfrmCatProps : public QDialog {
    Q_OBJECT

  public:
    // Reads the category's rule and sets the controls from it.
    TfrmCatProps(TClipStore& store, qint64 categoryId, QWidget* parent = nullptr);

    // Shows the dialog modally over `parent`; true when OK stored a rule.
    static bool Edit(TClipStore& store, qint64 categoryId, QWidget* parent);

    // The rule text OK stores for the controls as they stand.
    QString RuleText() const;

  private slots:
    void chkNeverClick(bool checked);
    void chkDaysClick(bool checked);
    void chkLatestClick(bool checked);
    void btnOKClick();

  private:
    void FormShow();
    void UpdateOKButton();

    TClipStore& store_;
    qint64 categoryId_;
    QCheckBox* chkNever;
    QCheckBox* chkDays;
    QCheckBox* chkLatest;
    QLineEdit* txtDays;
    QLineEdit* txtLatest;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};
