// The category name dialog, the category picker, the message-box seam and the drawn icons.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>

#include "dialogs/CategoryNameDialog.h"
#include "dialogs/MessageBox.h"
#include "ui/Icons.h"
#include "ui/MoveClipDialog.h"
#include "unit/categories/TreePrinters.h"

namespace {

using platform::TaskbarEdge;

const QString kTooLong = QStringLiteral("Category name cannot be longer than 38 characters.");

// ---- Name dialog -------------------------------------------------------------------------------

TEST(CategoryNameDialog, ShowsItsCaptionsAndHandsBackTheName) {
    TfrmCategoryName dialog(nullptr, QStringLiteral("Old name"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Category Edit"));
    QLabel* label = dialog.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Category Name:"));
    EXPECT_EQ(dialog.txtCategoryName()->objectName(), QStringLiteral("txtCategoryName"));
    EXPECT_EQ(dialog.txtCategoryName()->text(), QStringLiteral("Old name"));
    EXPECT_EQ(dialog.btnOK()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(dialog.btnOK()->isDefault());
    EXPECT_EQ(dialog.btnCancel()->text(), QStringLiteral("Cancel"));

    hwui::TScriptedDialogs ok([](QDialog& d) {
        auto& f = static_cast<TfrmCategoryName&>(d);
        f.txtCategoryName()->setText(QStringLiteral("New name"));
        f.btnOK()->click();
        return f.result();
    });
    EXPECT_EQ(TfrmCategoryName::Execute(nullptr, QStringLiteral("Old name")),
              QStringLiteral("New name"));

    ok.SetHandler([](QDialog& d) {
        auto& f = static_cast<TfrmCategoryName&>(d);
        f.txtCategoryName()->setText(QStringLiteral("Typed, then cancelled"));
        f.btnCancel()->click();
        return f.result();
    });
    EXPECT_EQ(TfrmCategoryName::Execute(nullptr, QStringLiteral("Old name")), QString());
}

TEST(CategoryNameDialog, ThirtyEightCharactersAreTheLimit) {
    hwui::TScriptedMessages messages;
    struct Case {
        QString name;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {QString(38, QLatin1Char('x')), true},
        {QString(39, QLatin1Char('x')), false},
        // Counted as the user sees them: 38 pictures take 76 UTF-16 units.
        {QString(QStringLiteral("📋")).repeated(38), true},
        {QString(QStringLiteral("📋")).repeated(39), false},
    };
    for (const Case& c : cases) {
        messages.Clear();
        TfrmCategoryName dialog(nullptr);
        dialog.show();
        dialog.txtCategoryName()->setText(c.name);
        dialog.btnOK()->click();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.name.size();
        if (c.accepted) {
            EXPECT_TRUE(messages.Shown().isEmpty());
            continue;
        }
        ASSERT_EQ(messages.Shown().size(), 1);
        EXPECT_EQ(messages.Shown()[0].text, kTooLong);
        EXPECT_EQ(messages.Shown()[0].kind, hwui::Kind::Error);
        EXPECT_EQ(messages.Shown()[0].buttons, hwui::Buttons::Ok);
        EXPECT_TRUE(dialog.isVisible());  // kept open for a shorter name
        dialog.txtCategoryName()->setText(QStringLiteral("Short"));
        dialog.btnOK()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.CategoryName(), QStringLiteral("Short"));
    }
}

TEST(CategoryNameDialog, CentresOnTheOwnerUnlessThatLeavesTheScreen) {
    const QRect screen(0, 0, 1280, 1024);
    const QSize size(300, 120);
    struct Case {
        const char* what;
        QRect owner;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"owner in the middle", QRect(100, 100, 800, 600), QPoint(350, 340)},
        {"owner at the corner, dialog still fits", QRect(0, 0, 300, 120), QPoint(0, 0)},
        {"owner partly off the left", QRect(-500, 100, 600, 400), QPoint(490, 452)},
        {"owner built off-screen to the right", QRect(2560, 0, 640, 480), QPoint(490, 452)},
        {"owner hanging off the bottom", QRect(100, 950, 400, 200), QPoint(490, 452)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CentredDialogPosition(size, c.owner, screen), c.expected) << c.what;
    }
}

// ---- Picker ----------------------------------------------------------------------------------

TEST(CategoryPicker, StandsAtThePointerClearOfTheTaskbar) {
    const QRect screen(0, 0, 1280, 1024);
    const QSize size(220, 300);
    struct Case {
        const char* what;
        QPoint mouse;
        TaskbarEdge edge;
        QRect taskbar;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"bottom taskbar, pointer on it",
         {1200, 1010},
         TaskbarEdge::Bottom,
         QRect(0, 994, 1280, 30),
         {981, 694}},
        {"bottom taskbar, pointer above it",
         {600, 500},
         TaskbarEdge::Bottom,
         QRect(0, 994, 1280, 30),
         {381, 201}},
        {"right taskbar", {1270, 700}, TaskbarEdge::Right, QRect(1230, 0, 50, 1024), {1010, 401}},
        {"left taskbar", {20, 700}, TaskbarEdge::Left, QRect(0, 0, 50, 1024), {50, 401}},
        {"top taskbar", {1200, 10}, TaskbarEdge::Top, QRect(0, 0, 1280, 30), {981, 30}},
        {"no taskbar", {600, 500}, TaskbarEdge::None, QRect(), {381, 201}},
        {"pointer in the top-left corner",
         {5, 5},
         TaskbarEdge::Bottom,
         QRect(0, 994, 1280, 30),
         {0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PickerPosition(size, c.mouse, c.edge, c.taskbar, screen), c.expected) << c.what;
    }
}

TTreeNodes PickerSample() {
    auto n = [](const QString& caption, qint64 tag, TCategoryIcon icon,
                std::vector<TTreeNode> kids = {}) {
        return TTreeNode{caption, QString::number(tag), QStringLiteral("0"), tag, icon,
                         false,   std::move(kids)};
    };
    return {n(QStringLiteral("Hoardwell"), 0, TCategoryIcon::Root,
              {n(QStringLiteral("Hoardwell"), 2, TCategoryIcon::Default),
               n(QStringLiteral("Work"), 3, TCategoryIcon::Normal,
                 {n(QStringLiteral("Deep"), 4, TCategoryIcon::Normal)}),
               n(QStringLiteral("Trash"), 1, TCategoryIcon::Trash)})};
}

QTreeWidgetItem* Find(QTreeWidget* tree, qint64 tag) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (ItemTag(*it) == tag) {
            return *it;
        }
    }
    return nullptr;
}

