// Every key the app keeps in the stored preferences. Booleans are stored as
// integers 1 and 0 (PlayerPrefsBool).
#pragma once

#include <array>

namespace kx::PrefKeys {

// Settings switches.
inline constexpr char MuteSound[] = "MuteSound";      // boolean
inline constexpr char Vibration[] = "Vibration";      // boolean, true when absent
inline constexpr char InverseAxis[] = "InverseAxis";  // boolean

// Pairing and game versions.
// Integer: the game version last chosen in the wizard or last connected.
inline constexpr char ChooseYourConsole[] = "ChooseYourConsole";
// Integer: the highest game version ever connected.
inline constexpr char MaxKXVersion[] = "MaxKXVersion";

// Start-up and usage statistics.
// Integer 1 once the controller tutorial was shown; only its presence counts.
inline constexpr char PlayModeAlreadyLaunched[] = "PlayModeAlreadyLaunched";
inline constexpr char SessionNumber[] = "SessionNumber";        // integer: runs of the app
inline constexpr char PairingTimeTotal[] = "PairingTimeTotal";  // integer: seconds in controller sessions

// Debug environment (texts).
inline constexpr char ToggleProxySettings[] = "ToggleProxySettings";  // "true" or "false"
inline constexpr char DebugBuildId[] = "DebugBuildId";
inline constexpr char DebugOnlineServer[] = "DebugOnlineServer";

// The player's profile as the game last sent it.
inline constexpr char Name[] = "name";
inline constexpr char AliasName[] = "aliasName";
inline constexpr char AvatarUrl[] = "avatarUrl";
inline constexpr char AvatarSpecialEffect[] = "avatarSpecialEffect";
inline constexpr char Red[] = "red";
inline constexpr char Green[] = "green";
inline constexpr char Blue[] = "blue";
inline constexpr char RedAlias[] = "redAlias";
inline constexpr char GreenAlias[] = "greenAlias";
inline constexpr char BlueAlias[] = "blueAlias";
inline constexpr char PortraitBorderFront[] = "portraitBorderFront";
inline constexpr char PortraitBorderBack[] = "portraitBorderBack";

inline constexpr std::array<const char*, 12> ProfileKeys = {
    Name, AliasName, AvatarUrl, AvatarSpecialEffect, Red, Green, Blue,
    RedAlias, GreenAlias, BlueAlias, PortraitBorderFront, PortraitBorderBack};

inline constexpr std::array<const char*, 23> All = {
    MuteSound, Vibration, InverseAxis, ChooseYourConsole, MaxKXVersion, PlayModeAlreadyLaunched,
    SessionNumber, PairingTimeTotal, ToggleProxySettings, DebugBuildId, DebugOnlineServer,
    Name, AliasName, AvatarUrl, AvatarSpecialEffect, Red, Green, Blue,
    RedAlias, GreenAlias, BlueAlias, PortraitBorderFront, PortraitBorderBack};

}  // namespace kx::PrefKeys
