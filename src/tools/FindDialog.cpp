#include "tools/FindDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogs/MessageBox.h"

namespace tools {
namespace {

constexpr qint64 kRepaintMs = 50;
const QString kEightBlanks = QStringLiteral("        ");

QGroupBox* RadioGroup(QWidget* parent, const QString& title, const QStringList& items, int columns,
                      QButtonGroup*& group) {
    auto* box = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), box);
        group->addButton(button, i);
        grid->addWidget(button, i / columns, i % columns);
    }
    group->button(0)->setChecked(true);
    return box;
}

}  // namespace

TfrmFind::TfrmFind(TClipStore& store, ISearchHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      store_(store),
      host_(host) {
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find"));

    GroupBox1_ = new QGroupBox(QStringLiteral("Search For : "), this);
    txtFind_ = new QLineEdit(GroupBox1_);
    txtFind_->setObjectName(QStringLiteral("txtFind"));
    (new QVBoxLayout(GroupBox1_))->addWidget(txtFind_);

    QGroupBox* srch =
        RadioGroup(this, QStringLiteral("Search : "),
                   {QStringLiteral("Text "), QStringLiteral("Name "), QStringLiteral("Window"),
                    QStringLiteral("URL     "), QStringLiteral("Comments")},
                   3, rgSrch_);
    QGroupBox* cat = RadioGroup(
        this, QStringLiteral("Categories : "),
        {QStringLiteral("Current Category"), QStringLiteral("All Categories")}, 2, rgCat_);

    btnFind_ = new QPushButton(QStringLiteral("Find Now"), this);
    btnFind_->setObjectName(QStringLiteral("btnFind"));
    btnFind_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFind_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1_);
    layout->addWidget(srch);
    layout->addWidget(cat);
    layout->addLayout(buttons);

    connect(btnFind_, &QPushButton::clicked, this, [this] { btnFindClick(); });
    connect(btnCancel_, &QPushButton::clicked, this, [this] { reject(); });

    resize(305, 205);
    setFixedSize(sizeHint().expandedTo(QSize(305, 205)));
    host_.SetListHandlersSilent(true);
}

TfrmFind::~TfrmFind() {
    host_.SetListHandlersSilent(false);
}

void TfrmFind::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget()) {
        move(parentWidget()->window()->geometry().topLeft() + QPoint(15, 90));
    }
    txtFind_->setFocus();
}

void TfrmFind::reject() {
    // During a scan Cancel and Escape stop the scan; the dialog stays for another try.
    if (searching_) {
        cancelled_ = true;
        return;
    }
    QDialog::reject();
}

void TfrmFind::SetInputsEnabled(bool on) {
    GroupBox1_->setEnabled(on);
    for (QAbstractButton* b : rgSrch_->buttons() + rgCat_->buttons()) {
        b->setEnabled(on);
    }
    btnFind_->setEnabled(on);
}

void TfrmFind::btnFindClick() {
    if (searching_) {
        return;
    }
    const auto scope = TSearchScope(rgSrch_->checkedId());
    const auto catScope = TCategoryScope(rgCat_->checkedId());
    searching_ = true;
    cancelled_ = false;
    SetInputsEnabled(false);
    host_.BeginSearchResults();

    TClipSearch search(store_, txtFind_->text(), scope, catScope, host_.SearchCategoryId());
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    while (!cancelled_ && search.Step(sliceRows_)) {
        if (scope == TSearchScope::Text && sinceRepaint.elapsed() >= kRepaintMs) {
            host_.SetStatusText(QStringLiteral("Searching Item ") +
                                QString::number(search.Examined()) + kEightBlanks);
            QApplication::processEvents();
            sinceRepaint.restart();
        }
        if (sliceHook_) {
            sliceHook_();
        }
    }
    const std::vector<TSearchHit>& hits = search.Hits();
    host_.EndSearchResults(hits);
    host_.SetStatusText(QStringLiteral("Search Results - ") + QString::number(hits.size()) +
                        QStringLiteral(" items") + kEightBlanks);
    searching_ = false;
    SetInputsEnabled(true);
    if (cancelled_) {
        return;
    }
    if (hits.empty()) {
        hwui::Inform(this, QStringLiteral("No details match your criteria."));
        txtFind_->setFocus();
        return;
    }
    if (scope == TSearchScope::Comments) {
        host_.ShowCommentsTab();
    }
    accept();
}

}  // namespace tools
