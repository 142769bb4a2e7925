#pragma once
// The rule editor: edits one RULES row and stores it at once on Save.

#include <QDialog>
#include <QString>

#include "dialogs/CategoryTreeItems.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TClipStore;

// What the rule dialogs need from the main window.
struct TRuleDialogContext {
    TClipStore& store;
    // The main window's category tree: copied into the editor, and given the categories the
    // editor creates. May be null (the editor then shows an empty tree).
    QTreeWidget* categoryTree = nullptr;
    TIconSource icons;
};

class TfrmNewRule : public QDialog {
    Q_OBJECT

  public:
    // `keyName` names the rule to edit; empty for a new rule.
    TfrmNewRule(TRuleDialogContext context, const QString& keyName, QWidget* owner);

    // Runs the editor modally; the name the rule is stored under afterwards (empty when a
    // new rule was not stored).
    static QString Execute(TRuleDialogContext context, const QString& keyName, QWidget* owner);

    // The name under which the rule is stored, or empty for a new rule not yet stored.
    QString KeyName() const { return keyName_; }

    // Controls.
    QLineEdit* txtName() const { return txtName_; }
    QComboBox* cboField() const { return cboField_; }
    QComboBox* cboOp() const { return cboOp_; }
    QLineEdit* txtValue() const { return txtValue_; }
    QCheckBox* chkAnd() const { return chkAnd_; }
    QCheckBox* chkOr() const { return chkOr_; }
    QComboBox* cboField2() const { return cboField2_; }
    QComboBox* cboOp2() const { return cboOp2_; }
    QLineEdit* txtValue2() const { return txtValue2_; }
    QCheckBox* chkIgnore() const { return chkIgnore_; }
    QCheckBox* chkTransfer() const { return chkTransfer_; }
    QTreeWidget* etCategories() const { return etCategories_; }
    QPushButton* btnNewCat() const { return btnNewCat_; }
    QCheckBox* chkPrompt() const { return chkPrompt_; }
    QCheckBox* chkPasteWindow() const { return chkPasteWindow_; }
    QLineEdit* txtPasteWindow() const { return txtPasteWindow_; }
    QCheckBox* chkRep() const { return chkRep_; }
    QLineEdit* txtRepSrc() const { return txtRepSrc_; }
    QLineEdit* txtRepNew() const { return txtRepNew_; }
    QToolButton* SpeedButton1() const { return SpeedButton1_; }
    QPushButton* btnSave() const { return btnSave_; }
    QPushButton* btnCancel() const { return btnCancel_; }

    // Handlers.
    void FormShow();
    void btnSaveClick();
    void btnNewCatClick();
    void SpeedButton1Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void LoadRule();
    void chkAndClick(bool checked);
    void chkOrClick(bool checked);
    void chkIgnoreClick(bool checked);
    void chkTransferClick(bool checked);
    void chkPromptClick(bool checked);
    void cboFieldChange(QComboBox* field, QComboBox* op, QLineEdit* value);
    void UpdateSecondCondition();
    void ShowActionEdits(bool on);
    void ShowTransferTree(bool on);
    void AddCategoryToMainTree(QTreeWidgetItem* parent, QTreeWidgetItem* node);
    bool Refuse(const QString& message, QWidget* focus);

    TRuleDialogContext context_;
    QString keyName_;
    bool loading_ = false;
    bool shown_ = false;

    QGroupBox* grpRule_ = nullptr;
    QGroupBox* grpActions_ = nullptr;
    QLineEdit* txtName_ = nullptr;
    QComboBox* cboField_ = nullptr;
    QComboBox* cboOp_ = nullptr;
    QLineEdit* txtValue_ = nullptr;
    QCheckBox* chkAnd_ = nullptr;
    QCheckBox* chkOr_ = nullptr;
    QComboBox* cboField2_ = nullptr;
    QComboBox* cboOp2_ = nullptr;
    QLineEdit* txtValue2_ = nullptr;
    QCheckBox* chkIgnore_ = nullptr;
    QCheckBox* chkTransfer_ = nullptr;
    QTreeWidget* etCategories_ = nullptr;
    QPushButton* btnNewCat_ = nullptr;
    QCheckBox* chkPrompt_ = nullptr;
    QCheckBox* chkPasteWindow_ = nullptr;
    QLineEdit* txtPasteWindow_ = nullptr;
    QCheckBox* chkRep_ = nullptr;
    QLabel* lblWith_ = nullptr;
    QLineEdit* txtRepSrc_ = nullptr;
    QLineEdit* txtRepNew_ = nullptr;
    QToolButton* SpeedButton1_ = nullptr;
    QPushButton* btnSave_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};
