// Ids of the texts of the built-in string table (assets/strings/strings.json).
// Code names a text by one of these constants, never by a bare number: the
// table test reads this header and checks that every id here has an entry.
// Each comment is the English text.
#pragma once

namespace kx::StringId {

// "Loading..."
inline constexpr int Loading = 7013;
// "th"
inline constexpr int RankSuffixOther = 11432;
// "st"
inline constexpr int RankSuffixFirst = 11433;
// "nd"
inline constexpr int RankSuffixSecond = 11434;
// "rd"
inline constexpr int RankSuffixThird = 11435;
// "The console is not set to use mobile scoring, please change this in the Extras menu onscreen and try again."
inline constexpr int ConsoleNotSetForPhoneScoring = 11910;
// "[icon:GEN-VALIDATE] Start!"
inline constexpr int CoachLobbyStart = 12204;
// "You are disconnected"
inline constexpr int Disconnected = 12635;
// "A new version of Kinexa Controller is available. Please update the app before connecting."
inline constexpr int AppUpdateRequired = 12649;
// "You cannot connect more than 6 players."
inline constexpr int TooManyPlayers = 12745;
// "Play"
inline constexpr int Play = 12764;
// "You win!"
inline constexpr int ChallengeWon = 12905;
// "You lose!"
inline constexpr int ChallengeLost = 12906;
// "Are you sure you want to quit the application?"
inline constexpr int QuitAppConfirm = 12912;
// "Select your platform"
inline constexpr int SelectYourPlatform = 12961;
// "Select your game version"
inline constexpr int SelectYourGameVersion = 12962;
// "Start the game"
inline constexpr int StartTheGame = 12963;
// "Go to the game's title screen, then press [var:VALIDATE]."
inline constexpr int GoToTitleScreenAndPress = 12964;
// "Have you connected your smartphone and platform ([var:PLATFORM]) to the same Wi-Fi or LAN network?"
inline constexpr int SameNetworkQuestion = 12966;
// "Supported platforms: PS4™, PS5™, Xbox One, Xbox Series X, Wii U, Nintendo Switch™, PC and Stadia."
inline constexpr int SupportedPlatforms = 12970;
// "This app is not compatible with other versions of the game."
inline constexpr int GameVersionNotSupported = 12971;
// "My platform is not listed."
inline constexpr int PlatformNotListed = 12972;
// "Windows phones are only compatible with Xbox One."
inline constexpr int WindowsPhoneXboxOneOnly = 12974;
// "This app is not compatible with the [var:PLATFORM] version of Kinexa [var:GAMEVERSION]."
inline constexpr int IncompatibleGameVersion = 12976;
// "Title screen (Press [var:VALIDATE])"
inline constexpr int TitleScreenPress = 12983;
// "OK"
inline constexpr int Ok = 13097;
// "Check your platform ([var:PLATFORM])'s network name"
inline constexpr int CheckNetworkName = 13098;
// "Make sure that your platform ([var:PLATFORM]) and your smartphone are connected to the same Wi-Fi or LAN network."
inline constexpr int SameNetworkExplanation = 13099;
// "Wi-Fi parameters"
inline constexpr int WifiParameters = 13100;
// "Make sure your [var:PLATFORM] is online. On the controller selection screen, the smartphone button gives you more information."
inline constexpr int ConsoleOnlineExplanation = 13117;
// "Your console is not visible on the network."
inline constexpr int ConsoleNotVisible = 13118;
// "Terms and conditions"
inline constexpr int TermsAndConditions = 13125;
// "[var:TIME_UNIT] year(s) ago"
inline constexpr int YearsAgo = 13856;
// "[var:TIME_UNIT] month(s) ago"
inline constexpr int MonthsAgo = 13857;
// "[var:TIME_UNIT] week(s) ago"
inline constexpr int WeeksAgo = 13858;
// "[var:TIME_UNIT] day(s) ago"
inline constexpr int DaysAgo = 13859;
// "[var:TIME_UNIT] hour(s) ago"
inline constexpr int HoursAgo = 13860;
// "[var:TIME_UNIT] minute(s) ago"
inline constexpr int MinutesAgo = 13861;
// "Licenses"
inline constexpr int Licenses = 13862;
// "any key"
inline constexpr int AnyKey = 13879;
// "Give feedback"
inline constexpr int GiveFeedback = 13880;
// "PC"
inline constexpr int PlatformPc = 13924;
// "Mute sound"
inline constexpr int MuteSound = 15154;
// "Invert axis"
inline constexpr int InvertAxis = 15155;
// "Vibration"
inline constexpr int Vibration = 15156;
// "We do not support other gaming platforms."
inline constexpr int OtherPlatformsNotSupported = 15565;
// "We do not support older games."
inline constexpr int OlderGamesNotSupported = 15566;
// "Cancel"
inline constexpr int Cancel = 30001;
// "Back"
inline constexpr int Back = 30002;
// "Retry"
inline constexpr int Retry = 30003;
// "Settings"
inline constexpr int Settings = 30004;
// "Connect"
inline constexpr int Connect = 30005;
// "Close"
inline constexpr int Close = 30006;
// "Yes"
inline constexpr int Yes = 30007;
// "No"
inline constexpr int No = 30008;
// "Continue"
inline constexpr int Continue = 30009;
// "Done"
inline constexpr int Done = 30010;
// "I don't know"
inline constexpr int DontKnow = 30011;
// "Enter code manually"
inline constexpr int EnterCodeManually = 30012;
// "Connection assistant"
inline constexpr int ConnectionAssistant = 30013;
// "Enter the pairing code"
inline constexpr int EnterPairingCodeTitle = 30014;
// "Enter the 6-digit code shown on the game's smartphone connection screen."
inline constexpr int EnterPairingCodeExplanation = 30015;
// "Searching for consoles..."
inline constexpr int SearchingForConsoles = 30016;
// "Connecting..."
inline constexpr int Connecting = 30017;
// "Disconnect"
inline constexpr int Disconnect = 30018;
// "No Wi-Fi connection"
inline constexpr int NoWifiConnection = 30019;
// "Connect your smartphone to the same Wi-Fi network as your console to play."
inline constexpr int ConnectToWifiToPlay = 30020;
// "Open Wi-Fi settings"
inline constexpr int OpenWifiSettings = 30021;
// "Select your console"
inline constexpr int SelectYourConsole = 30022;
// "Pause"
inline constexpr int Pause = 30023;
// "Resume"
inline constexpr int Resume = 30024;
// "Quit"
inline constexpr int Quit = 30025;
// "New"
inline constexpr int BadgeNew = 30026;
// "Free"
inline constexpr int BadgeFree = 30027;
// "Error"
inline constexpr int Error = 30028;
// "Something went wrong. Please try again."
inline constexpr int GenericError = 30029;
// "Notifications"
inline constexpr int Notifications = 30030;
// "Get notified about new songs and events."
inline constexpr int NotificationsExplanation = 30031;
// "Privacy policy"
inline constexpr int PrivacyPolicy = 30032;
// "Version [var:VERSION]"
inline constexpr int AppVersion = 30033;
// "Help"
inline constexpr int Help = 30034;
// "I did it!"
inline constexpr int TutorialDone = 30035;
// "Sound"
inline constexpr int Sound = 30036;
// "Language"
inline constexpr int Language = 30037;
// "Next"
inline constexpr int Next = 30038;
// "Confirm"
inline constexpr int Confirm = 30039;
// "Type your text"
inline constexpr int KeyboardPlaceholder = 30040;
// "Score"
inline constexpr int Score = 30041;
// "Calories"
inline constexpr int Calories = 30042;
// "Song"
inline constexpr int Song = 30043;
// "Playlist"
inline constexpr int Playlist = 30044;
// "Points"
inline constexpr int Points = 30045;
// "Rank"
inline constexpr int Rank = 30046;
// "Our servers are currently under maintenance. Please try again later."
inline constexpr int ServerMaintenance = 20000429;
// "Play\n<size=70%>[var:GAME_VERSION] on [var:PLATFORM_NAME]</size>"
inline constexpr int PlayOnConsole = 20001954;
// "Try again\n<size=70%>Connection not found</size>"
inline constexpr int RetryConnectionNotFound = 20001955;
// "Manual Pairing"
inline constexpr int ManualPairing = 20001956;
// "The code [var:CODE] could not be used. Please check the code shown on the smartphone connection screen of Kinexa 2020."
inline constexpr int PairingCodeErrorKx2020 = 20002018;
// "The connection attempt has timed out. Please check your internet connection and try again."
inline constexpr int ConnectionTimedOut = 20002020;
// "Pairing Code Error"
inline constexpr int PairingCodeErrorTitle = 20002025;
// "Could not reach the Corvana servers. Please try again later."
inline constexpr int ServerUnreachable = 20002027;
// "The code [var:CODE] could not be used. Please check the code shown on the smartphone connection screen of Kinexa 2021."
inline constexpr int PairingCodeErrorKx2021 = 20002742;
// "The code [var:CODE] could not be used. Please check the code shown on the smartphone connection screen of Kinexa 2022."
inline constexpr int PairingCodeErrorKx2022 = 20003307;
// "Kinexa 2023 and later use a new app\n<size=70%>Go to new app</size>"
inline constexpr int GoToNewApp = 20003429;
// "Slide to pause"
inline constexpr int SlideToPause = 20003430;

}  // namespace kx::StringId
