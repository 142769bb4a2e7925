// The main window's frame: main menu, toolbar, pop-up menus, the notification-area icon and its
// menu, hints in the status bar, hiding to and showing from the tray, command states.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <QToolBar>

#include "ErrorReport.h"
#include "MainWindow.h"
#include "paste/RecentClipsMenu.h"
#include "rules/RulesDialog.h"
#include "tools/ClipTools.h"
#include "tools/Printing.h"
#include "tools/ScreenCapture.h"
#include "tools/SmtpDialog.h"
#include "tools/TextTransforms.h"
#include "ui/CatPropsDialog.h"
#include "ui/Icons.h"

namespace {
const QString kDefaultHint = QStringLiteral("Press F1 for Help");

QKeySequence Keys(QKeyCombination key) {
    return QKeySequence(key);
}
}  // namespace

void TfrmMain::Run(const std::function<void()>& command) {
    Guarded(this, command);
}

QAction* TfrmMain::AddCommand(QMenu* menu, const QString& name, const QString& caption,
                              const QString& hint, std::function<void()> run,
                              const QKeySequence& shortcut, bool enabled) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (!hint.isEmpty()) {
        action->setStatusTip(hint);
    }
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    action->setEnabled(enabled);
    if (run) {
        handlers_.insert(name, std::move(run));
    }
    connect(action, &QAction::triggered, this, [this, name] { RunCommand(name); });
    if (menu) {
        menu->addAction(action);
    }
    commands_.insert(name, action);
    return action;
}

QMenu* TfrmMain::AddMenu(QMenu* parent, const QString& name, const QString& caption,
                         const QString& hint) {
    QMenu* menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(name);
    menu->menuAction()->setObjectName(name);
    if (!hint.isEmpty()) {
        menu->menuAction()->setStatusTip(hint);
    }
    commands_.insert(name, menu->menuAction());
    return menu;
}

void TfrmMain::SetCommandHandler(const QString& name, std::function<void()> run) {
    handlers_.insert(name, std::move(run));
}

void TfrmMain::RunCommand(const QString& name) {
    const auto handler = handlers_.value(name);
    if (handler) {
        Run(handler);
    }
}

QAction* TfrmMain::AddToolButton(const QString& name, TToolbarIcon icon, const QString& like,
                                 bool enabled) {
    QAction* source = commands_.value(like);
    const QString text =
        source ? source->text().remove(u'&').remove(QStringLiteral("...")).trimmed() : name;
    auto* action = new QAction(ToolbarIcon(icon), text, this);
    action->setObjectName(name);
    action->setEnabled(enabled);
    // The button runs what its menu item runs; its enabled state is its own.
    connect(action, &QAction::triggered, this, [this, like] { RunCommand(like); });
    ToolBar1_->addAction(action);
    commands_.insert(name, action);
    return action;
}

void TfrmMain::BuildMenus() {
    BuildFileMenu();
    BuildEditMenu();
    BuildViewMenu();
    BuildCategoriesMenu();
    BuildToolsMenu();
    BuildHelpMenu();
    BuildToolBar();
    BuildPopups();
    BuildTrayMenu();
}

