/*
 * Turns a caption number and a language into the text a host shows, from one constant table with a
 * Japanese and an English string in every row. CaptionOf picks the string by the row's position,
 * and FillCaption builds on it to put run-time values into numbered slots. AllCaptions walks the
 * same table, so a new row reaches it with no further change. LanguageCode and ParseLanguage
 * convert between the language and its two-letter code. Nothing here keeps state that changes, so
 * calls may come in any order.
 */
#include "game/platform/captions.h"

#include <iterator>

namespace {

// Both texts point at string literals, which live as long as the program, so a pointer taken from
// a row may be kept and must not be freed.
struct CaptionRow {
    Caption Id;
    const char* Japanese;  // the game's own captions exactly as they are
    const char* English;
};

// In the order of Caption; the test of captions checks it.
constexpr CaptionRow Captions[] = {
    {Caption::GameMenu, "ゲーム", "Game"},
    {Caption::Gotitle, "タイトルへ戻る", "Back to the title"},
    {Caption::End, "終了", "Quit"},
    {Caption::DrawingMenu, "描画設定", "Drawing"},
    {Caption::Shadow, "残像", "Afterimages"},
    {Caption::Circle, "衝撃円", "Impact circles"},
    {Caption::Wall, "壁への衝撃", "Wall impacts"},
    {Caption::SoundMenu, "効果音", "Sound"},
    {Caption::VolumeOff, "オフ", "Off"},
    {Caption::Volume25, "25%", "25%"},
    {Caption::Volume50, "50%", "50%"},
    {Caption::Volume75, "75%", "75%"},
    {Caption::Volume100, "100%", "100%"},
    {Caption::KeysItem, "キー設定…", "Keys…"},
    {Caption::HelpItem, "ヘルプ", "Help"},
    {Caption::OnlineItem, "オンライン対戦…", "Play online…"},
    {Caption::KeepReplaysItem, "リプレイを残す", "Keep replays"},
    {Caption::ReplaysItem, "リプレイ…", "Replays…"},
    {Caption::LanguageMenu, "言語", "Language"},
    {Caption::LanguageJapanese, "日本語", "日本語"},
    {Caption::LanguageEnglish, "English", "English"},
    {Caption::KeysTitle, "キー設定", "Keys"},
    {Caption::KeyChange, "変更", "Change"},
    {Caption::KeyDefault, "初期値", "Default"},
    {Caption::KeyPress, "キーを押してください (Esc: そのまま)", "press a key (Esc: keep)"},
    {Caption::KeyNone, "(なし)", "(none)"},
    {Caption::KeySwapped, "{1} は {2} でした。入れ替えて {1} は {3} になりました",
     "{2} was {1}'s: the two swapped, and {1} now has {3}"},
    {Caption::Close, "閉じる", "Close"},
    {Caption::KeyP1Left, "プレイヤー1 左", "Player 1 left"},
    {Caption::KeyP1Right, "プレイヤー1 右", "Player 1 right"},
    {Caption::KeyP1Jump, "プレイヤー1 第3キー", "Player 1 third key"},
    {Caption::KeyP2Left, "プレイヤー2 左", "Player 2 left"},
    {Caption::KeyP2Right, "プレイヤー2 右", "Player 2 right"},
    {Caption::KeyP2Jump, "プレイヤー2 第3キー", "Player 2 third key"},
    {Caption::KeyMenuUp, "メニュー 上", "Menus up"},
    {Caption::KeyMenuDown, "メニュー 下", "Menus down"},
    {Caption::KeyMenuLeft, "メニュー 左", "Menus left"},
    {Caption::KeyMenuRight, "メニュー 右", "Menus right"},
    {Caption::KeyChoose, "決定", "Choose"},
    {Caption::KeyBack, "戻る", "Back"},
    {Caption::KeyOpponent, "Man vs Com / Man vs Man", "Man vs Com / Man vs Man"},
    {Caption::KeyPause, "ポーズ", "Pause"},
    {Caption::HelpTitle, "ヘルプ (どのキーでも閉じます)", "Help (any key closes it)"},
    {Caption::HelpShortcuts, "F7 タイトル、Ctrl+Q 終了、F10 か Alt でメニュー、F11 全画面、F1 ヘルプ",
     "F7 title, Ctrl+Q quit, F10 or Alt menus, F11 fullscreen, F1 help"},
    {Caption::PadColumn, "パッド", "Pad"},
    {Caption::PadMatchColumn, "対戦中", "In a match"},
    {Caption::PadMenusColumn, "メニュー", "On the menus"},
    {Caption::PadDpad, "十字キー、左スティック", "d-pad, left stick"},
    {Caption::PadSouth, "下のボタン (A)", "south button (A)"},
    {Caption::PadEast, "右のボタン (B)", "east button (B)"},
    {Caption::PadBack, "Back / Select", "Back / Select"},
    {Caption::PadShoulders, "L / R ボタン", "shoulders"},
    {Caption::PadStart, "Start", "Start"},
    {Caption::PadLeftRight, "左、右", "left, right"},
    {Caption::PadThirdKey, "第3キー", "third key"},
    {Caption::PadArrows, "矢印キー", "arrows"},
    {Caption::PadPause, "ポーズ", "pause"},
    {Caption::OnlineTitle, "オンライン対戦", "Online"},
    {Caption::OnlineHost, "ホスト", "Host"},
    {Caption::OnlineJoin, "参加", "Join"},
    {Caption::OnlinePort, "UDP ポート", "UDP port"},
    {Caption::OnlineAddress, "HOST:PORT", "HOST:PORT"},
    {Caption::OnlineInputDelay, "入力遅延", "input delay"},
    {Caption::Start, "開始", "Start"},
    {Caption::Cancel, "キャンセル", "Cancel"},
    {Caption::OnlineBadPort, "ポートは 0 から 65535、入力遅延は 0 から 8 フレームです",
     "the port is a number from 0 to 65535, the input delay 0 to 8 frames"},
    {Caption::OnlineBadAddress, "アドレスが使えません ({1})", "the address {1}"},
    {Caption::OnlineJoinCode, "コードで参加", "Join with a code"},
    {Caption::OnlineCode, "コード", "code"},
    {Caption::OnlineLobby, "ロビー HOST:PORT", "lobby HOST:PORT"},
    {Caption::OnlineByCode, "ロビーから接続コードをもらう", "get a connect code from the lobby"},
    {Caption::OnlinePublicName, "公開する名前 (任意)", "public name (optional)"},
    {Caption::OnlinePublicGames, "公開中のゲーム", "Public games"},
    {Caption::OnlineConnectCode, "接続コード: {1}", "connect code: {1}"},
    {Caption::Copy, "コピー", "Copy"},
    {Caption::NoticeScaleLowered, "倍率 {1} は画面 ({2}) に収まらないため {3} で表示します",
     "scale {1} does not fit the screen ({2}); using {3}"},
    {Caption::NoticeNoSound, "音を出せません ({1})。音なしで続けます", "{1}; the game plays on silently"},
    {Caption::NoticeSettingsDamaged, "設定 {1} に使えない行があります: {2}", "settings {1}: {2}"},
    {Caption::NoticeSettingsNotKept, "設定を {1} に保存できません ({2})", "cannot keep the settings in {1} ({2})"},
};
// Catches a missing or surplus row at compile time, but not two rows that changed places: with
// Shadow and Circle swapped this still builds, and each would show the other's text, because
// lookup goes by position and never reads Id.
static_assert(std::size(Captions) == static_cast<size_t>(Caption::Count), "one row for every caption");

}  // namespace

