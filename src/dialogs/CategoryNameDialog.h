#pragma once
// The name dialog of a category, for a new category and for a rename.

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

class QLabel;
class QLineEdit;
class QPushButton;

// Where a dialog of `size` goes: centred on `owner`, or centred on `screen` when that would put
// any part of it off the screen.
QPoint CentredDialogPosition(QSize size, QRect owner, QRect screen);

class TfrmCategoryName : public QDialog {
    Q_OBJECT

  public:
    // `owner` is the main window the dialog centres on.
    explicit TfrmCategoryName(QWidget* owner, const QString& name = QString());

    // Shows the dialog modally; the entered name, or empty text when cancelled.
    static QString Execute(QWidget* owner, const QString& name);

    QString CategoryName() const;
    QLineEdit* txtCategoryName() const { return txtCategoryName_; }
    QPushButton* btnOK() const { return btnOK_; }
    QPushButton* btnCancel() const { return btnCancel_; }

    void btnOKClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* lblCategoryName_ = nullptr;
    QLineEdit* txtCategoryName_ = nullptr;
    QPushButton* btnOK_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};
