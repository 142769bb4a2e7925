// The send-by-e-mail dialog without a network: its controls, the history list, the command's
// checks and what it refuses before connecting.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "dialogs/MessageBox.h"
#include "support/TestSupport.h"
#include "tools/SmtpDialog.h"

namespace {

TSettings Configured() {
    TSettings s;
    s.email = QStringLiteral("me@example.org");
    s.smtpserver = QStringLiteral("127.0.0.1:1");
    return s;
}

TClipForMailSource TextClip() {
    return [] { return TClipForMail{QStringLiteral("Text"), QByteArray("{\\rtf1 hi}")}; };
}

TEST(SmtpDialog, ControlsAndCaptions) {
    testsupport::TempDir dir;
    TfrmSMTP dialog(nullptr, Configured(), dir.Path(), TextClip());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Send Clip to Email Recipient"));
    EXPECT_EQ(dialog.Label1()->text(), QStringLiteral("Send to this email address :"));
    EXPECT_EQ(dialog.btnSend()->text(), QStringLiteral("Send"));
    EXPECT_TRUE(dialog.btnSend()->isDefault());
    EXPECT_EQ(dialog.btnCancel()->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(dialog.cboEmail()->isEditable());
    EXPECT_EQ(dialog.cboEmail()->maxVisibleItems(), 8);
    EXPECT_FALSE(dialog.pb()->isTextVisible());
    EXPECT_NE(dialog.StatusBar1(), nullptr);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
}

TEST(SmtpDialog, ShowingFillsTheHistoryAndClearsTheStatus) {
    testsupport::TempDir dir;
    {
        QFile f(dir.File(kEmailHistoryFile));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ann@example.org\r\nbob@example.org\r\n");
    }
    TfrmSMTP dialog(nullptr, Configured(), dir.Path(), TextClip());
    dialog.show();
    ASSERT_EQ(dialog.cboEmail()->count(), 2);
    EXPECT_EQ(dialog.cboEmail()->itemText(0), QStringLiteral("ann@example.org"));
    EXPECT_EQ(dialog.cboEmail()->itemText(1), QStringLiteral("bob@example.org"));
    EXPECT_TRUE(dialog.StatusText().isEmpty());
    EXPECT_TRUE(dialog.btnSend()->isEnabled());
    EXPECT_TRUE(dialog.btnCancel()->isEnabled());

    testsupport::TempDir empty;
    TfrmSMTP fresh(nullptr, Configured(), empty.Path(), TextClip());
    fresh.show();
    EXPECT_EQ(fresh.cboEmail()->count(), 0);
}

TEST(SmtpDialog, CommandNeedsSenderAndServer) {
    struct Case {
        const char* email;
        const char* server;
        bool opens;
    };
    const Case cases[] = {
        {"", "mail.example.org", false},
        {"me@example.org", "", false},
        {"  ", "  ", false},
        {"me@example.org", "mail.example.org", true},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        TSettings s;
        s.email = QString::fromUtf8(c.email);
        s.smtpserver = QString::fromUtf8(c.server);
        hwui::TScriptedMessages messages;
        QString shownTitle;
        hwui::TScriptedDialogs dialogs([&](QDialog& d) {
            shownTitle = d.windowTitle();
            return int(QDialog::Rejected);
        });
        SendClipByEmail(nullptr, s, dir.Path(), TextClip());
        EXPECT_EQ(dialogs.Runs(), c.opens ? 1 : 0) << c.email << "/" << c.server;
        if (c.opens) {
            EXPECT_TRUE(messages.Shown().isEmpty());
            EXPECT_EQ(shownTitle, QStringLiteral("Send Clip to Email Recipient"));
        } else {
            ASSERT_EQ(messages.Shown().size(), 1);
            EXPECT_EQ(messages.Shown()[0].kind, hwui::Kind::Information);
            EXPECT_EQ(messages.Shown()[0].buttons, hwui::Buttons::Ok);
            EXPECT_EQ(messages.Shown()[0].text,
                      QStringLiteral("You need to set your email address and SMTP server in "
                                     "Settings \nbefore you can send email.  Select "
                                     "Tools/Options and then Internet."));
        }
    }
}

TEST(SmtpDialog, RefusedInputIsReportedAndNothingIsSentOrRemembered) {
    struct Case {
        const char* recipient;
        const char* email;
        QString status;
    };
    const Case cases[] = {
        {"", "me@example.org", kNoRecipient},
        {"not an address", "me@example.org", kBadRecipient},
        {"you@example.net", "me at example", kBadSender},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        TSettings s = Configured();
        s.email = QString::fromUtf8(c.email);
        int asked = 0;
        TfrmSMTP dialog(nullptr, s, dir.Path(), [&] {
            ++asked;
            return TextClip()();
        });
        dialog.show();
        dialog.cboEmail()->setEditText(QString::fromUtf8(c.recipient));
        dialog.btnSend()->click();
        EXPECT_EQ(dialog.StatusText(), c.status) << c.recipient;
        EXPECT_FALSE(dialog.Sending());
        EXPECT_TRUE(dialog.btnSend()->isEnabled());
        if (c.status != kBadSender) {
            EXPECT_FALSE(QFile::exists(dir.File(kEmailHistoryFile))) << c.recipient;
            EXPECT_EQ(asked, 0);
        }
    }
}

// A saved password that cannot be read stops a send that needs a login, with the reason;
// without a login it is not needed.
TEST(SmtpDialog, UnreadablePasswordIsReportedBeforeLoggingIn) {
    for (const char* user : {"me", ""}) {
        testsupport::TempDir dir;
        TSettings s = Configured();
        s.smtpuser = QString::fromUtf8(user);
        s.smtppassError = QStringLiteral("Its key is missing.");
        hwui::TScriptedMessages messages;
        hwui::TScriptedDialogs dialogs([](QDialog&) { return int(QDialog::Rejected); });
        SendClipByEmail(nullptr, s, dir.Path(), TextClip());
        if (*user) {
            EXPECT_EQ(dialogs.Runs(), 0);
            ASSERT_EQ(messages.Shown().size(), 1);
            EXPECT_EQ(messages.Shown()[0].kind, hwui::Kind::Error);
            EXPECT_EQ(messages.Shown()[0].text,
                      QStringLiteral("The saved SMTP password cannot be read. Its key is "
                                     "missing.\nEnter the password again under Tools/Options, "
                                     "Internet."));
        } else {
            EXPECT_EQ(dialogs.Runs(), 1);
            EXPECT_TRUE(messages.Shown().isEmpty());
        }
    }
}

TEST(SmtpDialog, NoClipToSend) {
    testsupport::TempDir dir;
    TfrmSMTP dialog(nullptr, Configured(), dir.Path(), [] { return std::nullopt; });
    dialog.show();
    dialog.cboEmail()->setEditText(QStringLiteral("you@example.net"));
    dialog.btnSend()->click();
    EXPECT_EQ(dialog.StatusText(), QStringLiteral("There is no clip to send."));
    EXPECT_FALSE(dialog.Sending());
}

TEST(SmtpDialog, CancelWhenIdleCloses) {
    testsupport::TempDir dir;
    TfrmSMTP dialog(nullptr, Configured(), dir.Path(), TextClip());
    dialog.show();
    dialog.btnCancel()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

}  // namespace