void TfrmMain::BuildFileMenu() {
    QMenu* m = AddMenu(nullptr, QStringLiteral("File1"), QStringLiteral("&File"));
    AddCommand(
        m, QStringLiteral("mnuNew"), QStringLiteral("&New (Manual Entry)"),
        QStringLiteral("Creates a new manual entry"), [this] { NewManualEntry(); },
        Keys(Qt::CTRL | Qt::Key_N));
    m->addSeparator();
    AddCommand(m, QStringLiteral("Save1"), QStringLiteral("&Save"),
               QStringLiteral("Save all changes to database"), [this] { viewer_->Save1Click(); });
    AddCommand(
        m, QStringLiteral("SaveAs1"), QStringLiteral("Save &As ..."),
        QStringLiteral("Save selected clip to file"), [this] { tools_->SaveAs(); }, {}, false);
    m->addSeparator();
    AddCommand(m, QStringLiteral("PageSetup1"), QStringLiteral("Page Set&up ..."),
               QStringLiteral("Page Setup Options"), [this] { printing_->PageSetup1Click(); });
    AddCommand(m, QStringLiteral("PrintPreview1"), QStringLiteral("Print Pre&view ..."),
               QStringLiteral("Preview Clip"), [this] { printing_->PrintPreview1Click(); });
    AddCommand(
        m, QStringLiteral("Print1"), QStringLiteral("&Print ..."),
        QStringLiteral("Print current clip"), [this] { printing_->Print1Click(); },
        Keys(Qt::CTRL | Qt::Key_P), false);
    AddCommand(
        m, QStringLiteral("PrintSelectedClips1"), QStringLiteral("P&rint Selected Clips"),
        QStringLiteral("Print all selected clips"),
        [this] { printing_->PrintSelectedClips1Click(); }, {}, false);
    m->addSeparator();
    QMenu* merge = AddMenu(m, QStringLiteral("MergeClips1"), QStringLiteral("&Merge Clips"),
                           QStringLiteral("Merge selected clips"));
    merge->menuAction()->setEnabled(false);
    AddCommand(merge, QStringLiteral("ToNewClip1"), QStringLiteral("To New &Clip"),
               QStringLiteral("Merge clips to one new clip"), [this] { tools_->MergeToClip(); });
    AddCommand(merge, QStringLiteral("ToFile1"), QStringLiteral("To &File"),
               QStringLiteral("Merge clips to a file"), [this] { tools_->MergeToFile(); });
    AddCommand(m, QStringLiteral("BackupDatabase1"), QStringLiteral("&Backup Database"),
               QStringLiteral("Backup Database"), [this] { BackupDatabase1Click(); });
    AddCommand(m, QStringLiteral("ExportCategoryList1"), QStringLiteral("&Export Category List"),
               QStringLiteral("Export category details to file"),
               [this] { tools_->ExportCategoryList(); });
    m->addSeparator();
    AddCommand(
        m, QStringLiteral("mnuSMTP"), QStringLiteral("Send Clip by Emai&l..."),
        QStringLiteral("Send Clip by Email"),
        [this] {
            if (const auto id = lstDetails_->SelectedClipId()) {
                SendClipByEmail(this, store_, settings_, dataDir_, *id);
            }
        },
        {}, false);
    m->addSeparator();
    AddCommand(m, QStringLiteral("mnuHide"), QStringLiteral("&Hide Hoardwell"),
               QStringLiteral("Hide Hoardwell"), [this] { HideToTray(); });
    m->addSeparator();
    mnuExit_ = AddCommand(m, QStringLiteral("mnuExit"), QStringLiteral("E&xit"),
                          QStringLiteral("Exit Hoardwell"), [this] {
                              closing_ = true;  // Exit ends the program whatever CloseButton says
                              close();
                          });
}

void TfrmMain::BuildEditMenu() {
    QMenu* m = AddMenu(nullptr, QStringLiteral("mnuEdit"), QStringLiteral("&Edit"));
    AddCommand(
        m, QStringLiteral("mnuUndo"), QStringLiteral("&Undo"),
        QStringLiteral("Undo changes made in Clip Editor"), [this] { viewer_->mnuUndoClick(); },
        Keys(Qt::CTRL | Qt::Key_Z));
    m->addSeparator();
    AddCommand(
        m, QStringLiteral("mnuCut"), QStringLiteral("Cu&t"),
        QStringLiteral("Cut clip or selected text"), [this] { viewer_->mnuCutClick(); }, {}, false);
    AddCommand(
        m, QStringLiteral("mnuCopy"), QStringLiteral("&Copy"),
        QStringLiteral("Copy clip or selected text"), [this] { viewer_->mnuCopyClick(); },
        Keys(Qt::CTRL | Qt::Key_C), false);
    AddCommand(
        m, QStringLiteral("mnuPaste"), QStringLiteral("&Paste"),
        QStringLiteral("Paste clipboard contents"), [this] { viewer_->mnuPasteClick(); },
        Keys(Qt::CTRL | Qt::Key_V));
    AddCommand(
        m, QStringLiteral("mnuDel"), QStringLiteral("&Delete"),
        QStringLiteral("Delete selected clip"), [this] { DeleteSelectedClips(); },
        Keys(Qt::SHIFT | Qt::Key_Delete), false);
    AddCommand(
        m, QStringLiteral("SelectAll1"), QStringLiteral("Se&lect All"),
        QStringLiteral("Select all clips"), [this] { lstDetails_->SelectAllRows(); },
        Keys(Qt::CTRL | Qt::Key_A));
    m->addSeparator();
    QMenu* find = AddMenu(m, QStringLiteral("Find2"), QStringLiteral("&Find"),
                          QStringLiteral("Search Options"));
    AddCommand(
        find, QStringLiteral("Find1"), QStringLiteral("&Search Clips..."),
        QStringLiteral("Search clips"), [this] { Find1Click(); },
        Keys(Qt::CTRL | Qt::ALT | Qt::Key_F));
    AddCommand(
        find, QStringLiteral("mnuFindInClip"), QStringLiteral("Find Within Clip..."),
        QStringLiteral("Find text within Clip"), [this] { FindInClip(false); },
        Keys(Qt::CTRL | Qt::Key_F), false);
    find->addSeparator();
    AddCommand(
        find, QStringLiteral("mnuReplace"), QStringLiteral("Replace Within Clip..."),
        QStringLiteral("Replace text in clip"), [this] { FindInClip(true); },
        Keys(Qt::CTRL | Qt::Key_R), false);
    m->addSeparator();
    mnuFont_ = AddCommand(m, QStringLiteral("mnuFont"), QStringLiteral("Clip F&ont..."),
                          QStringLiteral("Modify properties of clip font"),
                          [this] { viewer_->mnuFontClick(); });
    connect(m, &QMenu::aboutToShow, this,
            [this] { mnuFont_->setEnabled(viewer_->EditView->isVisible()); });
}

