#include "SettingsDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "DataMove.h"
#include "FontNames.h"
#include "dialogs/MessageBox.h"
#include "paste/ClipHotkeys.h"
#include "paste/HotkeyText.h"
#include "store/ClipStore.h"
#include "store/DataDir.h"

namespace {

QString Flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
QString TrueFalse(bool on) {
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

template <class T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QLineEdit* NumberBox(const char* name, QWidget* parent, int digits = 8) {
    auto* box = Named(new QLineEdit(parent), name);
    // Digits only, typed or pasted.
    box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), box));
    box->setMaxLength(10);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QLatin1Char('0')) * digits + 14);
    return box;
}

QHBoxLayout* Row(std::initializer_list<QWidget*> widgets, bool stretch = true) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets) {
        row->addWidget(w);
    }
    if (stretch) {
        row->addStretch(1);
    }
    return row;
}

// Named colours offered for active addresses, as 0x00BBGGRR.
const QList<QPair<QString, int>>& UrlColours() {
    static const QList<QPair<QString, int>> colours = {
        {QStringLiteral("Black"), 0x000000},  {QStringLiteral("Maroon"), 0x000080},
        {QStringLiteral("Green"), 0x008000},  {QStringLiteral("Olive"), 0x008080},
        {QStringLiteral("Navy"), 0x800000},   {QStringLiteral("Purple"), 0x800080},
        {QStringLiteral("Teal"), 0x808000},   {QStringLiteral("Gray"), 0x808080},
        {QStringLiteral("Silver"), 0xC0C0C0}, {QStringLiteral("Red"), 0x0000FF},
        {QStringLiteral("Lime"), 0x00FF00},   {QStringLiteral("Yellow"), 0x00FFFF},
        {QStringLiteral("Blue"), 0xFF0000},   {QStringLiteral("Fuchsia"), 0xFF00FF},
        {QStringLiteral("Aqua"), 0xFFFF00},   {QStringLiteral("White"), 0xFFFFFF},
    };
    return colours;
}

