#include "EditorToolbar.h"

#include "FontNames.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontDatabase>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <algorithm>

TEditorToolbar::TEditorToolbar(QTextEdit& editor, QWidget* parent)
    : QToolBar(parent), editor_(editor) {
    setObjectName(QStringLiteral("EditBar"));
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonTextOnly);

    tbEVSave = AddButton(QStringLiteral("tbEVSave"), QStringLiteral("Save"),
                         QStringLiteral("Save Clip"), QStringLiteral("Save all changes"), false);
    tbEVPrint = AddButton(QStringLiteral("tbEVPrint"), QStringLiteral("Print"),
                          QStringLiteral("Print Clip"), QStringLiteral("Print Clip"), false);
    addSeparator();
    UndoButton = AddButton(QStringLiteral("UndoButton"), QStringLiteral("Undo"),
                           QStringLiteral("Undo"), QStringLiteral("Undo changes"), false);
    CutButton = AddButton(QStringLiteral("CutButton"), QStringLiteral("Cut"), QStringLiteral("Cut"),
                          QStringLiteral("Cut selected text"), false);
    CopyButton = AddButton(QStringLiteral("CopyButton"), QStringLiteral("Copy"),
                           QStringLiteral("Copy"), QStringLiteral("Copy selected text"), false);
    PasteButton =
        AddButton(QStringLiteral("PasteButton"), QStringLiteral("Paste"), QStringLiteral("Paste"),
                  QStringLiteral("Paste clipboard contents"), false);
    addSeparator();

    FontName = new QComboBox(this);
    FontName->setObjectName(QStringLiteral("FontName"));
    FontName->setToolTip(QStringLiteral("Font Name"));
    FontName->setStatusTip(QStringLiteral("Select font name"));
    FontName->addItems(FontFamilyNames(QFontDatabase::families()));
    FontName->setMinimumContentsLength(12);
    addWidget(FontName);

    FontSize = new QSpinBox(this);
    FontSize->setObjectName(QStringLiteral("FontSize"));
    FontSize->setToolTip(QStringLiteral("Font Size"));
    FontSize->setStatusTip(QStringLiteral("Select font size"));
    FontSize->setRange(0, 999);
    FontSize->setValue(0);
    // A size is applied on Enter, on leaving the box or by its arrows, not at each digit:
    // "12" would otherwise apply 1 first.
    FontSize->setKeyboardTracking(false);
    addWidget(FontSize);
    addSeparator();

    BoldButton = AddButton(QStringLiteral("BoldButton"), QStringLiteral("B"),
                           QStringLiteral("Bold"), QStringLiteral("Make selected text bold"), true);
    ItalicButton =
        AddButton(QStringLiteral("ItalicButton"), QStringLiteral("I"), QStringLiteral("Italic"),
                  QStringLiteral("Make selected text italic"), true);
    UnderlineButton = AddButton(QStringLiteral("UnderlineButton"), QStringLiteral("U"),
                                QStringLiteral("Underline"),
                                QStringLiteral("Make selected text underlined"), true);
    addSeparator();
    LeftAlign = AddButton(QStringLiteral("LeftAlign"), QStringLiteral("Left"), {}, {}, true);
    CentreAlign = AddButton(QStringLiteral("CentreAlign"), QStringLiteral("Centre"), {}, {}, true);
    RightAlign = AddButton(QStringLiteral("RightAlign"), QStringLiteral("Right"), {}, {}, true);
    auto* alignGroup = new QActionGroup(this);
    alignGroup->addAction(LeftAlign);
    alignGroup->addAction(CentreAlign);
    alignGroup->addAction(RightAlign);
    BulletsButton =
        AddButton(QStringLiteral("BulletsButton"), QStringLiteral("Bullets"),
                  QStringLiteral("Bullets"), QStringLiteral("Bullet selected text"), true);
    tbEVFont = AddButton(QStringLiteral("tbEVFont"), QStringLiteral("Font"),
                         QStringLiteral("Font Properties"),
                         QStringLiteral("Selected font properties"), false);
    addSeparator();
    tbEVFullScr =
        AddButton(QStringLiteral("tbEVFullScr"), QStringLiteral("Full"),
                  QStringLiteral("Toggle full view"), QStringLiteral("Zoom to full view"), false);

    connect(tbEVSave, &QAction::triggered, this, &TEditorToolbar::SaveRequested);
    connect(UndoButton, &QAction::triggered, &editor_, &QTextEdit::undo);
    connect(CutButton, &QAction::triggered, &editor_, &QTextEdit::cut);
    connect(CopyButton, &QAction::triggered, &editor_, &QTextEdit::copy);
    connect(PasteButton, &QAction::triggered, &editor_, &QTextEdit::paste);
    connect(FontName, &QComboBox::textActivated, this, &TEditorToolbar::FontNameChanged);
    connect(FontSize, &QSpinBox::valueChanged, this, &TEditorToolbar::FontSizeChanged);
    connect(BoldButton, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        ApplyStyle(f);
    });
    connect(ItalicButton, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        ApplyStyle(f);
    });
    connect(UnderlineButton, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        ApplyStyle(f);
    });
    connect(LeftAlign, &QAction::triggered, this, [this] { AlignmentChosen(Qt::AlignLeft); });
    connect(CentreAlign, &QAction::triggered, this, [this] { AlignmentChosen(Qt::AlignHCenter); });
    connect(RightAlign, &QAction::triggered, this, [this] { AlignmentChosen(Qt::AlignRight); });
    connect(BulletsButton, &QAction::triggered, this, &TEditorToolbar::BulletsToggled);
    connect(tbEVFont, &QAction::triggered, this, &TEditorToolbar::FontDialogRequested);
    connect(tbEVFullScr, &QAction::triggered, this, &TEditorToolbar::FullViewRequested);
    connect(&editor_, &QTextEdit::cursorPositionChanged, this, &TEditorToolbar::SyncFromSelection);
    connect(&editor_, &QTextEdit::selectionChanged, this, &TEditorToolbar::SyncFromSelection);
    UpdateClipboardButtons();
}

