// What an Autogiro file of mandates carries, judged by its own records: Bankgirot's
// mandate advice in both layouts and the extract are answers; a request file of our own
// and Bankgirot's report of cancelled payments hold TK 03 too but are no answers.
#include "engine/BGCUtil.h"
#include "platform/Ansi.h"
#include "platform/DateTime.h"
#include "tests/engine/MandateLayouts.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace bgc;
using namespace mandatelayout;

// FileContains decides by the file's records, not by its name. Every case is saved as f.txt and
// read by a fresh engine, so no earlier case can affect the result.
TEST(MandateFiles, FileContainsByTheFilesOwnRecords)
{
    struct Case {
        const char* name;
        QStringList lines;
        TAGFileContains contains;
    };
    // A TK 03 counts as an answer under an AG-MEDAVI opening but not under a request or amendment
    // opening, so the opening record decides; an extract with no transaction code, and an advice
    // with no records, still count as answers.
    const std::vector<Case> cases = {
        {"mandate advice, current layout", {NewAdviceOpening(), NewAdvice("0000000000001234", "04", "32"), AdviceEnd(1)},
         agcMedgivandesvar},
        {"mandate advice, old layout", {OldAdviceOpening(), OldAdvice("0000000000001234", "04", "32"), AdviceEnd(1)},
         agcMedgivandesvar},
        {"mandate advice of one cancellation answer (TK 03 under the advice opening)",
         {NewAdviceOpening(), RequestCancel("0000000000001234"), AdviceEnd(0)}, agcMedgivandesvar},
        {"mandate advice without records", {OldAdviceOpening(), AdviceEnd(0)}, agcMedgivandesvar},
        {"mandate extract, current layout", {NewExtract("194001011234", "0000000000001234", "0000330012345678")},
         agcMedgivandesvar},
        {"mandate extract, old layout", {OldExtract("194001011234", "0000000000001234", "0000330012345678")},
         agcMedgivandesvar},
        {"our own request file", {RequestOpening(), RequestNew("0000000000001234", "3300000012345678", "194001011234"),
                                  RequestCancel("0000000000004711")}, agcOkand},
        {"our own cancellations only", {RequestOpening(), RequestCancel("0000000000004711")}, agcOkand},
        {"our own payer-number changes", {RequestOpening(), RequestChange("4711", "0000000000004712")}, agcOkand},
        {"Bankgirot's report of cancelled payments", {AmendmentOpening(), AmendmentCancelAll("0000000000001234")},
         agcOkand},
        {"internet-bank mandates", {InetOpening(), InetMandate("0000000000001234", "3300000012345678", "194001011234"),
                                    InetEnd(1)}, agcMedgivandeViaInetbank},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("f.txt"));
        platform::SaveLinesToFile(path, c.lines);
        TBankGiroObject e;
        EXPECT_EQ(e.FileContains(path), c.contains) << c.name;
    }
}

TEST(MandateFiles, AnswerColumnsReadAlikeInBothLayouts)
{
    for (const QString& line : {NewAdvice("0000000000001234", "04", "32", "3300000012345678", "194001011234"),
                                OldAdvice("0000000000001234", "04", "32", "3300000012345678", "194001011234")}) {
        // ReadMedgivandesvar takes no layout, because TK 73 fills the same columns in both
        // layouts.
        const TFMedgivandesvarTK73 r = ReadMedgivandesvar(line);
        EXPECT_EQ(r.tk, 73);
        EXPECT_EQ(r.mottagarensbg, QStringLiteral("0050501055"));
        EXPECT_EQ(r.betalarnummer, QStringLiteral("0000000000001234"));
        EXPECT_EQ(r.kontonummer, QStringLiteral("3300000012345678"));
        EXPECT_EQ(r.personorgnr, QStringLiteral("194001011234"));
        EXPECT_EQ(r.infokod, QStringLiteral("04"));
        EXPECT_EQ(r.kommentarskod, QStringLiteral("32"));
        EXPECT_EQ(r.atgardsdatum, platform::EncodeDate(2024, 3, 15));
    }
    // The old layout's six-digit valid-from field, 240318, is read as a full date.
    EXPECT_EQ(ReadMedgivandesvar(OldAdvice("1", "04", "32")).valideringsdatum, platform::EncodeDate(2024, 3, 18));
    EXPECT_EQ(ReadMedgivandesvar(NewAdvice("1", "04", "32")).valideringsdatum, 0) << "the current layout has none";
}

TEST(MandateFiles, ExtractColumnsByLayout)
{
    const struct {
        TAGFileLayoutVersion layout;
        QString line;
        int maxbelopp;
    } cases[] = {
        {agvAutogiro2009, NewExtract("194001011234", "0000000000001234", "0000330012345678"), 0},
        {agvAutogiro, OldExtract("194001011234", "0000000000001234", "0000330012345678"), 0},
    };
    for (const auto& c : cases) {
        // Unlike the advice reader, the extract reader needs the layout, because from column 40 on
        // the old layout's fields sit one column earlier.
        const TFMedgivandeutdrag r = ReadMedgivandeutdrag(c.line, c.layout);
        EXPECT_EQ(r.mottagarensbg, QStringLiteral("0050501055"));
        EXPECT_EQ(r.personorgnr, QStringLiteral("194001011234"));
        EXPECT_EQ(r.betalarnummer, QStringLiteral("0000000000001234"));
        EXPECT_EQ(r.datumnyupplagg, platform::EncodeDate(2020, 1, 1));
        EXPECT_EQ(r.andringsdatum, platform::EncodeDate(2024, 3, 15));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.kontonummer, QStringLiteral("0000330012345678"));
        // Both cases expect 0: the old extract holds "00000" at 59-63, and the current layout has
        // no such field.
        EXPECT_EQ(r.maxbelopp, c.maxbelopp);
    }
}
