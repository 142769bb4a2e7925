#pragma once
// The rule list: creates, edits, deletes and orders the rules, and stores their order
// (RuleSeq) whenever it closes.

#include <QDialog>
#include <QStringList>

#include "rules/NewRuleDialog.h"

class QGroupBox;
class QListWidget;
class QPushButton;

inline const QString kRuleSeqSetting = QStringLiteral("RuleSeq");

class TfrmRules : public QDialog {
    Q_OBJECT

  public:
    TfrmRules(TRuleDialogContext context, QWidget* owner);

    // Opens the list modally over `owner` (the "&Filters / Rules" command).
    static void Execute(TRuleDialogContext context, QWidget* owner);

    QStringList RuleNames() const;

    QListWidget* lstRules() const { return lstRules_; }
    QPushButton* btnNew() const { return btnNew_; }
    QPushButton* Button2() const { return Button2_; }
    QPushButton* Button3() const { return Button3_; }
    QPushButton* btnUp() const { return btnUp_; }
    QPushButton* btnDown() const { return btnDown_; }
    QPushButton* btnOK() const { return btnOK_; }

    void FormShow();
    void btnNewClick();
    void Button2Click();  // Edit
    void Button3Click();  // Delete
    void btnUpClick();
    void btnDownClick();

    // Every way of closing passes here; the order is stored before the dialog goes.
    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void MoveSelected(int step);
    int SelectedRow() const;

    TRuleDialogContext context_;
    bool shown_ = false;
    bool orderStored_ = false;
    QListWidget* lstRules_ = nullptr;
    QPushButton* btnNew_ = nullptr;
    QPushButton* Button2_ = nullptr;
    QPushButton* Button3_ = nullptr;
    QGroupBox* grpOrder_ = nullptr;
    QPushButton* btnUp_ = nullptr;
    QPushButton* btnDown_ = nullptr;
    QPushButton* btnOK_ = nullptr;
};