QColor FromBgr(int bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

void AddColourItem(QComboBox* box, const QString& name, int bgr) {
    QPixmap swatch(12, 12);
    swatch.fill(FromBgr(bgr));
    box->addItem(QIcon(swatch), name, bgr);
}

void FillFonts(QComboBox* box, const QStringList& families, const QString& current) {
    box->addItems(families);
    int index = box->findText(current, Qt::MatchFixedString);
    if (index < 0) {
        // A font this screen lacks stays selectable, so OK does not silently change it.
        box->insertItem(0, current);
        index = 0;
    }
    box->setCurrentIndex(index);
}

QKeySequence PickerSequence(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

}  // namespace

TfrmSettings::TfrmSettings(TOptionsContext context, TPurgeOptions& defRule,
                           TPurgeOptions& trashRule, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), defRule_(defRule), trashRule_(trashRule) {
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Options"));

    pageControl = Named(new QTabWidget(this), "pageControl");
    pageControl->addTab(BuildGeneral(), QStringLiteral("General"));
    pageControl->addTab(BuildAppearance(), QStringLiteral("Appearance"));
    pageControl->addTab(BuildInternet(), QStringLiteral("Internet"));
    pageControl->addTab(BuildAdvanced(), QStringLiteral("Advanced"));

    btnOK = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    btnOK->setDefault(true);
    btnCancel = Named(new QPushButton(QStringLiteral("Cancel"), this), "btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pageControl);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmSettings::btnOKClick);
    // Escape rejects the dialog, which is Cancel.
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSettings::btnCancelClick);

    FormShow();
}

QWidget* TfrmSettings::BuildGeneral() {
    auto* page = Named(new QWidget, "tsGeneral");

    txtNumClips = Named(new QSpinBox(page), "txtNumClips");
    txtNumClips->setRange(5, 50);
    chkPastePicker = Named(new QCheckBox(QStringLiteral("Display PastePicker Box  with:"), page),
                           "chkPastePicker");
    hkPastePicker = Named(new QKeySequenceEdit(page), "hkPastePicker");
    // Where the program cannot register the key itself, how it works instead.
    lblHotkeyWay = Named(new QLabel(page), "lblHotkeyWay");
    lblHotkeyWay->setWordWrap(true);
    lblHotkeyWay->setTextFormat(Qt::PlainText);  // the desktop's words are shown as they are
    lblHotkeyWay->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblHotkeyWay->hide();
    chkShowTrash = Named(new QCheckBox(QStringLiteral("Display Items in Trash Category"), page),
                         "chkShowTrash");

    auto* dblBox =
        Named(new QGroupBox(QStringLiteral("Double Click Action : "), page), "dblClickBox");
    dblClickGrp = Named(new QButtonGroup(dblBox), "dblClickGrp");
    auto* dblLayout = new QVBoxLayout(dblBox);
    const QStringList dblItems = {QStringLiteral("View Properties"),
                                  QStringLiteral("Copy To Clipboard")};
    for (int i = 0; i < dblItems.size(); ++i) {
        auto* radio = new QRadioButton(dblItems[i], dblBox);
        dblClickGrp->addButton(radio, i);
        dblLayout->addWidget(radio);
    }

    chkWavFile =
        Named(new QCheckBox(QStringLiteral("Play this wav file when capturing clips :"), page),
              "chkWavFile");
    txtWavFile = Named(new QLineEdit(page), "txtWavFile");
    btnWavBrowse = Named(new QPushButton(QStringLiteral("..."), page), "btnWavBrowse");
    btnWavBrowse->setToolTip(QStringLiteral("Browse"));

    chkStartMin = Named(new QCheckBox(QStringLiteral("Start Minimized."), page), "chkStartMin");
    chkWinStart = Named(new QCheckBox(QStringLiteral("Run at login"), page), "chkWinStart");
    auto* closeBox =
        Named(new QGroupBox(QStringLiteral("Close Button : "), page), "closeButtonBox");
    chkCloseButton =
        Named(new QCheckBox(QStringLiteral("Minimizes Window."), closeBox), "chkCloseButton");
    (new QVBoxLayout(closeBox))->addWidget(chkCloseButton);

    chkBackup = Named(new QCheckBox(QStringLiteral("Create copy on exit."), page), "chkBackup");
    txtNumBaks = Named(new QSpinBox(page), "txtNumBaks");
    txtNumBaks->setRange(1, 9999);
    chkIgnoreHDROPS =
        Named(new QCheckBox(QStringLiteral("Ignore Drop Files."), page), "chkIgnoreHDROPS");
    chkLiveSpelling =
        Named(new QCheckBox(QStringLiteral("Enable Live Spell Checking"), page), "chkLiveSpelling");
    Button1 = Named(new QPushButton(QStringLiteral("Options..."), page), "Button1");

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(
        Row({new QLabel(QStringLiteral("Show"), page), txtNumClips,
             new QLabel(QStringLiteral("clips in tray menu and PastePicker."), page)}));
    layout->addLayout(Row({chkPastePicker, hkPastePicker}));
    layout->addWidget(lblHotkeyWay);
    layout->addWidget(chkShowTrash);
    layout->addWidget(dblBox);
    layout->addWidget(chkWavFile);
    layout->addLayout(Row({txtWavFile, btnWavBrowse}, false));
    layout->addLayout(Row({chkStartMin, chkWinStart}));
    layout->addWidget(closeBox);
    layout->addLayout(Row({chkBackup, new QLabel(QStringLiteral("Keep"), page), txtNumBaks,
                           new QLabel(QStringLiteral("Backups"), page)}));
    layout->addWidget(chkIgnoreHDROPS);
    layout->addLayout(Row({chkLiveSpelling, Button1}));
    layout->addStretch(1);

    connect(chkPastePicker, &QCheckBox::clicked, this, &TfrmSettings::chkPastePickerClick);
    connect(hkPastePicker, &QKeySequenceEdit::editingFinished, this, [this] {
        // One shortcut only; a key typed without a modifier gets Ctrl.
        QKeySequence seq = hkPastePicker->keySequence();
        if (seq.isEmpty()) {
            return;
        }
        QKeyCombination combo = seq[0];
        if (combo.keyboardModifiers() == Qt::NoModifier) {
            combo = QKeyCombination(Qt::ControlModifier, combo.key());
        }
        if (seq.count() > 1 || combo != seq[0]) {
            hkPastePicker->setKeySequence(QKeySequence(combo));
        }
    });
    connect(chkWavFile, &QCheckBox::toggled, txtWavFile, &QWidget::setEnabled);
    connect(chkWavFile, &QCheckBox::toggled, btnWavBrowse, &QWidget::setEnabled);
    connect(btnWavBrowse, &QPushButton::clicked, this, &TfrmSettings::btnWavBrowseClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmSettings::Button1Click);
    return page;
}

QWidget* TfrmSettings::BuildAppearance() {
    auto* page = Named(new QWidget, "tsAppearance");
    cboCommentsFont = Named(new QComboBox(page), "cboCommentsFont");
    txtSizeCommentsFont = NumberBox("txtSizeCommentsFont", page, 4);
    cboClipFont = Named(new QComboBox(page), "cboClipFont");
    txtSizeClipFont = NumberBox("txtSizeClipFont", page, 4);
    cboListFont = Named(new QComboBox(page), "cboListFont");
    txtSizeListFont = NumberBox("txtSizeListFont", page, 4);
    cboCatFont = Named(new QComboBox(page), "cboCatFont");
    txtSizeCatFont = NumberBox("txtSizeCatFont", page, 4);

    auto* fonts = new QGridLayout;
    const QList<std::tuple<QString, QComboBox*, QLineEdit*>> rows = {
        {QStringLiteral("Comments : "), cboCommentsFont, txtSizeCommentsFont},
        {QStringLiteral("Plain Text Clip :"), cboClipFont, txtSizeClipFont},
        {QStringLiteral("Clip List:"), cboListFont, txtSizeListFont},
        {QStringLiteral("Categories:"), cboCatFont, txtSizeCatFont},
    };
    int r = 0;
    for (const auto& [caption, combo, size] : rows) {
        auto* label = new QLabel(caption, page);
        label->setBuddy(combo);
        fonts->addWidget(label, r, 0);
        fonts->addWidget(combo, r, 1);
        fonts->addWidget(new QLabel(QStringLiteral("Size: "), page), r, 2);
        fonts->addWidget(size, r, 3);
        ++r;
    }
    fonts->setColumnStretch(1, 1);

    chkEnableURLs =
        Named(new QCheckBox(QStringLiteral("Enable URLs in Clip List"), page), "chkEnableURLs");
    cboColors = Named(new QComboBox(page), "cboColors");
    chkAutoExpand =
        Named(new QCheckBox(QStringLiteral("Auto Expand Selection"), page), "chkAutoExpand");
    chkExpandOnStart =
        Named(new QCheckBox(QStringLiteral("Expand on Startup"), page), "chkExpandOnStart");
    chkSplash = Named(
        new QCheckBox(QStringLiteral("Enable Splash Screen - Displays Startup Progress."), page),
        "chkSplash");

    auto* imageBox =
        Named(new QGroupBox(QStringLiteral("Image Clips : "), page), "rgImageClipsBox");
    rgImageClips = Named(new QButtonGroup(imageBox), "rgImageClips");
    auto* imageLayout = new QHBoxLayout(imageBox);
    const QStringList imageItems = {QStringLiteral("Scroll"), QStringLiteral("Scale"),
                                    QStringLiteral("Stretch")};
    for (int i = 0; i < imageItems.size(); ++i) {
        auto* radio = new QRadioButton(imageItems[i], imageBox);
        rgImageClips->addButton(radio, i);
        imageLayout->addWidget(radio);
    }

    auto* colourLabel = new QLabel(QStringLiteral("Active URL Color:"), page);
    colourLabel->setBuddy(cboColors);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(fonts);
    layout->addWidget(chkEnableURLs);
    layout->addLayout(Row({colourLabel, cboColors}));
    layout->addLayout(Row({chkAutoExpand, chkExpandOnStart}));
    layout->addWidget(chkSplash);
    layout->addWidget(imageBox);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmSettings::BuildInternet() {
    auto* page = Named(new QWidget, "tsInternet");
    rgLaunchURLBox =
        Named(new QGroupBox(QStringLiteral("Launching URLs : "), page), "rgLaunchURLBox");
    rgLaunchURL = Named(new QButtonGroup(rgLaunchURLBox), "rgLaunchURL");
    auto* launchLayout = new QVBoxLayout(rgLaunchURLBox);
    const QStringList launchItems = {QStringLiteral("Launch Internet Links in External Browser"),
                                     QStringLiteral("Launch Internet Links in Internal Browser")};
    for (int i = 0; i < launchItems.size(); ++i) {
        auto* radio = new QRadioButton(launchItems[i], rgLaunchURLBox);
        rgLaunchURL->addButton(radio, i);
        launchLayout->addWidget(radio);
    }

    chkAltIE =
        Named(new QCheckBox(QStringLiteral("Attempt to get URL from Following Browser:"), page),
              "chkAltIE");
    txtAltIE = Named(new QLineEdit(page), "txtAltIE");
    txtEmail = Named(new QLineEdit(page), "txtEmail");
    txtSMTP = Named(new QLineEdit(page), "txtSMTP");
    txtSMTPUser = Named(new QLineEdit(page), "txtSMTPUser");
    txtSMTPPass = Named(new QLineEdit(page), "txtSMTPPass");
    txtSMTPPass->setEchoMode(QLineEdit::Password);
    connect(txtSMTPPass, &QLineEdit::textEdited, this, [this] { passEdited_ = true; });
    btnDelWeb = Named(new QPushButton(QStringLiteral("Delete Web History"), page), "btnDelWeb");
    btnDelEmail =
        Named(new QPushButton(QStringLiteral("Delete Email History"), page), "btnDelEmail");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Email Address : "), txtEmail);
    form->addRow(QStringLiteral("SMTP Server : "), txtSMTP);
    form->addRow(QStringLiteral("Username:"), txtSMTPUser);
    form->addRow(QStringLiteral("Password:"), txtSMTPPass);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(rgLaunchURLBox);
    layout->addWidget(chkAltIE);
    layout->addWidget(txtAltIE);
    layout->addLayout(form);
    layout->addLayout(Row({btnDelWeb, btnDelEmail}));
    layout->addStretch(1);

    connect(chkAltIE, &QCheckBox::toggled, txtAltIE, &QWidget::setEnabled);
    connect(btnDelWeb, &QPushButton::clicked, this, &TfrmSettings::btnDelWebClick);
    connect(btnDelEmail, &QPushButton::clicked, this, &TfrmSettings::btnDelEmailClick);
    return page;
}

QWidget* TfrmSettings::BuildAdvanced() {
    auto* page = Named(new QWidget, "tsAdvanced");
    chkIgnoreText = Named(new QCheckBox(QStringLiteral("Ignore text clips larger than :"), page),
                          "chkIgnoreText");
    txtTextSize = NumberBox("txtTextSize", page);
    chkIgnoreImage =
        Named(new QCheckBox(QStringLiteral("Ignore images larger than :"), page), "chkIgnoreImage");
    txtImageSize = NumberBox("txtImageSize", page);
    txtCopyLimit = NumberBox("txtCopyLimit", page, 5);
    txtPictureLimit = NumberBox("txtPictureLimit", page, 5);
    chkDelDef =
        Named(new QCheckBox(QStringLiteral("Delete clips in default category"), page), "chkDelDef");
    txtDefDays = NumberBox("txtDefDays", page, 6);
    txtDefDays->setMaxLength(kPurgeCountDigits);
    chkDelTrash =
        Named(new QCheckBox(QStringLiteral("Delete clips from Trash folder"), page), "chkDelTrash");
    txtTrashDays = NumberBox("txtTrashDays", page, 6);
    txtTrashDays->setMaxLength(kPurgeCountDigits);
    txtDataLoc = Named(new QLineEdit(page), "txtDataLoc");
    txtDataLoc->setReadOnly(true);
    DataBrowseBtn = Named(new QPushButton(QStringLiteral("..."), page), "DataBrowseBtn");
    DataBrowseBtn->setToolTip(QStringLiteral("Data Location"));

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(Row({chkIgnoreText, txtTextSize, new QLabel(QStringLiteral("bytes"), page)}));
    layout->addLayout(
        Row({chkIgnoreImage, txtImageSize, new QLabel(QStringLiteral("bytes"), page)}));
    // Copies above these are not even read: another program's copy may be any size.
    auto* copyLabel = new QLabel(QStringLiteral("Never read copies larger than :"), page);
    copyLabel->setBuddy(txtCopyLimit);
    layout->addLayout(
        Row({copyLabel, txtCopyLimit, new QLabel(QStringLiteral("MB of text"), page)}));
    auto* pictureLabel = new QLabel(QStringLiteral("nor pictures larger than :"), page);
    pictureLabel->setBuddy(txtPictureLimit);
    layout->addLayout(
        Row({pictureLabel, txtPictureLimit, new QLabel(QStringLiteral("million pixels"), page)}));
    layout->addWidget(chkDelDef);
    layout->addLayout(Row({new QLabel(QStringLiteral("which are older than : "), page), txtDefDays,
                           new QLabel(QStringLiteral("days"), page)}));
    layout->addWidget(chkDelTrash);
    layout->addLayout(Row({new QLabel(QStringLiteral("which are older than : "), page),
                           txtTrashDays, new QLabel(QStringLiteral("days"), page)}));
    auto* dataLabel = new QLabel(QStringLiteral("Data Location : "), page);
    dataLabel->setBuddy(DataBrowseBtn);
    layout->addLayout(Row({dataLabel, txtDataLoc, DataBrowseBtn}, false));
    layout->addStretch(1);

    connect(chkIgnoreText, &QCheckBox::toggled, txtTextSize, &QWidget::setEnabled);
    connect(chkIgnoreImage, &QCheckBox::toggled, txtImageSize, &QWidget::setEnabled);
    connect(chkDelDef, &QCheckBox::toggled, txtDefDays, &QWidget::setEnabled);
    connect(chkDelTrash, &QCheckBox::toggled, txtTrashDays, &QWidget::setEnabled);
    connect(DataBrowseBtn, &QPushButton::clicked, this, &TfrmSettings::DataBrowseBtnClick);
    return page;
}

void TfrmSettings::FormShow() {
    if (context_.unregisterPickerHotkey) {
        context_.unregisterPickerHotkey();
    }
    const TSettings& s = context_.settings;
    pageControl->setCurrentIndex(0);
    const QStringList families = FontFamilyNames(QFontDatabase::families());
    FillFonts(cboCommentsFont, families, s.CommentFont);
    FillFonts(cboClipFont, families, s.DefFont);
    FillFonts(cboListFont, families, s.ClipListFont);
    FillFonts(cboCatFont, families, s.CatFont);
    txtSizeCommentsFont->setText(QString::number(s.CommentSize));
    txtSizeClipFont->setText(QString::number(s.DefSize));
    txtSizeListFont->setText(QString::number(s.SizeClipListFont));
    txtSizeCatFont->setText(QString::number(s.SizeCatFont));

    // General
    txtNumClips->setValue(s.NumClips);
    const bool picker = s.PastePicker == QStringLiteral("1");
    chkPastePicker->setChecked(picker);
    hkPastePicker->setKeySequence(picker ? PickerSequence(s.PPickerHK) : QKeySequence());
    hkPastePicker->setEnabled(picker);
    const QString way = hotkeys::HotkeyWayText(
        context_.platform.Hotkeys(), TClipHotkeys::kPickerAtom, QStringLiteral("hoardwell picker"));
    lblHotkeyWay->setText(way);
    lblHotkeyWay->setVisible(!way.isEmpty());
    chkShowTrash->setChecked(picker && s.ShowTrash == QStringLiteral("1"));
    if (QAbstractButton* b = dblClickGrp->button(s.DblClick - 1)) {
        b->setChecked(true);
    }
    chkWavFile->setChecked(s.PlayWav == QStringLiteral("1"));
    txtWavFile->setText(s.WavFile);
    chkStartMin->setChecked(s.StartMin == 1);
    chkWinStart->setChecked(s.WinStart == 1);
    chkCloseButton->setChecked(s.CloseButton == 1);
    chkBackup->setChecked(s.Backup == QStringLiteral("1"));
    txtNumBaks->setValue(s.NumBaks);
    chkIgnoreHDROPS->setChecked(s.IgnoreHDROPS == QStringLiteral("1"));
    chkLiveSpelling->setChecked(s.livespelling);

    // Appearance
    chkEnableURLs->setChecked(s.DisableURLs != QStringLiteral("1"));
    for (const auto& [name, bgr] : UrlColours()) {
        AddColourItem(cboColors, name, bgr);
    }
    int colour = cboColors->findData(s.URLColor);
    if (colour < 0) {
        AddColourItem(cboColors, QStringLiteral("Custom"), s.URLColor);
        colour = cboColors->count() - 1;
    }
    cboColors->setCurrentIndex(colour);
    chkAutoExpand->setChecked(context_.autoExpand);
    chkExpandOnStart->setChecked(context_.store.GetSetting(QStringLiteral("ExpandOnStart")) ==
                                 QStringLiteral("True"));
    chkSplash->setChecked(s.SplashScreen4 != QStringLiteral("N"));
    if (QAbstractButton* b = rgImageClips->button(context_.imageScale)) {
        b->setChecked(true);
    }

    // Internet
    if (QAbstractButton* b = rgLaunchURL->button(s.URLLaunch)) {
        b->setChecked(true);
    }
    rgLaunchURLBox->setEnabled(context_.browserAvailable);
    chkAltIE->setChecked(!s.AltIE.isEmpty());
    txtAltIE->setText(s.AltIE);
    txtEmail->setText(s.email);
    txtSMTP->setText(s.smtpserver);
    txtSMTPUser->setText(s.smtpuser);
    txtSMTPPass->setText(s.smtppass);
    passUnreadable_ = !s.smtppassError.isEmpty();
    passEdited_ = false;
    txtSMTPPass->setPlaceholderText(passUnreadable_
                                        ? QStringLiteral("The saved password cannot be read; "
                                                         "enter it again")
                                        : QString());

    // Advanced
    chkIgnoreText->setChecked(s.IgnoreText == QStringLiteral("1"));
    txtTextSize->setText(QString::number(s.TextSize));
    chkIgnoreImage->setChecked(s.IgnoreImage == QStringLiteral("1"));
    txtImageSize->setText(QString::number(s.ImageSize));
    txtCopyLimit->setText(QString::number(s.CopyLimitMB));
    txtPictureLimit->setText(QString::number(s.PictureLimitMP));
    chkDelDef->setChecked(defRule_.kind != TPurgeKind::Never);
    txtDefDays->setText(chkDelDef->isChecked() ? QString::number(defRule_.count) : QString());
    chkDelTrash->setChecked(trashRule_.kind != TPurgeKind::Never);
    txtTrashDays->setText(chkDelTrash->isChecked() ? QString::number(trashRule_.count) : QString());
    txtDataLoc->setText(QDir::toNativeSeparators(context_.dataDir));

    // Dependent boxes follow their check boxes from the start, not only on a change.
    txtWavFile->setEnabled(chkWavFile->isChecked());
    btnWavBrowse->setEnabled(chkWavFile->isChecked());
    txtTextSize->setEnabled(chkIgnoreText->isChecked());
    txtImageSize->setEnabled(chkIgnoreImage->isChecked());
    txtDefDays->setEnabled(chkDelDef->isChecked());
    txtTrashDays->setEnabled(chkDelTrash->isChecked());
    txtAltIE->setEnabled(chkAltIE->isChecked());
}

void TfrmSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        Centre();
        pageControl->setFocus();
    }
}

