// The captions of the hosts' menus, dialogs and notices in each language a player may
// choose. The game's own screens print their texts themselves and never change.
#pragma once

#include <cstdint>
#include <string>
#include <initializer_list>
#include <string_view>

enum class Language : uint8_t { Japanese, English };

// Every caption a host shows; a new one is added here and in the table of captions.cpp.
enum class Caption : uint8_t {
    // The menu bar
    GameMenu, Gotitle, End, DrawingMenu, Shadow, Circle, Wall,
    SoundMenu, VolumeOff, Volume25, Volume50, Volume75, Volume100,
    KeysItem, HelpItem, OnlineItem, KeepReplaysItem, ReplaysItem, LanguageMenu, LanguageJapanese, LanguageEnglish,
    // The Keys dialog
    KeysTitle, KeyChange, KeyDefault, KeyPress, KeyNone, KeySwapped, Close,
    KeyP1Left, KeyP1Right, KeyP1Jump, KeyP2Left, KeyP2Right, KeyP2Jump,
    KeyMenuUp, KeyMenuDown, KeyMenuLeft, KeyMenuRight, KeyChoose, KeyBack, KeyOpponent, KeyPause,
    // The help
    HelpTitle, HelpShortcuts, PadColumn, PadMatchColumn, PadMenusColumn,
    PadDpad, PadSouth, PadEast, PadBack, PadShoulders, PadStart,
    PadLeftRight, PadThirdKey, PadArrows, PadPause,
    // The online dialog
    OnlineTitle, OnlineHost, OnlineJoin, OnlinePort, OnlineAddress, OnlineInputDelay, Start, Cancel,
    OnlineBadPort, OnlineBadAddress,
    OnlineJoinCode, OnlineCode, OnlineLobby, OnlineByCode, OnlinePublicName, OnlinePublicGames,
    OnlineConnectCode, Copy,
    // Notices the hosts tell
    NoticeScaleLowered, NoticeNoSound, NoticeSettingsDamaged, NoticeSettingsNotKept,
    Count
};

// The caption in `language`; never null.
const char* CaptionOf(Caption caption, Language language);
// The caption with its slots {1}, {2}, ... filled from `parts` in order.
std::string FillCaption(Caption caption, Language language, std::initializer_list<std::string_view> parts);
// Every caption in every language, one after another: the glyphs a host's font must carry.
std::string AllCaptions();

// The settings file's name for a language ("ja", "en") and back; false for anything else.
const char* LanguageCode(Language language);
bool ParseLanguage(std::string_view code, Language& out);