void TfrmMain::BuildViewMenu() {
    QMenu* m = AddMenu(nullptr, QStringLiteral("mnuView"), QStringLiteral("&View"));
    AddCommand(
        m, QStringLiteral("Refresh1"), QStringLiteral("&Refresh"),
        QStringLiteral("Refresh category"), [this] { Refresh(); }, Keys(Qt::Key_F5));
    mnuHKs_ = AddCommand(m, QStringLiteral("mnuHKs"), QStringLiteral("&HotKey Items Only"),
                         QStringLiteral("Show only clips with hotkeys"), {});
    mnuHKs_->setCheckable(true);
    connect(mnuHKs_, &QAction::triggered, this, [this] { Run([this] { mnuHKsClick(); }); });
    AddCommand(
        m, QStringLiteral("ToggleClipComments1"), QStringLiteral("&Toggle Clip/Comments"),
        QStringLiteral("Toggle clip/comments panes"), [this] { viewer_->ToggleClipComments(); },
        Keys(Qt::CTRL | Qt::Key_T));
    mnuFullPane_ = AddCommand(m, QStringLiteral("FullPaneView1"), QStringLiteral("&Full Pane View"),
                              QStringLiteral("Zoom to full view"), {}, Keys(Qt::Key_F11));
    mnuFullPane_->setCheckable(true);
    connect(mnuFullPane_, &QAction::triggered, this, [this] { FullPane(!fullPane_); });
    mnuWordWrap_ =
        AddCommand(m, QStringLiteral("mnuWordWrap"), QStringLiteral("&Word Wrap"), QString(), {});
    mnuWordWrap_->setCheckable(true);
    connect(mnuWordWrap_, &QAction::triggered, this, [this](bool on) {
        Run([&] {
            SetWordWrap(on);
            store_.PutSetting(QStringLiteral("WordWrap"),
                              on ? QStringLiteral("1") : QStringLiteral("0"));
        });
    });
}

void TfrmMain::BuildCategoriesMenu() {
    QMenu* m = AddMenu(nullptr, QStringLiteral("Categories1"), QStringLiteral("&Categories"));
    AddCommand(m, QStringLiteral("SetasDefault1"), QStringLiteral("&Set as Default"),
               QStringLiteral("Set current category to default"),
               [this] { etCategories_->mnuDefaultClick(); });
    commands_.value(QStringLiteral("SetasDefault1"))->setCheckable(true);
    AddCommand(m, QStringLiteral("Properties1"), QStringLiteral("Category &Properties"),
               QStringLiteral("Category Properties"), [this] {
                   const qint64 category = etCategories_->CurrentCategory();
                   if (category > 0) {
                       TfrmCatProps::Edit(store_, category, this);
                   }
               });
    m->addSeparator();
    AddCommand(
        m, QStringLiteral("mnuCategory"), QStringLiteral("New &Category"),
        QStringLiteral("Create a new category"), [this] { etCategories_->mnuCategoryClick(); },
        Keys(Qt::CTRL | Qt::Key_Insert));
    AddCommand(m, QStringLiteral("RenameCategory1"), QStringLiteral("&Rename Category"),
               QStringLiteral("Rename selected category"),
               [this] { etCategories_->mnuRenameClick(); });
    AddCommand(
        m, QStringLiteral("DeleteCategory1"), QStringLiteral("&Delete Category"),
        QStringLiteral("Delete selected category"), [this] { etCategories_->mnuDeleteClick(); },
        Keys(Qt::CTRL | Qt::Key_Delete));
    connect(m, &QMenu::aboutToShow, this, [this] {
        ApplyCategoryCommandStates(etCategories_->Categories1Click(),
                                   commands_.value(QStringLiteral("SetasDefault1")),
                                   commands_.value(QStringLiteral("Properties1")),
                                   commands_.value(QStringLiteral("RenameCategory1")),
                                   commands_.value(QStringLiteral("DeleteCategory1")));
    });
    connect(etCategories_, &TCategoryTree::CategoryPropertiesRequested, this,
            [this] { commands_.value(QStringLiteral("Properties1"))->trigger(); });
}

