#include "PropertiesDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <limits>

#include "dialogs/CategoryNameDialog.h"
#include "dialogs/MessageBox.h"
#include "paste/HotkeyText.h"
#include "store/ClipStore.h"
#include "store/Clips.h"
#include "ui/Icons.h"

namespace {

constexpr int kIconSize = 32;

QPixmap TypePicture(TClipTypeIcon kind, qreal ratio) {
    return icons::ClipPictureIcon(kind).pixmap(QSize(kIconSize, kIconSize), ratio);
}

// A plain line edit for texts that may be long (window titles and addresses are not cut).
QLineEdit* Edit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

}  // namespace

TClipTypeIcon ClipTypeIconFor(const QString& type, const QString& url) {
    if (cliptype::Is(type, cliptype::kBitmap)) {
        return TClipTypeIcon::Bitmap;
    }
    if (cliptype::Is(type, cliptype::kDropFiles)) {
        return TClipTypeIcon::DropFiles;
    }
    if (cliptype::Is(type, cliptype::kMetafile)) {
        return TClipTypeIcon::Metafile;
    }
    return url.isEmpty() ? TClipTypeIcon::Text : TClipTypeIcon::TextWithAddress;
}

TfrmProperties::TfrmProperties(TClipStore& store, qint64 clipRowId, QWidget* owner,
                               const platform::IHotkeys* hotkeys)
    : QDialog(owner), store_(store), clipRowId_(clipRowId), hotkeys_(hotkeys) {
    setObjectName(QStringLiteral("frmProperties"));
    setWindowTitle(QStringLiteral("Properties"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    BuildControls();
    // The form sees keys before its controls (Ctrl+Tab switches tabs from anywhere).
    qApp->installEventFilter(this);
}

TfrmProperties::~TfrmProperties() {
    qApp->removeEventFilter(this);
}

void TfrmProperties::BuildControls() {
    tc_ = new QTabWidget(this);
    tc_->setObjectName(QStringLiteral("tc"));
    auto* details = new QWidget;
    tc_->addTab(details, QStringLiteral("Details"));
    auto* comments = new QWidget;
    tc_->addTab(comments, QStringLiteral("Comments"));

    imgtyp_ = new QLabel(details);
    imgtyp_->setObjectName(QStringLiteral("imgtyp"));
    imgtyp_->setFixedSize(57, 57);
    imgtyp_->setAlignment(Qt::AlignCenter);
    lblType_ = new QLabel(details);
    lblType_->setObjectName(QStringLiteral("lblType"));
    lblSize_ = new QLabel(details);
    lblSize_->setObjectName(QStringLiteral("lblSize"));
    lblDate_ = new QLabel(details);
    lblDate_->setObjectName(QStringLiteral("lblDate"));
    auto* facts = new QVBoxLayout;
    facts->addWidget(lblType_);
    facts->addWidget(lblSize_);
    facts->addWidget(lblDate_);
    facts->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(imgtyp_, 0, Qt::AlignTop);
    top->addLayout(facts, 1);

    txtName_ = Edit(details, "txtName");
    txtWindow_ = Edit(details, "txtWindow");
    txtURL_ = Edit(details, "txtURL");
    auto* texts = new QFormLayout;
    texts->addRow(QStringLiteral("Name :"), txtName_);
    texts->addRow(QStringLiteral("Window :"), txtWindow_);
    texts->addRow(QStringLiteral("URL :"), txtURL_);

    grpHot_ = new QGroupBox(QStringLiteral("Hot Key : "), details);
    grpHot_->setObjectName(QStringLiteral("grpHot"));
    chkHotKey_ = new QCheckBox(QStringLiteral("Assign this Hot Key :"), grpHot_);
    chkHotKey_->setObjectName(QStringLiteral("chkHotKey"));
    cboSysKeys_ = new QComboBox(grpHot_);
    cboSysKeys_->setObjectName(QStringLiteral("cboSysKeys"));
    cboSysKeys_->addItems(hotkeys::SysKeyItems());
    lblHotKeySep_ = new QLabel(QStringLiteral("-"), grpHot_);
    lblHotKeySep_->setObjectName(QStringLiteral("lblHotKeySep"));
    cboHotKey_ = new QComboBox(grpHot_);
    cboHotKey_->setObjectName(QStringLiteral("cboHotKey"));
    cboHotKey_->addItems(hotkeys::HotKeyItems());
    chkPaste_ = new QCheckBox(QStringLiteral("Paste straight into active application."), grpHot_);
    chkPaste_->setObjectName(QStringLiteral("chkPaste"));
    chkSendkeys_ = new QCheckBox(
        QStringLiteral("Send text into active application using keyboard events."), grpHot_);
    chkSendkeys_->setObjectName(QStringLiteral("chkSendkeys"));
    lblHotkeyWay_ = new QLabel(grpHot_);
    lblHotkeyWay_->setObjectName(QStringLiteral("lblHotkeyWay"));
    lblHotkeyWay_->setWordWrap(true);
    lblHotkeyWay_->setTextFormat(Qt::PlainText);  // the desktop's words are shown as they are
    lblHotkeyWay_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblHotkeyWay_->hide();
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(chkHotKey_);
    keyRow->addWidget(cboSysKeys_);
    keyRow->addWidget(lblHotKeySep_);
    keyRow->addWidget(cboHotKey_);
    keyRow->addStretch();
    auto* hot = new QVBoxLayout(grpHot_);
    hot->addLayout(keyRow);
    hot->addWidget(chkPaste_);
    hot->addWidget(chkSendkeys_);
    hot->addWidget(lblHotkeyWay_);

    auto* detailsLayout = new QVBoxLayout(details);
    detailsLayout->addLayout(top);
    detailsLayout->addLayout(texts);
    detailsLayout->addWidget(grpHot_);
    detailsLayout->addStretch();

    memo_ = new QPlainTextEdit(comments);
    memo_->setObjectName(QStringLiteral("memo"));
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* commentsLayout = new QVBoxLayout(comments);
    commentsLayout->addWidget(memo_);

    btnOK_ = new QPushButton(QStringLiteral("Save"), this);
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tc_);
    layout->addLayout(buttons);
    setFixedSize(QSize(357, 383).expandedTo(sizeHint()));
    btnOK_->setFocus();

    connect(tc_, &QTabWidget::currentChanged, this, &TfrmProperties::tcChange);
    connect(chkHotKey_, &QCheckBox::toggled, this, &TfrmProperties::chkHotKeyClick);
    connect(cboSysKeys_, &QComboBox::currentIndexChanged, this, &TfrmProperties::cboSysKeysChange);
    connect(chkPaste_, &QCheckBox::toggled, this, &TfrmProperties::chkPasteClick);
    connect(chkSendkeys_, &QCheckBox::toggled, this, &TfrmProperties::chkSendkeysClick);
    connect(btnOK_, &QPushButton::clicked, this, &TfrmProperties::btnOKClick);
    for (QCheckBox* box : {chkHotKey_, chkPaste_, chkSendkeys_}) {
        connect(box, &QCheckBox::toggled, this, &TfrmProperties::ShowHotkeyWay);
    }
    for (QComboBox* box : {cboSysKeys_, cboHotKey_}) {
        connect(box, &QComboBox::currentIndexChanged, this, &TfrmProperties::ShowHotkeyWay);
    }
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<TClipPropertiesSaved> TfrmProperties::Execute(TClipStore& store, qint64 clipRowId,
                                                            QWidget* owner,
                                                            const std::function<void()>& afterClose,
                                                            const platform::IHotkeys* hotkeys) {
    std::optional<TClipPropertiesSaved> saved;
    {
        TfrmProperties dialog(store, clipRowId, owner, hotkeys);
        hwui::ExecDialog(dialog);
        saved = dialog.Saved();
    }
    if (afterClose) {
        afterClose();
    }
    return saved;
}

void TfrmProperties::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void TfrmProperties::FormShow() {
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        const QRect screenRect = screen->geometry();
        move(CentredDialogPosition(frameGeometry().size(),
                                   owner ? owner->frameGeometry() : screenRect, screenRect));
    }
    tc_->setCurrentIndex(0);
    txtName_->clear();
    txtWindow_->clear();
    txtURL_->clear();
    memo_->clear();
    LoadClip();
    ShowHotkeyWay();
    tc_->setFocus();
}

void TfrmProperties::LoadClip() {
    QString name, window, url, notes, date, hotkeyText;
    int action = 0;
    try {
        TQueryCursor cursor =
            store_.Query(QStringLiteral("SELECT CatID, Name, Size, Date, Window, Type, URL, Notes, "
                                        "HotkeyChars, HotkeyAction FROM CLIPDATA WHERE ROWID = ?"),
                         {clipRowId_});
        if (cursor.Step()) {
            found_ = true;
            categoryId_ = cursor.ColumnInt64(0);
            name = cursor.ColumnText(1);
            size_ = cursor.ColumnText(2);
            date = cursor.ColumnText(3);
            window = cursor.ColumnText(4);
            type_ = cursor.ColumnText(5);
            url = cursor.ColumnText(6);
            notes = cursor.ColumnText(7);
            hotkeyText = cursor.ColumnText(8);
            action = cursor.ColumnInt(9);
        }
    } catch (const EStoreError&) {
        // A clip that cannot be read leaves the dialog empty; Save then changes no row.
        found_ = false;
    }

    txtName_->setText(name.trimmed());
    txtWindow_->setText(window.trimmed());
    txtURL_->setText(url.trimmed());
    if (cliptype::Is(type_, cliptype::kDropFiles)) {
        lblType_->setText(QStringLiteral("Type : Drop File (Converts to Text if edited)"));
    } else {
        lblType_->setText(QStringLiteral("Type : ") + type_.trimmed());
    }
    lblSize_->setText(QStringLiteral("Size : ") + size_.trimmed() + QStringLiteral(" (bytes)"));
    lblDate_->setText(date.trimmed());
    typeIcon_ = ClipTypeIconFor(type_, url.trimmed());
    imgtyp_->setPixmap(TypePicture(typeIcon_, devicePixelRatioF()));
    memo_->setPlainText(notes);

    chkHotKey_->setChecked(false);
    chkHotKeyClick(false);  // a clip without a hotkey shows the controls cleared either way
    const QString chars = hotkeyText.trimmed();
    if (chars.isEmpty()) {
        return;
    }
    chkHotKey_->setChecked(true);
    if (const auto choice = hotkeys::DecodeHotkeyChoice(chars)) {
        cboSysKeys_->setCurrentIndex(choice->sysKey);
        cboHotKey_->setCurrentIndex(choice->key);
    }
    // The check boxes were enabled by ticking the hotkey; typing stays for text clips only.
    if (action == 1) {
        chkPaste_->setChecked(true);
    } else if (action == 2) {
        chkSendkeys_->setChecked(true);
    }
}

void TfrmProperties::tcChange(int index) {
    if (tc_->currentIndex() != index) {
        tc_->setCurrentIndex(index);
    }
}

bool TfrmProperties::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        const bool ctrlTab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                             key->modifiers().testFlag(Qt::ControlModifier);
        if (ctrlTab && (widget == this || isAncestorOf(widget))) {
            tcChange(1 - tc_->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmProperties::chkHotKeyClick(bool checked) {
    if (checked) {
        cboSysKeys_->setEnabled(true);
        cboHotKey_->setEnabled(true);
        cboSysKeys_->setCurrentIndex(0);
        cboHotKey_->setCurrentIndex(0);
        chkPaste_->setEnabled(true);
        const QString type = type_.trimmed();
        chkSendkeys_->setEnabled(type == cliptype::kText || type == cliptype::kRtf);
        return;
    }
    cboSysKeys_->setCurrentIndex(-1);
    cboHotKey_->setCurrentIndex(-1);
    cboSysKeys_->setEnabled(false);
    cboHotKey_->setEnabled(false);
    chkPaste_->setChecked(false);
    chkSendkeys_->setChecked(false);
    chkPaste_->setEnabled(false);
    chkSendkeys_->setEnabled(false);
}

void TfrmProperties::cboSysKeysChange(int index) {
    if (index < 0) {
        return;
    }
    if (index < hotkeys::kFirstFunctionItem) {
        cboHotKey_->setEnabled(true);
        // Coming back from a function key leaves the key list empty; a modifier needs a key.
        if (cboHotKey_->currentIndex() < 0) {
            cboHotKey_->setCurrentIndex(0);
        }
    } else {
        cboHotKey_->setCurrentIndex(-1);
        cboHotKey_->setEnabled(false);
    }
}

void TfrmProperties::chkPasteClick(bool checked) {
    if (checked) {
        chkSendkeys_->setChecked(false);
    }
}

void TfrmProperties::chkSendkeysClick(bool checked) {
    if (checked) {
        chkPaste_->setChecked(false);
    }
}

void TfrmProperties::ShowHotkeyWay() {
    if (!hotkeys_) {
        return;
    }
    // The desktop knows the key by the text the clip stores; a new choice is bound on Save.
    const QString chars = HotkeyChars();
    const int action =
        chars.isEmpty() ? 1 : (chkSendkeys_->isChecked() ? 2 : (chkPaste_->isChecked() ? 1 : 0));
    const QString text =
        hotkeys::HotkeyWayText(*hotkeys_, chars, hotkeys::ClipCommand(clipRowId_, action));
    lblHotkeyWay_->setText(text);
    lblHotkeyWay_->setVisible(!text.isEmpty());
    // The dialog has a fixed size: it grows to show the lines, never shrinks below its own.
    if (!text.isEmpty()) {
        const int wanted = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                         : layout()->totalSizeHint().height();
        if (wanted > height()) {
            setFixedHeight(wanted);
        }
    }
}

QString TfrmProperties::HotkeyChars() const {
    if (!chkHotKey_->isChecked()) {
        return {};
    }
    return hotkeys::EncodeHotkeyChars(cboSysKeys_->currentIndex(), cboHotKey_->currentIndex());
}

void TfrmProperties::btnOKClick() {
    TClipPropertiesSaved saved;
    saved.name = txtName_->text();
    saved.window = txtWindow_->text();
    saved.url = txtURL_->text();
    saved.notes = memo_->toPlainText();
    saved.hotkeyChars = HotkeyChars();

    try {
        if (!saved.hotkeyChars.isEmpty()) {
            // Any other clip holding the text counts, not only the first one found.
            TQueryCursor other = store_.Query(
                QStringLiteral("SELECT ROWID FROM CLIPDATA WHERE HotkeyChars = ? AND ROWID <> ?"),
                {saved.hotkeyChars, clipRowId_});
            if (other.Step()) {
                hwui::Inform(this, kDuplicateHotkey);
                return;
            }
        }
        if (!saved.hotkeyChars.isEmpty()) {
            saved.hotkeyAction = chkSendkeys_->isChecked() ? 2 : (chkPaste_->isChecked() ? 1 : 0);
        }
        store_.Execute(QStringLiteral("UPDATE CLIPDATA SET Name = ?, Window = ?, URL = ?, "
                                      "Notes = ?, HotkeyChars = ?, HotkeyAction = ? "
                                      "WHERE ROWID = ?"),
                       {saved.name, saved.window, saved.url, saved.notes, saved.hotkeyChars,
                        qint64(saved.hotkeyAction), clipRowId_});
    } catch (const EStoreError& e) {
        // Nothing was stored; the user's entries stay for another try.
        hwui::Error(this, e.Message());
        return;
    }
    saved.hotkeyText = hotkeys::FormatHotkeyText(saved.hotkeyChars);
    if (found_) {
        saved_ = saved;
    }
    accept();
}