TEST(CategoryPicker, ShowsACopyOfTheTreeWithEveryNodeExpanded) {
    TfrmMoveClip picker(TMoveClipMode::LastClip, EncodeTreeState(PickerSample()), nullptr, 1);
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Move Last Clip to ..."));
    EXPECT_TRUE(picker.windowFlags() & Qt::Tool);
    TTreeNodes shown = picker.PickerTree();
    std::function<void(TTreeNodes&)> expandAll = [&](TTreeNodes& nodes) {
        for (TTreeNode& n : nodes) {
            n.expanded = true;
            expandAll(n.children);
        }
    };
    TTreeNodes expected = PickerSample();
    expandAll(expected);
    EXPECT_EQ(shown, expected);

    TfrmMoveClip other(TMoveClipMode::DefaultCategory, EncodeTreeState(PickerSample()), nullptr, 1);
    EXPECT_EQ(other.windowTitle(), QStringLiteral("Set Default Category"));
}

TEST(CategoryPicker, LastClipModeTakesAnyNode) {
    for (qint64 tag : {0, 1, 3, 4}) {
        TfrmMoveClip picker(TMoveClipMode::LastClip, EncodeTreeState(PickerSample()), nullptr, 1);
        picker.show();
        picker.etCategories()->setCurrentItem(Find(picker.etCategories(), tag));
        picker.etCategoriesDblClick();
        EXPECT_EQ(picker.result(), QDialog::Accepted) << tag;
        EXPECT_EQ(picker.ChosenCategory(), tag);
    }
}

TEST(CategoryPicker, DefaultModeRefusesRootAndTrashAndMovesTheBook) {
    for (qint64 tag : {0, 1}) {
        TfrmMoveClip picker(TMoveClipMode::DefaultCategory, EncodeTreeState(PickerSample()),
                            nullptr, 1);
        picker.show();
        picker.etCategories()->setCurrentItem(Find(picker.etCategories(), tag));
        picker.etCategoriesDblClick();
        EXPECT_EQ(picker.result(), QDialog::Rejected) << tag;
        EXPECT_FALSE(picker.ChosenCategory().has_value());
        EXPECT_EQ(ItemIconKind(Find(picker.etCategories(), 2)), TCategoryIcon::Default);
        EXPECT_EQ(ItemIconKind(Find(picker.etCategories(), 0)), TCategoryIcon::Root);
    }
    TfrmMoveClip picker(TMoveClipMode::DefaultCategory, EncodeTreeState(PickerSample()), nullptr,
                        1);
    picker.show();
    picker.etCategories()->setCurrentItem(Find(picker.etCategories(), 4));
    picker.etCategoriesDblClick();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(picker.ChosenCategory(), 4);
    EXPECT_EQ(ItemIconKind(Find(picker.etCategories(), 2)), TCategoryIcon::Normal);
    EXPECT_EQ(ItemIconKind(Find(picker.etCategories(), 4)), TCategoryIcon::Default);
}