void TfrmMain::BuildToolsMenu() {
    QMenu* m = AddMenu(nullptr, QStringLiteral("mnuTools"), QStringLiteral("&Tools"));
    AddCommand(
        m, QStringLiteral("mnuProp"), QStringLiteral("&Item Properties"),
        QStringLiteral("Display/Edit Clip properties"), [this] { mnuPropClick(); }, {}, false);
    AddCommand(m, QStringLiteral("Filters1"), QStringLiteral("&Filters / Rules"),
               QStringLiteral("Edit filters and rules"), [this] {
                   TfrmRules::Execute(
                       TRuleDialogContext{store_, etCategories_, &icons::CategoryIcon}, this);
               });
    mnuEmptyTrash_ = AddCommand(
        m, QStringLiteral("EmptyTrash1"), QStringLiteral("&Empty Trash"),
        QStringLiteral("Empty Trash folder"), [this] { EmptyTrash1Click(); }, {}, false);
    m->addSeparator();
    AddCommand(
        m, QStringLiteral("mnuLaunchURL"), QStringLiteral("&Launch URL"),
        QStringLiteral("Choose browser in options"), [this] { LaunchSelectedURL(); },
        Keys(Qt::CTRL | Qt::Key_L), false);
    AddCommand(
        m, QStringLiteral("mnuViewHTML"), QStringLiteral("View as &HTML"),
        QStringLiteral("View clip as HTML"), [this] { viewer_->mnuViewHTMLClick(); }, {}, false);
    m->addSeparator();
    AddCommand(
        m, QStringLiteral("ReformatClip1"), QStringLiteral("Reforma&t Clip"),
        QStringLiteral("Reformat Text Clip"),
        [this] {
            tools_->ReformatClip();
            // The viewer's Undo restores the backup until the text next changes.
            viewer_->SetReformatBackup(tools_->ReformatBackupFlag());
        },
        {}, false);
    QMenu* caseMenu = AddMenu(m, QStringLiteral("mnuChangeCase"), QStringLiteral("Change Ca&se..."),
                              QStringLiteral("Convert selection or whole clip"));
    caseMenu->menuAction()->setEnabled(false);
    const std::pair<const char*, tools::TCaseConversion> cases[] = {
        {"&Upper Case", tools::TCaseConversion::Upper},
        {"&Lower Case", tools::TCaseConversion::Lower},
        {"&Mixed Case", tools::TCaseConversion::Mixed},
        {"&Toggle Case", tools::TCaseConversion::Toggle}};
    for (const auto& [caption, how] : cases) {
        caseMenu->addAction(QString::fromLatin1(caption), this,
                            [this, how = how] { Run([&] { tools_->ChangeCase(how); }); });
    }
    AddCommand(
        m, QStringLiteral("SpellcheckClip1"), QStringLiteral("&Spell Check Clip"),
        QStringLiteral("Spell Check Clip"), [this] { viewer_->SpellcheckClip1Click(); }, {}, false);
    AddCommand(
        m, QStringLiteral("mnuProcessRules"), QStringLiteral("Filte&r Selected Clips"),
        QStringLiteral("Process Category Transfer Filters"), [this] { FilterSelectedClips(); }, {},
        false);
    m->addSeparator();
    mnuCaptureOn_ = AddCommand(m, QStringLiteral("mnuCapOn"), QStringLiteral("Capture O&n"),
                               QStringLiteral("Switch clip capture on and off"),
                               [this] { monitor_.ToggleCapture(); });
    mnuCaptureOn_->setCheckable(true);
    mnuCaptureOn_->setChecked(true);
    mnuRulesOn_ = AddCommand(m, QStringLiteral("mnuRulesOn"), QStringLiteral("&Rules Enabled"),
                             QStringLiteral("Enable/Disable rules"),
                             [this] { mnuRulesOn_->setChecked(rulesSwitch_.ToggleRules()); });
    mnuRulesOn_->setCheckable(true);
    mnuRulesOn_->setChecked(true);
    mnuMagicPaste_ =
        AddCommand(m, QStringLiteral("mnuMagicPaste"), QStringLiteral("&MagicPaste On"),
                   QStringLiteral("Allow copy to paste into active app"),
                   [this] { delivery_.mnuMagicPasteClick(); });
    mnuMagicPaste_->setCheckable(true);
    mnuAppend_ = AddCommand(m, QStringLiteral("mnuAppend"), QStringLiteral("&Append Clips"),
                            QStringLiteral("Append new clips together"), {});
    mnuAppend_->setCheckable(true);
    connect(mnuAppend_, &QAction::toggled, this, [this](bool on) { clips_.SetAppendMode(on); });
    mnuURLOnSelect_ =
        AddCommand(m, QStringLiteral("mnuURLOnSelect"), QStringLiteral("Launch &URL on Select"),
                   QStringLiteral("Launch URL when clip is selected"), {});
    mnuURLOnSelect_->setCheckable(true);
    m->addSeparator();
    AddCommand(
        m, QStringLiteral("ScreenCapture1"), QStringLiteral("Capture Screen"),
        QStringLiteral("Copies entire screen"), [this] { screenCapture_->CaptureScreen1Click(); },
        Keys(Qt::SHIFT | Qt::Key_F12));
    AddCommand(
        m, QStringLiteral("CaptureScreenArea2"), QStringLiteral("Capture Screen Area"),
        QStringLiteral("Copy a part of the screen"),
        [this] { screenCapture_->CaptureScreenArea1Click(); },
        Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_F12));
    m->addSeparator();
    AddCommand(m, QStringLiteral("Options2"), QStringLiteral("&Options ..."),
               QStringLiteral("Display Hoardwell options"), [this] { Options2Click(); });
}

