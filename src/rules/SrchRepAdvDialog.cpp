#include "SrchRepAdvDialog.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <limits>

#include "dialogs/CategoryNameDialog.h"

namespace {
const QChar kCR = QLatin1Char('\r');
}

void CentreOnOwner(QWidget* dialog, QWidget* owner) {
    QWidget* ownerWindow = owner ? owner->window() : nullptr;
    QScreen* screen = ownerWindow ? ownerWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect screenRect = screen->geometry();
    const QRect ownerRect = ownerWindow ? ownerWindow->frameGeometry() : screenRect;
    dialog->move(CentredDialogPosition(dialog->frameGeometry().size(), ownerRect, screenRect));
}

QList<TReplacementPair> SplitReplacementPairs(const QString& search, const QString& replace) {
    QList<TReplacementPair> pairs;
    if (!search.contains(kCR)) {
        pairs.append({search, replace});
        return pairs;
    }
    QStringList searches = search.split(kCR);
    searches.removeLast();  // what follows the last CR ends no entry
    QStringList replacements = replace.split(kCR);
    if (replace.contains(kCR)) {
        replacements.removeLast();
    } else {
        replacements.clear();
    }
    for (int i = 0; i < searches.size(); ++i) {
        pairs.append({searches.at(i), i < replacements.size() ? replacements.at(i) : QString()});
    }
    return pairs;
}

QPair<QString, QString> JoinReplacementPairs(const QList<TReplacementPair>& pairs) {
    QString search;
    QString replace;
    for (const TReplacementPair& p : pairs) {
        search += p.first + kCR;
        replace += p.second + kCR;
    }
    return {search, replace};
}

TfrmSrchRepAdv::TfrmSrchRepAdv(const QString& search, const QString& replace, QWidget* owner)
    : QDialog(owner) {
    setObjectName(QStringLiteral("frmSrchRepAdv"));
    setWindowTitle(QStringLiteral("Advanced String Replacement"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* lblSearch = new QLabel(QStringLiteral("Search for:"), this);
    auto* lblReplace = new QLabel(QStringLiteral("Replace with:"), this);
    txtSearch_ = new QLineEdit(this);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setMaxLength(std::numeric_limits<int>::max());
    txtReplace_ = new QLineEdit(this);
    txtReplace_->setObjectName(QStringLiteral("txtReplace"));
    txtReplace_->setMaxLength(std::numeric_limits<int>::max());
    lblSearch->setBuddy(txtSearch_);
    lblReplace->setBuddy(txtReplace_);

    btnAdd_ = new QPushButton(QStringLiteral("Add"), this);
    btnAdd_->setObjectName(QStringLiteral("btnAdd"));
    btnDel_ = new QPushButton(QStringLiteral("Delete"), this);
    btnDel_->setObjectName(QStringLiteral("btnDel"));
    btnEdit_ = new QPushButton(QStringLiteral("Edit"), this);
    btnEdit_->setObjectName(QStringLiteral("btnEdit"));
    btnSave_ = new QPushButton(QStringLiteral("Save"), this);
    btnSave_->setObjectName(QStringLiteral("btnSave"));
    btnSave_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    lstSrchRep_ = new QTreeWidget(this);
    lstSrchRep_->setObjectName(QStringLiteral("lstSrchRep"));
    lstSrchRep_->setColumnCount(2);
    lstSrchRep_->setHeaderLabels({QStringLiteral("Search for:"), QStringLiteral("Replace with:")});
    lstSrchRep_->setRootIsDecorated(false);
    lstSrchRep_->setSelectionMode(QAbstractItemView::SingleSelection);
    lstSrchRep_->header()->setSectionResizeMode(QHeaderView::Stretch);
    lstSrchRep_->setMinimumSize(420, 180);

    lblNote_ = new QLabel(
        QStringLiteral("Add search strings to the list on the left with corresponding "
                       "replacement strings to the list on the right.  Search strings can "
                       "contain regular expressions."),
        this);
    lblNote_->setWordWrap(true);

    auto* edits = new QGridLayout;
    edits->addWidget(lblSearch, 0, 0);
    edits->addWidget(txtSearch_, 0, 1);
    edits->addWidget(lblReplace, 1, 0);
    edits->addWidget(txtReplace_, 1, 1);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(btnAdd_);
    rowButtons->addWidget(btnEdit_);
    rowButtons->addWidget(btnDel_);
    rowButtons->addStretch();
    auto* closeButtons = new QHBoxLayout;
    closeButtons->addStretch();
    closeButtons->addWidget(btnSave_);
    closeButtons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNote_);
    layout->addLayout(edits);
    layout->addLayout(rowButtons);
    layout->addWidget(lstSrchRep_);
    layout->addLayout(closeButtons);

    connect(btnAdd_, &QPushButton::clicked, this, &TfrmSrchRepAdv::btnAddClick);
    connect(btnEdit_, &QPushButton::clicked, this, &TfrmSrchRepAdv::btnEditClick);
    connect(btnDel_, &QPushButton::clicked, this, &TfrmSrchRepAdv::btnDelClick);
    connect(btnSave_, &QPushButton::clicked, this, &TfrmSrchRepAdv::btnSaveClick);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    for (const TReplacementPair& p : SplitReplacementPairs(search, replace)) {
        AddRow(p.first, p.second);
    }
}

QList<TReplacementPair> TfrmSrchRepAdv::Pairs() const {
    QList<TReplacementPair> pairs;
    for (int i = 0; i < lstSrchRep_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstSrchRep_->topLevelItem(i);
        pairs.append({item->text(0), item->text(1)});
    }
    return pairs;
}

void TfrmSrchRepAdv::AddRow(const QString& search, const QString& replace) {
    lstSrchRep_->addTopLevelItem(new QTreeWidgetItem(QStringList{search, replace}));
}

void TfrmSrchRepAdv::btnAddClick() {
    QTreeWidgetItem* edited = editingRow_ >= 0 ? lstSrchRep_->topLevelItem(editingRow_) : nullptr;
    if (edited) {
        edited->setText(0, txtSearch_->text());
        edited->setText(1, txtReplace_->text());
    } else if (editingRow_ < 0) {
        AddRow(txtSearch_->text(), txtReplace_->text());
    }
    editingRow_ = -1;
    btnDel_->setEnabled(true);
    btnAdd_->setText(QStringLiteral("Add"));
}

void TfrmSrchRepAdv::btnEditClick() {
    QTreeWidgetItem* item = lstSrchRep_->currentItem();
    if (!item || !item->isSelected()) {
        return;
    }
    txtSearch_->setText(item->text(0));
    txtReplace_->setText(item->text(1));
    editingRow_ = lstSrchRep_->indexOfTopLevelItem(item);
    btnAdd_->setText(QStringLiteral("Update"));
    btnDel_->setEnabled(false);  // the row being edited must stay
}

void TfrmSrchRepAdv::btnDelClick() {
    QTreeWidgetItem* item = lstSrchRep_->currentItem();
    if (!item || !item->isSelected() || editingRow_ >= 0) {
        return;
    }
    delete item;
}

void TfrmSrchRepAdv::btnSaveClick() {
    const QPair<QString, QString> texts = JoinReplacementPairs(Pairs());
    searchText_ = texts.first;
    replaceText_ = texts.second;
    accept();
}

void TfrmSrchRepAdv::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnOwner(this, parentWidget());
}