void TfrmSettings::Centre() {
    QRect frame = frameGeometry();
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen* screen = owner ? owner->screen() : this->screen();
    if (owner) {
        frame.moveCenter(owner->frameGeometry().center());
    }
    if (screen && (!owner || !screen->availableGeometry().contains(frame))) {
        frame.moveCenter(screen->availableGeometry().center());
    }
    move(frame.topLeft());
}

void TfrmSettings::chkPastePickerClick(bool checked) {
    hkPastePicker->setEnabled(checked);
    if (!checked) {
        hkPastePicker->clear();
    } else if (context_.settings.PastePicker != QStringLiteral("1")) {
        hkPastePicker->setKeySequence(PickerSequence(QStringLiteral("CTRL+V")));
    }
}

void TfrmSettings::btnWavBrowseClick() {
    QString file;
    if (context_.chooseWavFile) {
        file = context_.chooseWavFile(this);
    } else {
        file = QFileDialog::getOpenFileName(this, QString(), QFileInfo(txtWavFile->text()).path(),
                                            QStringLiteral("Wav Files (*.wav)"));
    }
    if (file.isEmpty()) {
        return;
    }
    txtWavFile->setText(QDir::toNativeSeparators(file));
    context_.platform.Sound().PlayWav(file);
}

void TfrmSettings::DataBrowseBtnClick() {
    QString folder = context_.platform.Shell().BrowseForFolder(
        this, QStringLiteral("Data Location"), QDir::fromNativeSeparators(txtDataLoc->text()));
    if (!folder.isEmpty()) {
        txtDataLoc->setText(QDir::toNativeSeparators(folder));
    }
}