QAction* TEditorToolbar::AddButton(const QString& name, const QString& text, const QString& tip,
                                   const QString& status, bool checkable) {
    QAction* action = addAction(text);
    action->setObjectName(name);
    if (!tip.isEmpty()) {
        action->setToolTip(tip);
    }
    action->setStatusTip(status);
    action->setCheckable(checkable);
    return action;
}

void TEditorToolbar::SyncFromSelection() {
    syncing_ = true;
    const QTextCursor cursor = editor_.textCursor();
    const QTextCharFormat f = cursor.charFormat();
    const QFont font = f.font();
    BoldButton->setChecked(font.bold());
    ItalicButton->setChecked(font.italic());
    UnderlineButton->setChecked(font.underline());
    BulletsButton->setChecked(cursor.currentList() != nullptr);
    FontSize->setValue(int(font.pointSizeF() > 0 ? font.pointSizeF() + 0.5 : 0));
    const QString family = font.families().isEmpty() ? font.family() : font.families().first();
    const int at = FontName->findText(family);
    if (at >= 0) {
        FontName->setCurrentIndex(at);
    } else {
        FontName->setEditText(family);
    }
    const Qt::Alignment align = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    LeftAlign->setChecked(align == Qt::AlignLeft || align == Qt::AlignLeading);
    CentreAlign->setChecked(align == Qt::AlignHCenter);
    RightAlign->setChecked(align == Qt::AlignRight || align == Qt::AlignTrailing);
    syncing_ = false;
    UpdateClipboardButtons();
}

void TEditorToolbar::UpdateClipboardButtons() {
    const bool hasSelection = editor_.textCursor().hasSelection();
    CopyButton->setEnabled(hasSelection);
    CutButton->setEnabled(CopyButton->isEnabled());
}

void TEditorToolbar::FocusEditor() {
    if ((!focusAllowed_ || focusAllowed_()) && editor_.isVisible() && editor_.isEnabled()) {
        editor_.setFocus();
    }
}

void TEditorToolbar::FontNameChanged(const QString& family) {
    if (syncing_) {
        return;
    }
    QTextCharFormat f;
    f.setFontFamilies({family});
    editor_.mergeCurrentCharFormat(f);
    FocusEditor();
}

void TEditorToolbar::FontSizeChanged(int size) {
    if (syncing_ || size <= 0) {
        return;
    }
    QTextCharFormat f;
    f.setFontPointSize(size);
    editor_.mergeCurrentCharFormat(f);
    // The focus stays where the user typed or clicked the arrows.
}

void TEditorToolbar::ApplyStyle(const QTextCharFormat& format) {
    if (!syncing_) {
        editor_.mergeCurrentCharFormat(format);
    }
}

void TEditorToolbar::AlignmentChosen(Qt::Alignment alignment) {
    if (syncing_) {
        return;
    }
    editor_.setAlignment(alignment);
}

void TEditorToolbar::BulletsToggled(bool on) {
    if (syncing_) {
        return;
    }
    QTextCursor cursor = editor_.textCursor();
    cursor.beginEditBlock();
    if (on) {
        QTextListFormat list;
        list.setStyle(QTextListFormat::ListDisc);
        cursor.createList(list);
    } else if (QTextList* list = cursor.currentList()) {
        const QTextBlock block = cursor.block();
        list->remove(block);
        QTextBlockFormat bf = cursor.blockFormat();
        bf.setIndent(0);
        cursor.setBlockFormat(bf);
    }
    cursor.endEditBlock();
}