void TfrmMain::BuildHelpMenu() {
    QMenu* m = AddMenu(nullptr, QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    AddCommand(m, QStringLiteral("HelpContents1"), QStringLiteral("&Contents"),
               QStringLiteral("Help Contents"), [this] { OpenHelp(10); });
    mnuReconnectSeparator_ = m->addSeparator();
    mnuReconnect_ = AddCommand(m, QStringLiteral("ReconnecttoClipboardChain1"),
                               QStringLiteral("&Reconnect to Clipboard Chain"),
                               QStringLiteral("Re-establish link in Clipboard Chain"),
                               [this] { monitor_.ReconnectClipboardChain(); });
    m->addSeparator();
    AddCommand(m, QStringLiteral("About1"), QStringLiteral("&About Hoardwell"),
               QStringLiteral("Display About box"), [this] { ShowAbout(); });
    // The chain item exists only where capture works through a viewer chain.
    mnuReconnect_->setVisible(false);
    mnuReconnectSeparator_->setVisible(false);

    auto* help = new QAction(this);
    help->setShortcut(Keys(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, [this] { Run([this] { OpenHelp(50); }); });
    addAction(help);
}

void TfrmMain::BuildToolBar() {
    ToolBar1_ = addToolBar(QStringLiteral("Toolbar"));
    ToolBar1_->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1_->setMovable(false);
    ToolBar1_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1_->setIconSize(QSize(20, 20));
    using I = TToolbarIcon;
    AddToolButton(QStringLiteral("ToolbarButton971"), I::NewClip, QStringLiteral("mnuNew"), true);
    AddToolButton(QStringLiteral("ToolbarButton973"), I::SaveAs, QStringLiteral("SaveAs1"), true);
    // Prints the shown clip, as the File menu's Print does.
    AddToolButton(QStringLiteral("tbPrint"), I::Print, QStringLiteral("Print1"), true);
    AddToolButton(QStringLiteral("tbSMTP"), I::Email, QStringLiteral("mnuSMTP"), true);
    ToolBar1_->addSeparator();
    AddToolButton(QStringLiteral("tbDelete"), I::Delete, QStringLiteral("mnuDel"), false);
    AddToolButton(QStringLiteral("tbCopy"), I::Copy, QStringLiteral("mnuCopy"), true);
    AddToolButton(QStringLiteral("ToolbarButton977"), I::Find, QStringLiteral("Find1"), true);
    AddToolButton(QStringLiteral("tbFont"), I::Font, QStringLiteral("mnuFont"), true);
    ToolBar1_->addSeparator();
    AddToolButton(QStringLiteral("ToolbarButton976"), I::NewCategory, QStringLiteral("mnuCategory"),
                  true);
    AddToolButton(QStringLiteral("tbProperties"), I::Properties, QStringLiteral("mnuProp"), false);
    AddToolButton(QStringLiteral("tbFilters"), I::Filters, QStringLiteral("Filters1"), true);
    AddToolButton(QStringLiteral("ToolbarButton979"), I::EmptyTrash, QStringLiteral("EmptyTrash1"),
                  false);
    AddToolButton(QStringLiteral("tbLaunch"), I::LaunchURL, QStringLiteral("mnuLaunchURL"), true);
    AddToolButton(QStringLiteral("tbReformat"), I::Reformat, QStringLiteral("ReformatClip1"), true);
    AddToolButton(QStringLiteral("tbSpellCheck"), I::SpellCheck, QStringLiteral("SpellcheckClip1"),
                  true);
    ToolBar1_->addSeparator();
    AddToolButton(QStringLiteral("ToolbarButton975"), I::Help, QStringLiteral("HelpContents1"),
                  true);
    AddFilterBox();
}

void TfrmMain::BuildPopups() {
    // DetPop: the clip list.
    DetPop_ = new QMenu(this);
    DetPop_->setObjectName(QStringLiteral("DetPop"));
    auto like = [this](QMenu* menu, const QString& name, const QString& caption,
                       const QString& original, const QKeySequence& keys = {}) {
        QAction* a = AddCommand(menu, name, caption, QString(), {}, {},
                                commands_.value(original)->isEnabled());
        SetCommandHandler(name, [this, original] { RunCommand(original); });
        popupMirrors_.insert(original, name);
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutContext(Qt::WidgetShortcut);  // shown only; the menu item owns it
        }
        return a;
    };
    like(DetPop_, QStringLiteral("popCopy"), QStringLiteral("&Copy Clip"),
         QStringLiteral("mnuCopy"), Keys(Qt::CTRL | Qt::Key_C));
    // The menu's Copy follows the editor's selection while the editor has the focus; the
    // list's Copy Clip copies the selected clip and follows the list's selection alone.
    popupMirrors_.remove(QStringLiteral("mnuCopy"));
    like(DetPop_, QStringLiteral("popDetDel"), QStringLiteral("&Delete Clip"),
         QStringLiteral("mnuDel"), Keys(Qt::SHIFT | Qt::Key_Delete));
    like(DetPop_, QStringLiteral("popEdit"), QStringLiteral("&Item Properties"),
         QStringLiteral("mnuProp"));
    DetPop_->addSeparator();
    like(DetPop_, QStringLiteral("Print2"), QStringLiteral("Print"),
         QStringLiteral("PrintSelectedClips1"));
    like(DetPop_, QStringLiteral("SaveAs2"), QStringLiteral("Save As"), QStringLiteral("SaveAs1"));
    like(DetPop_, QStringLiteral("MergetoClip1"), QStringLiteral("&Merge to Clip"),
         QStringLiteral("ToNewClip1"));
    like(DetPop_, QStringLiteral("MergetoFile1"), QStringLiteral("Merge to &File"),
         QStringLiteral("ToFile1"));
    like(DetPop_, QStringLiteral("SendClipbyEmail1"), QStringLiteral("Send Clip by &Email"),
         QStringLiteral("mnuSMTP"));
    DetPop_->addSeparator();
    like(DetPop_, QStringLiteral("SelectAll2"), QStringLiteral("Se&lect All"),
         QStringLiteral("SelectAll1"));
    lstDetails_->SetPopupMenu(DetPop_);

    // ViewerPop: the editor and the image pane.
    ViewerPop_ = new QMenu(this);
    ViewerPop_->setObjectName(QStringLiteral("ViewerPop"));
    QAction* vpCopy = AddCommand(ViewerPop_, QStringLiteral("Copy1"), QStringLiteral("&Copy"),
                                 QString(), [this] { viewer_->vpCopyClick(); });
    vpCopy->setShortcut(Keys(Qt::CTRL | Qt::Key_C));
    vpCopy->setShortcutContext(Qt::WidgetShortcut);
    like(ViewerPop_, QStringLiteral("Paste1"), QStringLiteral("&Paste"), QStringLiteral("mnuPaste"),
         Keys(Qt::CTRL | Qt::Key_V));
    QAction* undo = AddCommand(ViewerPop_, QStringLiteral("Undo1"), QStringLiteral("&Undo"),
                               QString(), [this] { viewer_->Undo1Click(); });
    undo->setShortcut(Keys(Qt::CTRL | Qt::Key_Z));
    undo->setShortcutContext(Qt::WidgetShortcut);
    like(ViewerPop_, QStringLiteral("Format1"), QStringLiteral("&Reformat"),
         QStringLiteral("ReformatClip1"));
    QMenu* caseMenu =
        AddMenu(ViewerPop_, QStringLiteral("ConvertCase1"), QStringLiteral("Change Ca&se..."));
    popupMirrors_.insert(QStringLiteral("mnuChangeCase"), QStringLiteral("ConvertCase1"));
    const QMenu* mainCase = commands_.value(QStringLiteral("mnuChangeCase"))->menu();
    for (QAction* item : mainCase->actions()) {
        caseMenu->addAction(item);
    }
    popWordWrap_ = AddCommand(ViewerPop_, QStringLiteral("WordWrap1"), QStringLiteral("&Word Wrap"),
                              QString(), {});
    popWordWrap_->setCheckable(true);
    popWordWrap_->setChecked(true);
    connect(popWordWrap_, &QAction::triggered, mnuWordWrap_, &QAction::trigger);
    connect(mnuWordWrap_, &QAction::toggled, popWordWrap_, &QAction::setChecked);
    like(ViewerPop_, QStringLiteral("SaveAs3"), QStringLiteral("Save &As..."),
         QStringLiteral("SaveAs1"));
    ViewerPop_->addSeparator();
    like(ViewerPop_, QStringLiteral("popViewasHTML"), QStringLiteral("View as &HTML"),
         QStringLiteral("mnuViewHTML"))
        ->setEnabled(false);
    for (QWidget* pane :
         {static_cast<QWidget*>(viewer_->EditView), static_cast<QWidget*>(viewer_->ImageView)}) {
        pane->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(pane, &QWidget::customContextMenuRequested, this,
                [this, pane](const QPoint& at) { ViewerPop_->popup(pane->mapToGlobal(at)); });
    }

    connect(lstDetails_, &TClipList::CommandStatesChanged, this, &TfrmMain::ApplyCommandStates);
    connect(viewer_, &TClipViewer::CommandStatesChanged, this, &TfrmMain::ApplyCommandStates);
}

void TfrmMain::BuildTrayMenu() {
    trayMenu_ = new QMenu(this);
    trayMenu_->setObjectName(QStringLiteral("pop1"));
    ShowHoardwell1_ =
        AddCommand(trayMenu_, QStringLiteral("ShowHoardwell1"), QStringLiteral("Hide Hoardwell"),
                   QString(), [this] { ShowHoardwell1Click(); });
    popCaptureOn_ = AddCommand(trayMenu_, QStringLiteral("popCapOn"), QStringLiteral("Capture On"),
                               QString(), [this] { monitor_.ToggleCapture(); });
    popCaptureOn_->setCheckable(true);
    popCaptureOn_->setChecked(true);
    popMagicPaste_ =
        AddCommand(trayMenu_, QStringLiteral("popMagicPaste"), QStringLiteral("MagicPaste On"),
                   QString(), [this] { delivery_.mnuMagicPasteClick(); });
    popMagicPaste_->setCheckable(true);
    AddCommand(trayMenu_, QStringLiteral("Options1"), QStringLiteral("Options ..."), QString(),
               [this] {
                   if (!optionsOpen_) {
                       Options2Click();
                   }
               });
    AddCommand(trayMenu_, QStringLiteral("mnuDefCat"), QStringLiteral("Set Default Category"),
               QString(), [this] { etCategories_->mnuDefCatClick(); });
    trayMenu_->addSeparator();
    AddCommand(trayMenu_, QStringLiteral("CaptureScreen1"), QStringLiteral("Capture Screen"),
               QString(), [this] { screenCapture_->CaptureScreen1Click(); });
    AddCommand(trayMenu_, QStringLiteral("CaptureScreenArea1"),
               QStringLiteral("Capture Screen Area"), QString(),
               [this] { screenCapture_->CaptureScreenArea1Click(); });
    trayMenu_->addSeparator();
    AddCommand(trayMenu_, QStringLiteral("ExitHoardwell1"), QStringLiteral("Exit Hoardwell"),
               QString(), [this] { mnuExit_->trigger(); });
    trayMenu_->addSeparator();
    AddCommand(trayMenu_, QStringLiteral("MoveClip1"), QStringLiteral("Move Last Clip ..."),
               QString(), [this] { etCategories_->MoveLastClip(); });
    RecentClips1_ = trayMenu_->addMenu(QStringLiteral("Copy Clip ..."));
    RecentClips1_->menuAction()->setObjectName(QStringLiteral("RecentClips1"));
    commands_.insert(QStringLiteral("RecentClips1"), RecentClips1_->menuAction());
    connect(RecentClips1_, &QMenu::aboutToShow, this, [this] {
        Run([this] {
            FillRecentClipsMenu(
                *RecentClips1_, RecentClips(store_, settings_.NumClips),
                [this](const QString& rowId) { Run([&] { delivery_.CopyClip(rowId); }); });
        });
    });
    connect(trayMenu_, &QMenu::aboutToShow, this, [this] {
        ShowHoardwell1_->setText(hiddenToTray_ || !isVisible() ? QStringLiteral("Show Hoardwell")
                                                               : QStringLiteral("Hide Hoardwell"));
    });
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this, &TfrmMain::TrayIconActivated);
}