// Empty text when the file is gone (or never was); otherwise why it stays.
QString TfrmSettings::DeleteDataFile(const QString& name) {
    QString path = context_.dataDir + QLatin1Char('/') + name;
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        return QStringLiteral("The file \"%1\" could not be deleted.")
            .arg(QDir::toNativeSeparators(path));
    }
    return {};
}

void TfrmSettings::btnDelWebClick() {
    QString problem = DeleteDataFile(QStringLiteral("_history"));
    if (context_.clearBrowserHistory) {
        context_.clearBrowserHistory();
    }
    if (!problem.isEmpty()) {
        hwui::Error(this, problem);
        return;
    }
    hwui::Inform(this, QStringLiteral("Web history deleted."));
}

void TfrmSettings::btnDelEmailClick() {
    QString problem = DeleteDataFile(QStringLiteral("_emails"));
    if (!problem.isEmpty()) {
        hwui::Error(this, problem);
        return;
    }
    hwui::Inform(this, QStringLiteral("Email history deleted."));
}

void TfrmSettings::Button1Click() {
    TfrmSpellOptions dialog(context_.store, context_.hunspellFolder, this);
    try {
        hwui::ExecDialog(dialog);
    } catch (const EStoreError& error) {
        hwui::Error(this, error.Message());
    }
}

