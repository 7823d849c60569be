/*
 * Tests the Swedish message-box helpers against a scripted dialog service and a headless one, and
 * tests the Breathe event pump. ScriptedDialogs installs a ScriptedDialogService for each test and
 * removes it in TearDown. Answers are queued with pushMessage before the call, and each request
 * the helpers build is recorded in messages, so its caption, button texts, default button and
 * check-box text can be checked. HeadlessDialogService answers without a user, reports each
 * question through a logging callback and takes file answers from the AGX_DIALOG_FILES variable.
 * Breathe is driven by a settable clock, so its throttle is checked at exact times.
 */
#include "foundation/BreatheUnit.h"
#include "platform/DateTime.h"
#include "foundation/Dialogs_svSE.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;
using namespace foundation;

namespace {
struct ScriptedDialogs : ::testing::Test {
    // Shared, so the test keeps a handle for reading what the helpers recorded after
    // setDialogService takes it.
    std::shared_ptr<ScriptedDialogService> svc = std::make_shared<ScriptedDialogService>();
    void SetUp() override { setDialogService(svc); }
    void TearDown() override { setDialogService(nullptr); }
};
} // namespace

TEST_F(ScriptedDialogs, YesNoBoxHasSwedishButtonsAndYesAsDefault)
{
    // The next dialog returns this queued answer instead of asking a user.
    svc->pushMessage(mrNo);
    EXPECT_EQ(SvMessageDlg("Fortsätta?", MsgDlgType::mtConfirmation, Buttons(mbYes, mbNo), 0), mrNo);
    ASSERT_EQ(svc->messages.size(), 1u);
    const MessageRequest& r = svc->messages[0];
    EXPECT_EQ(r.caption, QStringLiteral("bekräfta"));
    ASSERT_EQ(r.buttonTexts.size(), 2u);
    EXPECT_EQ(r.buttonTexts[0].second, QStringLiteral("&Ja"));
    EXPECT_EQ(r.buttonTexts[1].second, QStringLiteral("&Nej"));
    // A Yes/No confirmation marks Yes as default although the call names no default button.
    EXPECT_EQ(r.defaultButton, mbYes);
    // The service also records one beep per dialog, by message type.
    EXPECT_EQ(svc->beeps, std::vector<MsgDlgType>{MsgDlgType::mtConfirmation});
}

TEST_F(ScriptedDialogs, CaptionsAndButtonTextsByType)
{
    const std::vector<std::pair<MsgDlgType, QString>> captions = {
        {MsgDlgType::mtWarning, "Varning"}, {MsgDlgType::mtError, "Fel"},
        {MsgDlgType::mtInformation, "Information"}, {MsgDlgType::mtConfirmation, QString::fromUtf8("bekräfta")}};
    for (const auto& [t, c] : captions)
        EXPECT_EQ(SvCaption(t), c);
    // The button set 0xFFF yields the twelve texts below, in this fixed order.
    const MessageRequest all = CreateSvMessageDialog("x", MsgDlgType::mtWarning, 0xFFF, mbOK);
    QStringList texts;
    for (const auto& bt : all.buttonTexts)
        texts << bt.second;
    EXPECT_EQ(texts, (QStringList{"&Ja", "&Nej", "OK", "Avbryt", "&Avbryt", QString::fromUtf8("&Försök igen"),
                                  "&Ignorera", "&All", "N&ej till alla", "Ja till &alla", "&Help", "&Close"}));
}

TEST_F(ScriptedDialogs, WarningWithOkAloneMarksNoDefault)
{
    // No answer is queued, yet the result is mrOk; a warning with OK alone marks no default
    // button.
    EXPECT_EQ(SvMessageDlg("Obs", MsgDlgType::mtWarning, Btn(mbOK), 0), mrOk);
    EXPECT_FALSE(svc->messages[0].defaultButton.has_value());
    EXPECT_EQ(svc->messages[0].caption, QStringLiteral("Varning"));
}

