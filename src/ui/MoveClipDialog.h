#pragma once
// The category picker: a small tool window with a copy of the category tree. In last-clip mode
// the chosen category receives the selected clip; in default mode it becomes the default.

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

#include "dialogs/CategoryTreeItems.h"
#include "platform/Platform.h"

class QTreeWidget;
class QTreeWidgetItem;

enum class TMoveClipMode { LastClip, DefaultCategory };

// Where the picker's top-left corner goes: its lower-right corner at `mouse`, then moved clear
// of the taskbar on the side where it stands, then kept inside `screen`.
QPoint PickerPosition(QSize size, QPoint mouse, platform::TaskbarEdge edge, QRect taskbar,
                      QRect screen);

class TfrmMoveClip : public QDialog {
    Q_OBJECT

  public:
    // `treeState` is the main tree in its stored form; `icons` are the main tree's icons.
    TfrmMoveClip(TMoveClipMode mode, const QByteArray& treeState, TIconSource icons,
                 std::optional<qint64> trashId, QWidget* parent = nullptr);

    TMoveClipMode Mode() const { return mode_; }
    QTreeWidget* etCategories() const { return etCategories_; }

    // Places the picker at the mouse pointer, clear of the taskbar.
    void PlaceAt(QPoint mouse, platform::IShell& shell);

    // The double-click on a node (also Enter on the selected node).
    void etCategoriesDblClick();

    // After the dialog was accepted: the chosen category, and in default mode the picker's
    // tree with the icons already changed, to be copied back into the main tree.
    std::optional<qint64> ChosenCategory() const { return chosen_; }
    TTreeNodes PickerTree() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    TMoveClipMode mode_;
    std::optional<qint64> trashId_;
    TIconSource icons_;
    QTreeWidget* etCategories_ = nullptr;
    std::optional<qint64> chosen_;
};