const char* CaptionOf(Caption caption, Language language) {
    const size_t i = static_cast<size_t>(caption);
    // Count is itself a value of the enum and equals the number of rows, so it would index one
    // past the end without this test.
    if (i >= std::size(Captions)) return "";
    // Anything but English falls to Japanese, so a third language needs its own column and a case
    // here, in LanguageCode and in ParseLanguage.
    return language == Language::English ? Captions[i].English : Captions[i].Japanese;
}

// Slot marks such as {1} come out as written, and repeated characters stay repeated. Characters
// that occur only in the parts given to FillCaption, such as those of a file name, are not
// included.
std::string AllCaptions() {
    std::string all;
    // One operand has to be a std::string, since two plain character pointers cannot be added.
    for (const CaptionRow& row : Captions) all += std::string(row.Japanese) + row.English;
    return all;
}

// Makes one pass over the caption, copying byte by byte and swapping slots for parts. With the
// parts "4", "800x600" and "2", the English NoticeScaleLowered becomes "scale 4 does not fit the
// screen (800x600); using 2". Slots go by number, not by position, so a translation may reorder or
// repeat them, as the two texts of KeySwapped do.
std::string FillCaption(Caption caption, Language language, std::initializer_list<std::string_view> parts) {
    const std::string_view text = CaptionOf(caption, language);
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A slot is exactly three bytes with one digit from 1 to 9, so {0} and {10} are plain
        // text. The length test comes before the two later bytes are read.
        const bool slot = text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' && text[i + 1] >= '1' &&
                          text[i + 1] <= '9';
        const size_t n = slot ? static_cast<size_t>(text[i + 1] - '1') : 0;
        // A slot with no matching part stays visible as written: {3} with two parts gives n = 2,
        // which is not below 2, so its brace is copied like any other character.
        if (slot && n < parts.size()) {
            out += *(parts.begin() + n);
            // Together with the loop's own step this passes all three bytes of the slot. The
            // inserted part is never scanned, so a "{2}" inside it stays as it is.
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

const char* LanguageCode(Language language) { return language == Language::English ? "en" : "ja"; }

// The match is exact, so "EN" is refused. On false, `out` keeps its earlier value, and a default
// set before the call survives.
bool ParseLanguage(std::string_view code, Language& out) {
    if (code == "ja") out = Language::Japanese;
    else if (code == "en") out = Language::English;
    else return false;
    return true;
}