TEST(CategoryPicker, DoubleClickWithoutSelectionDoesNothing) {
    TfrmMoveClip picker(TMoveClipMode::LastClip, EncodeTreeState(PickerSample()), nullptr, 1);
    picker.show();
    picker.etCategories()->clearSelection();
    picker.etCategoriesDblClick();
    EXPECT_TRUE(picker.isVisible());
    EXPECT_FALSE(picker.ChosenCategory().has_value());
}

// ---- Message boxes --------------------------------------------------------------------------

TEST(MessageBoxSeam, AnswersComeFromTheQueueThenFromTheEscapeButton) {
    hwui::TScriptedMessages messages;
    messages.QueueAnswer(hwui::Answer::Yes);
    EXPECT_EQ(hwui::Ask(nullptr, hwui::Kind::Warning, QStringLiteral("a?"), hwui::Buttons::YesNo,
                        hwui::Answer::No),
              hwui::Answer::Yes);
    EXPECT_EQ(hwui::Ask(nullptr, hwui::Kind::Warning, QStringLiteral("b?"), hwui::Buttons::YesNo,
                        hwui::Answer::Yes),
              hwui::Answer::No);
    EXPECT_EQ(hwui::Ask(nullptr, hwui::Kind::Confirmation, QStringLiteral("c?"),
                        hwui::Buttons::YesNoCancel, hwui::Answer::Yes),
              hwui::Answer::Cancel);
    hwui::Inform(nullptr, QStringLiteral("d"));
    ASSERT_EQ(messages.Shown().size(), 4);
    EXPECT_FALSE(messages.Shown()[0].answeredByDefault);
    EXPECT_TRUE(messages.Shown()[1].answeredByDefault);
    EXPECT_EQ(messages.Shown()[3].kind, hwui::Kind::Information);
    EXPECT_EQ(messages.Texts(), QStringList({QStringLiteral("a?"), QStringLiteral("b?"),
                                             QStringLiteral("c?"), QStringLiteral("d")}));
    EXPECT_EQ(messages.PendingAnswers(), 0);
}

// ---- Icons -------------------------------------------------------------------------------------

QImage Render(TCategoryIcon kind, int size, qreal dpr) {
    QPixmap pm = icons::CategoryIcon(kind).pixmap(QSize(size, size), dpr);
    return pm.toImage();
}

int OpaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += qAlpha(image.pixel(x, y)) > 128;
        }
    }
    return count;
}

TEST(CategoryIcons, AreDrawnAtEverySizeAndPixelRatio) {
    const std::vector<TCategoryIcon> kinds = {TCategoryIcon::Root, TCategoryIcon::Default,
                                              TCategoryIcon::Normal, TCategoryIcon::Trash};
    std::vector<QImage> at16;
    for (TCategoryIcon kind : kinds) {
        for (int size : {16, 24, 32, 64}) {
            QImage plain = Render(kind, size, 1.0);
            ASSERT_EQ(plain.size(), QSize(size, size));
            EXPECT_GT(OpaquePixels(plain), size * size / 5) << int(kind) << " at " << size;
            // At ratio 2 the picture is drawn with twice the pixels, not scaled up.
            QImage sharp = Render(kind, size, 2.0);
            EXPECT_EQ(sharp.size(), QSize(2 * size, 2 * size));
            QImage upscaled = plain.scaled(2 * size, 2 * size);
            EXPECT_NE(sharp.convertToFormat(QImage::Format_ARGB32),
                      upscaled.convertToFormat(QImage::Format_ARGB32));
        }
        at16.push_back(Render(kind, 16, 1.0).convertToFormat(QImage::Format_ARGB32));
    }
    for (size_t i = 0; i < at16.size(); ++i) {
        for (size_t j = i + 1; j < at16.size(); ++j) {
            EXPECT_NE(at16[i], at16[j]) << i << " and " << j << " look the same";
        }
    }
    EXPECT_FALSE(icons::CategoryIcon(TCategoryIcon::Normal).pixmap(16, QIcon::Disabled).isNull());
}

}  // namespace