bool TfrmSettings::Validate() {
    struct Check {
        QLineEdit* box;
        QWidget* page;
        QString what;
    };
    QWidget* appearance = pageControl->widget(1);
    QWidget* advanced = pageControl->widget(3);
    const QList<Check> numbers = {
        {txtSizeCommentsFont, appearance, QStringLiteral("the size of the comments font")},
        {txtSizeClipFont, appearance, QStringLiteral("the size of the plain text clip font")},
        {txtSizeListFont, appearance, QStringLiteral("the size of the clip list font")},
        {txtSizeCatFont, appearance, QStringLiteral("the size of the categories font")},
        {txtTextSize, advanced, QStringLiteral("the text size limit")},
        {txtImageSize, advanced, QStringLiteral("the image size limit")},
        {txtCopyLimit, advanced, QStringLiteral("the largest copy read")},
        {txtPictureLimit, advanced, QStringLiteral("the largest picture read")},
    };
    auto complain = [this](QWidget* page, QWidget* box, const QString& text) {
        pageControl->setCurrentWidget(page);
        box->setFocus();
        hwui::Error(this, text);
        return false;
    };
    // An emptied box is stored empty and read back as the default; anything else must be a
    // whole number the loader can read.
    for (const Check& c : numbers) {
        bool ok = true;
        QString text = c.box->text();
        if (!text.isEmpty()) {
            text.toInt(&ok);
        }
        if (!ok) {
            return complain(c.page, c.box,
                            QStringLiteral("Enter a whole number for %1.").arg(c.what));
        }
    }
    // A checked rule with no days would delete every clip older than today.
    if (!PurgeRuleFromOptionsBox(chkDelDef->isChecked(), txtDefDays->text())) {
        return complain(advanced, txtDefDays,
                        QStringLiteral("Enter the number of days after which clips in the default "
                                       "category are deleted."));
    }
    if (!PurgeRuleFromOptionsBox(chkDelTrash->isChecked(), txtTrashDays->text())) {
        return complain(
            advanced, txtTrashDays,
            QStringLiteral("Enter the number of days after which clips in the Trash are "
                           "deleted."));
    }
    // A count of 0 would delete every clip from before today at the next start. A rule stored
    // that way by an older version is kept as it is on Cancel.
    if (chkDelDef->isChecked() && PurgeRuleFromOptionsBox(true, txtDefDays->text())->count == 0) {
        return complain(advanced, txtDefDays,
                        QStringLiteral("Deleting clips older than 0 days would delete every clip "
                                       "of the default category from before today at the next "
                                       "start.\r\nEnter 1 or more days, or uncheck \"Delete "
                                       "clips in default category\"."));
    }
    if (chkDelTrash->isChecked() &&
        PurgeRuleFromOptionsBox(true, txtTrashDays->text())->count == 0) {
        return complain(advanced, txtTrashDays,
                        QStringLiteral("Deleting clips older than 0 days would delete every clip "
                                       "in the Trash from before today at the next start.\r\n"
                                       "Enter 1 or more days, or uncheck \"Delete clips from "
                                       "Trash folder\"."));
    }
    const QString newDir = QDir::fromNativeSeparators(txtDataLoc->text());
    if (!SameFolder(newDir, context_.dataDir)) {
        QString problem = CheckDataTarget(newDir);
        if (!problem.isEmpty()) {
            return complain(advanced, DataBrowseBtn, problem);
        }
    }
    // Protected before anything is written: a password that cannot be kept safe is neither
    // stored in the clear nor silently dropped.
    sealedPass_.reset();
    if (!passUnreadable_ || passEdited_) {
        platform::TSecretResult sealed = context_.platform.Secrets().Protect(txtSMTPPass->text());
        if (!sealed.Ok()) {
            return complain(pageControl->widget(2), txtSMTPPass,
                            QStringLiteral("The SMTP password cannot be saved safely, so no "
                                           "settings were saved.\n%1\n\nCorrect this and press "
                                           "OK again, or empty the password box to save the "
                                           "other settings without a password.")
                                .arg(sealed.error));
        }
        sealedPass_ = sealed.text;
    }
    return true;
}

