// What every host shares for the player: the settings lines, the captions in each language
// and the notices' turns.
#include <gtest/gtest.h>

#include <string>

#include "game/platform/captions.h"
#include "game/platform/notices.h"
#include "game/platform/platform.h"
#include "game/platform/player_settings.h"

namespace {

// Each text is parsed by itself and checked for volume, language and message. A refused value such
// as 30 or "50%" keeps the default and sets the message, while 0 is accepted as another way to
// write off.
TEST(PlayerSettings, VolumeAndLanguageReadBackAndTheOldSoundSwitchStillCounts) {
    struct Case {
        const char* Name;
        const char* Text;
        int Volume;
        Language Lang;
        bool Clean;  // read without a message
    };
    const Case cases[] = {
        {"defaults", "", FullVolume, Language::Japanese, true},
        {"a step", "volume = 25\n", 25, Language::Japanese, true},
        {"off", "volume = off\nlanguage = en\n", 0, Language::English, true},
        {"the older switch off", "sound = off\n", 0, Language::Japanese, true},
        {"the older switch on", "sound = on\n", FullVolume, Language::Japanese, true},
        {"a volume wins over the older switch", "sound = off\nvolume = 50\n", 50, Language::Japanese, true},
        {"between the steps", "volume = 30\n", FullVolume, Language::Japanese, false},
        {"zero is off", "volume = 0\n", 0, Language::Japanese, true},
        {"a per cent sign", "volume = 50%\n", FullVolume, Language::Japanese, false},
        {"no such language", "language = japanese\n", FullVolume, Language::Japanese, false},
    };
    for (const Case& c : cases) {
        std::string message;
        const PlayerSettings s = ParsePlayerSettings(c.Text, message);
        EXPECT_EQ(s.Volume, c.Volume) << c.Name;
        EXPECT_EQ(s.Lang, c.Lang) << c.Name;
        // The message is checked in both directions: a refused line must be reported, and an
        // accepted one must stay silent.
        EXPECT_EQ(message.empty(), c.Clean) << c.Name << ": " << message;
    }
    // Every step in each language must survive being written and read again. A step that the
    // parser did not accept would come back as FullVolume with a message.
    for (int step : VolumeSteps)
        for (Language lang : {Language::Japanese, Language::English}) {
            PlayerSettings s;
            s.Volume = step;
            s.Lang = lang;
            std::string message;
            const PlayerSettings back = ParsePlayerSettings(FormatPlayerSettings(s), message);
            EXPECT_EQ(back.Volume, step);
            EXPECT_EQ(back.Lang, lang);
            EXPECT_EQ(message, "");
        }
}

TEST(PlayerSettings, AHostHearsOnlyTheLinesTheSharedSettingsDoNotKnow) {
    std::string heard, message;
    // Writes down each line offered to it and answers whether it could use it. A false answer
    // makes the parser report that line, as key.p9 shows.
    auto host = [&](std::string_view name, std::string_view value) {
        heard += std::string(name) + "=" + std::string(value) + ";";
        return name == "key.p1.left";
    };
    ParsePlayerSettings("shadow = off\nkey.p1.left = Y\nkey.p9 = Z\n", message, host);
    EXPECT_EQ(heard, "key.p1.left=Y;key.p9=Z;");
    EXPECT_EQ(message, "line 3: 'key.p9' cannot be used; the defaults are used there");
    heard.clear();
    // The length is given because a string built from the bare literal would end at the zero byte.
    // The 17 characters are the 15 of the setting, the line break and the zero. The first line is
    // well formed, yet the host does not hear it, so the text is refused as a whole before any
    // line is handed out.
    ParsePlayerSettings(std::string("key.p1.left = Y\n\0", 17), message, host);
    EXPECT_EQ(heard, "") << "text that is not settings text reaches nobody";
}

TEST(Captions, EveryCaptionHasBothLanguagesAndTheMenusKeepTheGamesOwn) {
    // Count stands after the last caption, so a caption added before it is checked here without a
    // change to the test.
    for (int i = 0; i < static_cast<int>(Caption::Count); ++i) {
        const auto c = static_cast<Caption>(i);
        EXPECT_STRNE(CaptionOf(c, Language::Japanese), "") << "caption " << i;
        EXPECT_STRNE(CaptionOf(c, Language::English), "") << "caption " << i;
    }
    // The game's own captions, exactly; a row out of its place in the table shows here.
    const std::pair<Caption, const char*> own[] = {
        {Caption::GameMenu, "ゲーム"}, {Caption::Gotitle, "タイトルへ戻る"}, {Caption::End, "終了"},
        {Caption::DrawingMenu, "描画設定"}, {Caption::Shadow, "残像"}, {Caption::Circle, "衝撃円"},
        {Caption::Wall, "壁への衝撃"}, {Caption::SoundMenu, "効果音"}, {Caption::KeysItem, "キー設定…"},
        {Caption::HelpItem, "ヘルプ"}, {Caption::OnlineItem, "オンライン対戦…"},
        {Caption::NoticeSettingsNotKept, "設定を {1} に保存できません ({2})"},
    };
    for (const auto& [c, text] : own) EXPECT_STREQ(CaptionOf(c, Language::Japanese), text);
    EXPECT_STREQ(CaptionOf(Caption::Shadow, Language::English), "Afterimages");
    EXPECT_NE(AllCaptions().find("衝撃円"), std::string::npos);
    // The slots are numbered from 1 and filled in the order of the parts: {1} becomes the path and
    // {2} the reason.
    EXPECT_EQ(FillCaption(Caption::NoticeSettingsNotKept, Language::English, {"/x/settings", "full"}),
              "cannot keep the settings in /x/settings (full)");
    EXPECT_EQ(FillCaption(Caption::NoticeSettingsNotKept, Language::English, {"only one"}),
              "cannot keep the settings in only one ({2})")
        << "a slot without a part stays as it is";
}

TEST(Notices, EachIsShownForItsTimeInTurnAndAFloodKeepsTheLatest) {
    NoticeBoard board;
    EXPECT_EQ(CurrentNotice(board, 0), nullptr);
    PostNotice(board, NoticeText{"first", "最初"});
    PostNotice(board, NoticeText{"second", ""});
    // The clock reaches zero 0x1000 = 4096 ms after this start, so the ends of both showings lie
    // at small numbers. Only unsigned differences give the right age; comparing the times directly
    // would fail.
    const uint32_t start = 0xFFFFF000u;  // the clock wraps while the first is shown
    // Posting takes no clock, so a notice's time starts when it is first asked for. This query
    // therefore starts the first notice at start, and the later checks depend on it.
    ASSERT_NE(CurrentNotice(board, start), nullptr);
    EXPECT_EQ(CurrentNotice(board, start + NoticeMilliseconds - 1)->English, "first");
    EXPECT_EQ(CurrentNotice(board, start + NoticeMilliseconds - 1)->In(Language::Japanese), "最初");
    // The time is a half-open span: at exactly NoticeMilliseconds the first is gone and the second
    // begins its own full time.
    EXPECT_EQ(CurrentNotice(board, start + NoticeMilliseconds)->English, "second");
    EXPECT_EQ(CurrentNotice(board, start + NoticeMilliseconds)->In(Language::Japanese), "second")
        << "without a Japanese text the English one shows";
    // The age counts from the moment the second notice took over, not from when it was posted.
    EXPECT_EQ(NoticeAge(board, start + NoticeMilliseconds + 10), 10u);
    EXPECT_EQ(CurrentNotice(board, start + 2 * NoticeMilliseconds), nullptr);

    // Nothing is queried during the flood, so the front is the first one posted. Front and back
    // both survive, which means that whatever is dropped to keep the limit comes from between
    // them.
    for (int i = 0; i < 20; ++i) PostNotice(board, NoticeText{"n" + std::to_string(i), ""});
    EXPECT_EQ(board.Waiting.size(), MostNoticesWaiting);
    EXPECT_EQ(board.Waiting.front().Text.English, "n0") << "the one in view stays";
    EXPECT_EQ(board.Waiting.back().Text.English, "n19");
}

TEST(Notices, TellingReachesTheHostInBothLanguages) {
    // The smallest host that can be told something: the other overrides do nothing, and ShowNotice
    // keeps the texts for the checks.
    struct Listener : Platform {
        std::vector<NoticeText> Shown;
        uint32_t ReadClock() override { return 0; }
        void Idle(uint32_t) override {}
        void PollEvents(std::vector<InputEvent>&) override {}
        void Present(const Surface&, const MenuState&) override {}
        void ShowNotice(const NoticeText& text) override { Shown.push_back(text); }
    } host;
    // The same parts fill the text of each language, so the host can choose one when it shows the
    // notice.
    TellPlayer(&host, NoticeOf(Caption::NoticeScaleLowered, {"10", "1280x800", "3"}));
    // A null host is allowed and the notice is simply dropped; the count of one below shows that
    // it did not reach the other host.
    TellPlayer(nullptr, "nobody shows this one");
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0].English, "scale 10 does not fit the screen (1280x800); using 3");
    EXPECT_EQ(host.Shown[0].Japanese, "倍率 10 は画面 (1280x800) に収まらないため 3 で表示します");
}

}  // namespace