void TfrmMain::ApplyCommandStates(const TCommandStates& states) {
    if (webBrowser_ && states.contains(QStringLiteral("LaunchLocal"))) {
        webBrowser_->SetLaunchLocalEnabled(states.value(QStringLiteral("LaunchLocal")));
    }
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        if (QAction* action = commands_.value(it.key())) {
            action->setEnabled(it.value());
        }
        // A pop-up item takes its menu item's state unless the same event set its own.
        for (const QString& mirror : popupMirrors_.values(it.key())) {
            if (!states.contains(mirror)) {
                if (QAction* action = commands_.value(mirror)) {
                    action->setEnabled(it.value());
                }
            }
        }
    }
}

// ---- Tray ---------------------------------------------------------------------------------

void TfrmMain::TrayIconActivated(QSystemTrayIcon::ActivationReason reason) {
    ShowHoardwell1_->setText(hiddenToTray_ ? QStringLiteral("Show Hoardwell")
                                           : QStringLiteral("Hide Hoardwell"));
    if (reason == QSystemTrayIcon::Trigger) {
        Run([this] { ShowFromTray(true); });
    }
}

void TfrmMain::ShowHoardwell1Click() {
    if (optionsOpen_ || aboutOpen_) {
        return;
    }
    if (hiddenToTray_ || !isVisible()) {
        ShowFromTray(false);
    } else {
        HideToTray();
    }
}

void TfrmMain::HideToTray() {
    if (hiddenToTray_) {
        return;
    }
    if (!platform_.NotificationArea().Available()) {
        showMinimized();  // nothing could bring a hidden window back
        return;
    }
    hide();
    hiddenToTray_ = true;
}

void TfrmMain::ShowFromTray(bool fromIconClick) {
    if (isMinimized()) {
        showNormal();
    }
    show();
    if (fromIconClick) {
        raise();
        activateWindow();
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen && x() > screen->geometry().width()) {
            move(200, y());
        }
    }
    hiddenToTray_ = false;
}

// ---- Hints --------------------------------------------------------------------------------

bool TfrmMain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        SetStatusPanelText(0, tip.isEmpty() ? kDefaultHint : tip);
        return true;
    }
    if (event->type() == QEvent::WindowStateChange && isMinimized() && creationComplete_ &&
        !capturingScreen_ && platform_.NotificationArea().Available()) {
        // A minimise always goes to the notification area.
        QMetaObject::invokeMethod(
            this, [this] { HideToTray(); }, Qt::QueuedConnection);
    }
    return QMainWindow::event(event);
}