void TfrmSettings::WriteSettings() {
    TClipStore& store = context_.store;
    auto put = [&store](const char* name, const QString& value) {
        store.PutSetting(QLatin1String(name), value);
    };
    put("CommentFont", cboCommentsFont->currentText());
    put("ClipListFont", cboListFont->currentText());
    put("CatFont", cboCatFont->currentText());
    put("DefFont", cboClipFont->currentText());
    put("CommentSize", txtSizeCommentsFont->text());
    put("DefSize", txtSizeClipFont->text());
    put("SizeClipListFont", txtSizeListFont->text());
    put("SizeCatFont", txtSizeCatFont->text());
    put("WavFile", txtWavFile->text());
    put("NumClips", QString::number(txtNumClips->value()));
    put("NumBaks", QString::number(txtNumBaks->value()));
    put("DblClick", QString::number(std::max(dblClickGrp->checkedId(), 0) + 1));
    put("email", txtEmail->text());
    put("smtpserver", txtSMTP->text());
    put("smtpuser", txtSMTPUser->text());
    if (sealedPass_) {
        put("smtppass", *sealedPass_);
    }
    put("livespelling", chkLiveSpelling->isChecked() ? QStringLiteral("-1") : QStringLiteral("0"));
    put("StartMin", Flag(chkStartMin->isChecked()));
    put("WinStart", Flag(chkWinStart->isChecked()));
    platform::IAutostart& autostart = context_.platform.Autostart();
    bool entryOk = chkWinStart->isChecked() ? autostart.Enable(kAutostartName, context_.programPath)
                                            : autostart.Disable(kAutostartName);
    put("CloseButton", Flag(chkCloseButton->isChecked()));
    put("PlayWav", Flag(chkWavFile->isChecked()));
    put("IgnoreText", Flag(chkIgnoreText->isChecked()));
    put("IgnoreImage", Flag(chkIgnoreImage->isChecked()));
    put("PastePicker", Flag(chkPastePicker->isChecked()));
    put("ShowTrash", Flag(chkShowTrash->isChecked()));
    QKeySequence picker =
        chkPastePicker->isChecked() ? hkPastePicker->keySequence() : QKeySequence();
    put("PPickerHK", picker.isEmpty()
                         ? QString()
                         : QKeySequence(picker[0]).toString(QKeySequence::PortableText));
    put("TextSize", txtTextSize->text());
    put("ImageSize", txtImageSize->text());
    put("CopyLimitMB", txtCopyLimit->text());
    put("PictureLimitMP", txtPictureLimit->text());

    defRule_ = *PurgeRuleFromOptionsBox(chkDelDef->isChecked(), txtDefDays->text());
    trashRule_ = *PurgeRuleFromOptionsBox(chkDelTrash->isChecked(), txtTrashDays->text());

    put("DisableURLs", Flag(!chkEnableURLs->isChecked()));
    put("Backup", Flag(chkBackup->isChecked()));
    put("URLLaunch", QString::number(std::max(rgLaunchURL->checkedId(), 0)));
    put("URLColor", QString::number(cboColors->currentData().toInt()));
    put("AutoExpand", TrueFalse(chkAutoExpand->isChecked()));
    put("ExpandOnStart", TrueFalse(chkExpandOnStart->isChecked()));
    put("AltIE", chkAltIE->isChecked() ? txtAltIE->text() : QString());
    put("IgnoreHDROPS", Flag(chkIgnoreHDROPS->isChecked()));
    WriteRegistrySetting(context_.platform.Registry(), QStringLiteral("SplashScreen4"),
                         chkSplash->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
    put("ImageScale", QString::number(std::max(rgImageClips->checkedId(), 0)));

    if (!entryOk) {
        hwui::Warn(this, chkWinStart->isChecked()
                             ? QStringLiteral("The entry that starts Hoardwell with the desktop "
                                              "could not be written.")
                             : QStringLiteral("The entry that starts Hoardwell with the desktop "
                                              "could not be removed."));
    }
}

TCopyOutcome RunCopyWithProgress(QWidget* parent, const TCopyJob& job, TCopyProgress& progress) {
    QProgressDialog dialog(QStringLiteral("Copying the clip database to the new folder..."),
                           QStringLiteral("Cancel"), 0, 1000, parent);
    dialog.setObjectName(QStringLiteral("DataMoveProgress"));
    dialog.setWindowTitle(QStringLiteral("Data Location"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(0);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        progress.cancel = true;
        dialog.setLabelText(QStringLiteral("Stopping the copy..."));
    });

    QEventLoop loop;
    std::atomic<bool> finished{false};
    TCopyOutcome outcome = TCopyOutcome::Failed;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
        dialog.setValue(progress.permille.load());
        if (finished.load()) {
            loop.quit();
        }
    });
    std::thread worker([&] {
        try {
            outcome = job(progress);
        } catch (...) {
            outcome = TCopyOutcome::Failed;
        }
        finished = true;
    });
    dialog.setValue(0);
    dialog.show();
    poll.start();
    loop.exec();
    worker.join();
    return outcome;
}