TEST_F(ScriptedDialogs, CheckBoxStateComesBackOnlyWhenShown)
{
    // The second argument is the check-box state the scripted user leaves behind.
    svc->pushMessage(mrOk, true);
    bool checked = false;
    EXPECT_EQ(SvMessageDlgCheck("m", MsgDlgType::mtInformation, Btn(mbOK), 0, mbOK, "Visa inte igen", false, checked), mrOk);
    EXPECT_TRUE(checked);
    EXPECT_EQ(svc->messages[0].checkBoxText, QStringLiteral("Visa inte igen"));

    svc->pushMessage(mrOk, false);
    bool untouched = true;
    // An empty check-box text shows no box, so the flag keeps its earlier true although the
    // scripted state is false.
    SvMessageDlgCheck("m", MsgDlgType::mtInformation, Btn(mbOK), 0, mbOK, QString(), false, untouched);
    EXPECT_TRUE(untouched);
    EXPECT_TRUE(svc->messages[1].checkBoxText.isEmpty());
}

TEST(HeadlessDialogs, TakeTheDefaultAndLogTheQuestion)
{
    QStringList log;
    setDialogService(std::make_shared<HeadlessDialogService>([&](const QString& l) { log << l; }));
    // The headless service takes the given default, No here, and logs it.
    EXPECT_EQ(SvMessageDlgDefButton("Boka igen?", MsgDlgType::mtConfirmation, Buttons(mbYes, mbNo), 0, mbNo), mrNo);
    EXPECT_EQ(SvMessageDlg("Fel!", MsgDlgType::mtError, Btn(mbOK), 0), mrOk);
    // With No and Cancel and no default given, the headless answer is No.
    EXPECT_EQ(SvMessageDlg("?", MsgDlgType::mtConfirmation, Buttons(mbNo, mbCancel), 0), mrNo);
    setDialogService(nullptr);
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].contains("Boka igen?"));
    // Each log line holds the question and ends with the Swedish text of the chosen button.
    EXPECT_TRUE(log[0].endsWith("Nej"));
}

TEST(HeadlessDialogs, FileDialogsAnswerWithTheFilesTheEnvironmentNames)
{
    QStringList log;
    HeadlessDialogService headless([&](const QString& l) { log << l; });
    const auto ask = [&](FileRequest::Kind kind) {
        FileRequest r;
        r.kind = kind;
        r.caption = QStringLiteral("Öppna");
        return headless.files(r);
    };
    // An unset or empty variable means cancel. A value lists one path per line: CR/LF endings and
    // blank lines are dropped, spaces inside paths are kept, and single-file requests get only the
    // first path.
    const struct {
        const char* env;   // nullptr: unset
        QStringList many, one;
    } cases[] = {
        {nullptr, {}, {}},
        {"", {}, {}},
        {"/data/Från BGC/a b.txt\n/data/c.txt\r\n\n", {"/data/Från BGC/a b.txt", "/data/c.txt"},
         {"/data/Från BGC/a b.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env ? c.env : "(unset)");
        if (c.env)
            qputenv("AGX_DIALOG_FILES", QByteArray(c.env));
        else
            qunsetenv("AGX_DIALOG_FILES");
        EXPECT_EQ(ask(FileRequest::OpenMany), c.many);
        EXPECT_EQ(ask(FileRequest::Open), c.one);
        EXPECT_EQ(ask(FileRequest::Save), c.one);
        // Every request uses the same caption, so the last log line has a known form: "(avbrutet)"
        // on cancel, otherwise the chosen file.
        EXPECT_EQ(log.last(), c.one.isEmpty() ? QStringLiteral("[Öppna] -> (avbrutet)")
                                              : QStringLiteral("[Öppna] -> ") + c.one.first());
    }
    // Leaves the variable unset so later tests get no file answers.
    qunsetenv("AGX_DIALOG_FILES");
}

TEST(Breathe, PumpsAtMostEveryHundredMillisecondsUnlessForced)
{
    // The fake clock counts in days, so 50 ms is 0.05 / 86400 of a day.
    double now = EncodeDate(2024, 1, 1);
    SetClock([&] { return now; });
    // The 100 ms interval is counted from here.
    ResetBreathe();
    int fired = 0;
    // A zero-delay timer whose count shows whether Breathe processed pending events.
    QTimer::singleShot(0, [&] { ++fired; });
    EXPECT_FALSE(Breathe(false));
    now += 0.05 / 86400.0;   // 50 ms
    EXPECT_FALSE(Breathe(false));
    EXPECT_EQ(fired, 0);
    now += 0.06 / 86400.0;   // 110 ms since the reset
    EXPECT_TRUE(Breathe(false));
    EXPECT_EQ(fired, 1);
    // Right after a pump the interval starts again, so the next call waits, while true pumps at
    // once.
    EXPECT_FALSE(Breathe(false));
    EXPECT_TRUE(Breathe(true));
    SetClock({});
}
