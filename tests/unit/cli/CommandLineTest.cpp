#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "cli/CommandLine.h"

namespace {

using cli::ParseCommandLine;
using cli::TParsedCommandLine;
using Kind = TParsedCommandLine::Kind;

QStringList Args(const char* line) {
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(CommandLine, WhatEachLineAsksFor) {
    struct Case {
        const char* line;
        Kind kind;
        const char* problem;  // part of it, for Usage
    };
    const Case cases[] = {
        {"", Kind::Start, ""},
        {"-LOCAL", Kind::Start, ""},
        {"-local", Kind::Start, ""},
        // switches of the desktop session and the toolkit start the program as before
        {"-session 1234abc", Kind::Start, ""},
        {"-display :1", Kind::Start, ""},
        {"--help", Kind::Help, ""},
        {"-h", Kind::Help, ""},
        {"list --help", Kind::Help, ""},
        {"--version", Kind::Version, ""},
        {"-LOCAL --version", Kind::Version, ""},
        {"list", Kind::Command, ""},
        {"--json list", Kind::Command, ""},
        {"-LOCAL list --limit 5", Kind::Command, ""},
        {"add", Kind::Command, ""},
        {"capture toggle", Kind::Command, ""},
        {"frob", Kind::Usage, "no command \"frob\""},
        {"List", Kind::Usage, "no command"},
        {"--json", Kind::Usage, "goes with a command"},
        {"list extra", Kind::Usage, "takes no extra"},
        {"list --limit", Kind::Usage, "needs a value"},
        {"list --limit -3", Kind::Usage, "--limit needs"},
        {"list --limit 0", Kind::Usage, "--limit needs"},
        {"list --limit 12abc", Kind::Usage, "--limit needs"},
        {"list --limit 99999999999", Kind::Usage, "--limit needs"},
        {"list --limit 1 --limit 2", Kind::Usage, "given twice"},
        {"list --category", Kind::Usage, "needs a value"},
        {"list --json=yes", Kind::Usage, "takes no value"},
        {"list --rtf", Kind::Usage, "takes no option \"--rtf\""},
        {"add --limit 3", Kind::Usage, "takes no option"},
        {"read", Kind::Usage, "needs one clip id"},
        {"read 1 2", Kind::Usage, "needs one clip id"},
        {"read 0", Kind::Usage, "no clip id"},
        {"read -5", Kind::Usage, "takes no option"},
        {"read 5 --rtf --image a.png", Kind::Usage, "one at a time"},
        {"read 5 --image picture", Kind::Usage, ".png"},
        {"read 5 --image a.gif", Kind::Usage, ".png"},
        {"search", Kind::Usage, "needs the text"},
        {"search x --in", Kind::Usage, "needs a value"},
        {"search x --in text,,name", Kind::Usage, "--in takes"},
        {"search x --in body", Kind::Usage, "--in takes"},
        {"copy", Kind::Usage, "needs one clip id"},
        {"paste x", Kind::Usage, "no clip id"},
        {"capture", Kind::Usage, "on, off or toggle"},
        {"capture On", Kind::Usage, "on, off or toggle"},
        {"show 1", Kind::Usage, "takes no 1"},
        {"quit now", Kind::Usage, "takes no now"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const TParsedCommandLine parsed = ParseCommandLine(Args(c.line));
        EXPECT_EQ(parsed.kind, c.kind) << parsed.problem.toStdString();
        EXPECT_TRUE(parsed.problem.contains(QString::fromUtf8(c.problem)))
            << parsed.problem.toStdString();
    }
}

TEST(CommandLine, ArgumentsOfTheCommands) {
    auto parse = [](const QStringList& args) {
        const TParsedCommandLine parsed = ParseCommandLine(args);
        EXPECT_EQ(parsed.kind, Kind::Command) << parsed.problem.toStdString();
        return parsed.request;
    };
    cli::TCliRequest r = parse({"add", "two", "words", "--category=Work Stuff"});
    EXPECT_EQ(r.text, "two words");
    EXPECT_FALSE(r.textFromStdin);
    EXPECT_EQ(r.category, "Work Stuff");
    EXPECT_TRUE(parse({"add"}).textFromStdin);
    EXPECT_TRUE(parse({"add", "-"}).textFromStdin);
    // after "--" everything is text, dashes and switches included
    r = parse({"add", "--", "--json", "-LOCAL", "-"});
    EXPECT_EQ(r.text, "--json -LOCAL -");
    EXPECT_FALSE(r.json);
    EXPECT_FALSE(r.local);

    r = parse({"-LOCAL", "list", "--json", "--limit", "7", "--category", "Trash"});
    EXPECT_TRUE(r.local);
    EXPECT_TRUE(r.json);
    EXPECT_EQ(r.limit, 7);
    EXPECT_EQ(r.category, "Trash");

    r = parse({"read", "42", "--image", "out/Pic.JPG"});
    EXPECT_EQ(r.id, 42);
    EXPECT_EQ(r.imageFormat, "jpg");
    EXPECT_EQ(r.imageFile, "out/Pic.JPG");

    r = parse({"search", "a", "b", "--in", " Name,url,name"});
    EXPECT_EQ(r.text, "a b");
    EXPECT_EQ(r.in, (QStringList{"name", "url"}));
    EXPECT_EQ(parse({"search", "x"}).in, QStringList{"text"});
}

TEST(CommandLine, TheRunningCopyReadsTheSameRequestBack) {
    const QStringList lines[] = {
        {"add", "--category", "Work", "--json"},
        {"list", "--limit", "3", "--category", "A b"},
        {"read", "9", "--rtf"},
        {"read", "9", "--image", "/tmp/some/where.png"},
        {"search", "--in", "name,comments", "--", "--looks", "like", "an", "option"},
        {"paste", "12"},
        {"capture", "off", "--json"},
        {"quit"},
    };
    for (const QStringList& line : lines) {
        SCOPED_TRACE(line.join(' ').toStdString());
        const TParsedCommandLine sent = ParseCommandLine(line);
        ASSERT_EQ(sent.kind, Kind::Command) << sent.problem.toStdString();
        const TParsedCommandLine got = cli::RequestFromHead(cli::RequestHead(sent.request));
        ASSERT_EQ(got.kind, Kind::Command) << got.problem.toStdString();
        const cli::TCliRequest& a = sent.request;
        const cli::TCliRequest& b = got.request;
        EXPECT_EQ(b.command, a.command);
        EXPECT_EQ(b.json, a.json);
        EXPECT_EQ(b.category, a.category);
        EXPECT_EQ(b.limit, a.limit);
        EXPECT_EQ(b.id, a.id);
        EXPECT_EQ(b.rtf, a.rtf);
        EXPECT_EQ(b.imageFormat, a.imageFormat);
        EXPECT_EQ(b.in, a.in);
        EXPECT_EQ(b.mode, a.mode);
        if (a.command == "search") {
            EXPECT_EQ(b.text, a.text);
        }
        // The file path stays with the command's process.
        EXPECT_FALSE(QString::fromUtf8(cli::RequestHead(a)).contains("some/where"));
    }
}

TEST(CommandLine, MalformedRequestsAreUsageErrors) {
    const QByteArray heads[] = {
        "",
        "not json",
        "[\"list\"]",
        "{}",
        "{\"argv\":[]}",
        "{\"argv\":\"list\"}",
        "{\"argv\":[\"list\",3]}",
        "{\"argv\":[\"--version\"]}",
        "{\"argv\":[\"--help\"]}",
        "{\"argv\":[\"-session\",\"x\"]}",
        "{\"argv\":[\"rm\",\"-rf\"]}",
        "{\"argv\":[\"read\",\"abc\"]}",
        "{\"argv\":[\"list\",\"--limit=-1\"]}",
    };
    for (const QByteArray& head : heads) {
        SCOPED_TRACE(head.toStdString());
        const TParsedCommandLine parsed = cli::RequestFromHead(head);
        EXPECT_EQ(parsed.kind, Kind::Usage);
        EXPECT_FALSE(parsed.problem.isEmpty());
    }
}

}  // namespace