void TfrmSettings::MoveData() {
    const QString newDir = QDir::fromNativeSeparators(txtDataLoc->text());
    if (SameFolder(newDir, context_.dataDir)) {
        return;
    }
    TDataMoveResult result =
        MoveDataLocation(context_.store, context_.dataDir, newDir, context_.platform.Registry(),
                         [this](const TCopyJob& job, TCopyProgress& progress) {
                             return RunCopyWithProgress(this, job, progress);
                         });
    if (!result.moved) {
        txtDataLoc->setText(QDir::toNativeSeparators(context_.dataDir));
        if (!result.cancelled) {
            hwui::Error(this, result.error);
        }
        return;
    }
    context_.dataDir = newDir;
    dataMoved_ = true;
    if (!result.leftBehind.isEmpty()) {
        QStringList shown;
        for (const QString& file : result.leftBehind) {
            shown << QDir::toNativeSeparators(file);
        }
        hwui::Warn(this, QStringLiteral("The database was moved, but these files stay in the old "
                                        "folder:\n%1")
                             .arg(shown.join(QLatin1Char('\n'))));
    }
}

void TfrmSettings::btnOKClick() {
    if (!Validate()) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        WriteSettings();
    } catch (const EStoreError& error) {
        QApplication::restoreOverrideCursor();
        hwui::Error(this, error.Message());
        return;
    }
    // The move shows its own progress and can be cancelled: no hourglass over it.
    QApplication::restoreOverrideCursor();
    MoveData();
    accept();
}

void TfrmSettings::btnCancelClick() {
    reject();
}

// ---- Spell checker options ---------------------------------------------------------------

TfrmSpellOptions::TfrmSpellOptions(TClipStore& store, const QString& folder, QWidget* parent)
    : QDialog(parent), store_(store), folder_(folder) {
    setObjectName(QStringLiteral("frmSpellOptions"));
    setWindowTitle(QStringLiteral("Spelling Options"));
    auto* label = new QLabel(QStringLiteral("Dictionary:"), this);
    lstDictionaries = Named(new QListWidget(this), "lstDictionaries");
    label->setBuddy(lstDictionaries);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(lstDictionaries);
    layout->addWidget(buttons);

    const QString current = store_.GetSetting(kSpellDictionarySetting);
    for (const QString& dic : InstalledDictionaries(folder_)) {
        auto* item = new QListWidgetItem(QFileInfo(dic).completeBaseName(), lstDictionaries);
        item->setData(Qt::UserRole, dic);
        if (dic == current ||
            (current.isEmpty() && QFileInfo(dic).completeBaseName() == QStringLiteral("en_US"))) {
            lstDictionaries->setCurrentItem(item);
        }
    }
    if (lstDictionaries->count() == 0) {
        label->setText(
            QStringLiteral("No Hunspell dictionary is installed in \"%1\".").arg(folder_));
        buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmSpellOptions::btnOKClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QStringList TfrmSpellOptions::InstalledDictionaries(const QString& folder) {
    QStringList result;
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name)) {
        // A dictionary needs its affix file beside it.
        QString base = QFileInfo(name).completeBaseName();
        if (dir.exists(base + QStringLiteral(".aff"))) {
            result << dir.filePath(name);
        }
    }
    return result;
}

void TfrmSpellOptions::btnOKClick() {
    if (QListWidgetItem* item = lstDictionaries->currentItem()) {
        store_.PutSetting(kSpellDictionarySetting, item->data(Qt::UserRole).toString());
    }
    accept();
}
